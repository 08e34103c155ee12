/*
 * Paints a caption over a horizontal colour gradient made of solid vertical strips. The paint
 * handler asks BandExtent where each strip lies and BandColor what colour it has, then draws the
 * text last so that no strip covers it.
 */
#include "platform/controls/GradLabel.h"

#include <QPainter>

#include <algorithm>

TGradLabel::TGradLabel(QWidget *parent)
    : QWidget(parent)
{
}

void TGradLabel::SetCaption(const QString &caption)
{
    FCaption = caption;
    update();
}

QColor TGradLabel::BandColor(int band) const
{
    const QColor to = ToColor.isValid() ? ToColor : palette().color(QPalette::Button);
    // Integer mixing that is exact at both ends: band 0 gives FromColor and band 255 the target.
    // From 232 to 240, band 128 gives 232 + 8 * 128 / 255 = 236.
    auto mix = [band](int a, int b) { return a + (b - a) * band / 255; };
    return QColor(mix(FromColor.red(), to.red()), mix(FromColor.green(), to.green()),
                  mix(FromColor.blue(), to.blue()));
}

// At width 300 and 75 %, span is 225: bands 0 and 1 both get [0, 1), band 255 gets [224, 225). The
// minimum of one pixel keeps narrow bands from vanishing; with a span of 0 the clamp makes the
// extent empty, and the caller skips it.
void TGradLabel::BandExtent(int band, int width, int percent, int &left, int &right)
{
    const int span = width * percent / 100;
    left = band * span / 256;
    right = std::max(left + 1, (band + 1) * span / 256);
    if (right > span)
        right = span;
}

void TGradLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Narrower than 256 pixels, several bands share a pixel: drawn from the
    // last to the first, each pixel keeps the colour of the first band on it.
    for (int band = 255; band >= 0; --band) {
        int left = 0, right = 0;
        BandExtent(band, width(), GradPercent, left, right);
        if (right > left)
            painter.fillRect(QRect(left, 0, right - left, height()), BandColor(band));
    }
    painter.setPen(FontColor);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);
}
