/*
 * Cycles through text lines with a two-phase state machine driven by one repeating timer. While
 * FFading is set, Tick raises FProgress at the fade interval; at 100 it switches the timer to
 * LineDelay, and the next tick starts the fade into the following line. With the default values a
 * fade takes 25 ticks of 30 ms, then the line rests for 1250 ms. Painting reads just the two
 * indices and the progress.
 */
#include "platform/controls/TextFader.h"

#include "platform/controls/Application.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>

TTextFader::TTextFader(QWidget *parent)
    : QWidget(parent)
{
    FTimer = new QTimer(this);
    FTimer->setSingleShot(false);
    connect(FTimer, &QTimer::timeout, this, [this] { Guarded([this] { Tick(); }); });
}

void TTextFader::SetLines(const QStringList &lines)
{
    FLines = lines;
    // A shorter list may leave the indices past its end: the current line falls back to the first,
    // and the outgoing one to none.
    if (FCurrent >= FLines.size())
        FCurrent = 0;
    if (FPrevious >= FLines.size())
        FPrevious = -1;
    update();
}

QString TTextFader::CurrentLine() const
{
    return FCurrent >= 0 && FCurrent < FLines.size() ? FLines.at(FCurrent) : QString();
}

void TTextFader::SetActive(bool active)
{
    if (active == FActive)
        return;
    FActive = active;
    if (active) {
        FCurrent = 0;
        FPrevious = -1;
        FProgress = 0;
        FFading = true;
        FTimer->start(FadeInterval);
    } else {
        // The indices and progress are kept, so the text stays as it was when stopped; the next
        // activation starts over from the first line.
        FTimer->stop();
    }
    update();
}

void TTextFader::Tick()
{
    if (FFading) {
        FProgress = std::min(100, FProgress + FadeStep);
        if (FProgress >= 100) {
            FFading = false;
            FPrevious = -1;
            // Tick is public, so it can be called on an inactive control; it then advances the
            // state without starting the timer.
            if (FActive)
                FTimer->start(LineDelay);
        }
    } else {
        // The line has stayed its time: fade into the next, the first after the last.
        FPrevious = FCurrent;
        // The test for an empty list avoids a remainder by zero. A single line wraps to itself and
        // fades into its own image.
        FCurrent = FLines.isEmpty() ? 0 : (FCurrent + 1) % FLines.size();
        FProgress = 0;
        FFading = true;
        if (FActive)
            FTimer->start(FadeInterval);
    }
    update();
}

void TTextFader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!Transparent)
        painter.fillRect(rect(), Color.isValid() ? Color : palette().color(QPalette::Button));

    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    auto lineText = [this](int index) {
        return index >= 0 && index < FLines.size() ? FLines.at(index) : QString();
    };
    // The two lines' images are blended: old * (1 - p) + new * p.
    QImage layer(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and both texts are blended onto it.
    layer.fill(Qt::transparent);
    {
        QPainter blend(&layer);
        blend.setFont(font());
        blend.setPen(FontColor);
        const qreal p = FProgress / 100.0;
        if (FPrevious >= 0 && p < 1.0) {
            blend.setOpacity(1.0 - p);
            blend.drawText(layer.rect(), flags, lineText(FPrevious));
        }
        if (p > 0.0) {
            // Adding the weighted images keeps pixels common to both lines at full strength: at p
            // = 0.5 they sum to 0.5 + 0.5 = 1, where ordinary source-over would give 0.75 and make
            // the text dip in mid-fade.
            blend.setCompositionMode(QPainter::CompositionMode_Plus);
            blend.setOpacity(p);
            blend.drawText(layer.rect(), flags, lineText(FCurrent));
        }
    }
    painter.drawImage(0, 0, layer);
}
