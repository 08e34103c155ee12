/*
 * Builds the About dialog at a fixed size, with its controls placed by coordinates and owned by
 * the dialog. Text and Address, local to the file, create the labels, and FaderLines supplies the
 * text that the fader runs through. Creation order sets the stacking, since a later sibling is
 * drawn over an earlier one: the pictures come first and the text lies above them. Painting is
 * adjusted in two places: TFittedLabel draws a line too tall for its label, and the dialog's
 * paintEvent adds the edge.
 */
#include "dialogs/Propos.h"

#include "BuildInfo.h"
#include "platform/controls/Application.h"
#include "platform/controls/AsUrlLabel.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/PixelFont.h"
#include "platform/controls/ResourcePicture.h"
#include "platform/controls/TextFader.h"
#include "platform/controls/Titlebar.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <qdrawutil.h>

TProposForm *ProposForm = nullptr;

namespace {

// A label whose text, when the font's line is taller than the label (the
// free fonts standing in for Arial are), is raised so that its ink sits
// centred in the label instead of losing its descenders.
class TFittedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // A font whose line fits the label takes the ordinary QLabel path. The other path draws one
    // line of plain text and honours only the horizontal alignment, so word wrap, rich text and
    // margins have no effect there.
    void paintEvent(QPaintEvent *event) override
    {
        const QFontMetrics metrics(font());
        if (metrics.height() <= height()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect ink = metrics.tightBoundingRect(text());
        // The ink rectangle is measured from the baseline, so its top is negative for text rising
        // above it. With a label 22 high and ink 19 high whose top is -15, the baseline is (22 -
        // 19) / 2 + 15 = 16: the ink starts at row 1 and leaves two rows free below.
        const int baseline = (height() - ink.height()) / 2 - ink.top();
        // Horizontal placing uses the advance, not the ink. Centred text wider than the label gets
        // a negative x and is cut at both ends; left-aligned text keeps x = 0.
        const int advance = metrics.horizontalAdvance(text());
        int x = 0;
        if (alignment() & Qt::AlignHCenter)
            x = (width() - advance) / 2;
        else if (alignment() & Qt::AlignRight)
            x = width() - advance;
        painter.drawText(QPoint(x, baseline), text());
    }
};

QLabel *Text(QWidget *parent, const QString &text, const QRect &box, const QFont &font,
             Qt::Alignment alignment)
{
    auto *label = new TFittedLabel(text, parent);
    label->setFont(font);
    label->setAlignment(alignment);
    // The colour goes through WindowText because both painting paths of TFittedLabel take their
    // text colour from it.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    // A box with a zero width or height means "fit to the text": only its top left corner is used.
    // adjustSize() measures the text in the current font, so the font must be set before this
    // point.
    if (box.size().isEmpty()) {
        label->move(box.topLeft());
        label->adjustSize();
    } else {
        label->setGeometry(box);
    }
    return label;
}

// Caption and target are separate here so that the mail address can be shown bare while its Url
// carries "mailto:". Both states share font, size, alignment and layout, and differ in underline
// and colour.
TAsUrlLabel *Address(QWidget *parent, const QString &address, const QString &url, const QRect &box,
                     TTextLayout layout, const QColor &hoverColour)
{
    auto *label = new TAsUrlLabel(parent);
    label->setGeometry(box);
    label->Caption = address;
    label->HoverCaption = address;
    label->Url = url;
    label->Font = PixelFont(QStringLiteral("Arial"), 16);
    label->FontColor = Qt::black;
    label->Alignment = Qt::AlignLeft;
    label->Layout = layout;
    label->Transparent = true;
    QFont hover = PixelFont(QStringLiteral("Arial"), 16);
    hover.setUnderline(true);
    label->HoverFont = hover;
    label->HoverFontColor = hoverColour;
    label->HoverAlignment = Qt::AlignLeft;
    label->HoverLayout = layout;
    return label;
}

} // namespace

// Static, so the lines can be read without creating a dialog. The header states their number,
// which has to be kept in step with this list.
QStringList TProposForm::FaderLines()
{
    return {
        QStringLiteral("Parcourt un dossier d'images en vignettes"),
        QStringLiteral("Lit neuf formats d'image, de BMP à TIFF"),
        QStringLiteral("Diaporama plein écran avec effets de transition"),
        QStringLiteral("Seize couleurs de fond, neuf durées par image"),
        QStringLiteral("Imprime les planches de vignettes et les images"),
        QStringLiteral("Interface construite avec Qt 6"),
        QStringLiteral("JPEG avec libjpeg-turbo, PNG avec libpng et zlib"),
        QStringLiteral("GIF avec giflib, TIFF avec libtiff"),
        QStringLiteral("Les autres formats avec ImageMagick"),
    };
}

TProposForm::TProposForm(QWidget *parent)
    : TInfoDialog(parent)
{
    setWindowTitle(QStringLiteral(" A propos"));
    setFixedSize(401, 235);

    // Both pictures start above the client area and are cut by its top edge.
    Image2 = new TImage(this);
    // The top 24 rows are cut off, so the emblem ends at -24 + 160 = 136, the row where the fader
    // begins.
    Image2->setGeometry(120, -24, 160, 160);
    Image2->Transparent = true;
    LoadResourcePicture(Image2->Picture(), QStringLiteral(":/icons/emblem.svg"), QSize(160, 160));

    Image1 = new TImage(this);
    Image1->setGeometry(69, -14, 285, 107);
    Image1->Transparent = true;
    LoadResourcePicture(Image1->Picture(), QStringLiteral(":/icons/vortane-lettering.svg"), QSize(285, 107));

    const QString arial = QStringLiteral("Arial");
    Label6 = Text(this, QStringLiteral("Logiciel développé par le"), QRect(56, 70, 289, 22),
                  PixelFont(arial, 16, true), Qt::AlignHCenter | Qt::AlignTop);
    // This is the largest font of the dialog, 21 in a box 22 high, so here the line is likeliest
    // to outgrow its label and need the raised drawing.
    Label5 = Text(this, QString::fromUtf8(VORTANE_TEAM), QRect(56, 92, 289, 22), PixelFont(arial, 21),
                  Qt::AlignHCenter | Qt::AlignTop);
    Label2 = Text(this, QStringLiteral("Développement logiciel"), QRect(56, 116, 289, 22),
                  PixelFont(arial, 16), Qt::AlignHCenter | Qt::AlignTop);

    TextFader1 = new TTextFader(this);
    TextFader1->setGeometry(26, 136, 349, 25);
    TextFader1->setFont(PixelFont(arial, 13));
    TextFader1->FontColor = Qt::black;
    TextFader1->SetLines(FaderLines());
    TextFader1->LineDelay = 1250;
    TextFader1->Transparent = true;
    // Activated last, once the lines, font and delay are in place.
    TextFader1->SetActive(true);

    // The empty size lets the label fit its text. It has to stay narrower than 143 - 60 = 83
    // pixels, or it runs into the address beside it.
    Label4 = Text(this, QStringLiteral("Site Web :"), QRect(60, 164, 0, 0), PixelFont(arial, 16, true),
                  Qt::AlignLeft | Qt::AlignTop);
    const QString site = QString::fromUtf8(VORTANE_WEBSITE);
    AsUrlLabel3 = Address(this, site, site, QRect(143, 164, 206, 18), TTextLayout::tlTop,
                          QColor(0, 0, 128));
    Label1 = Text(this, QStringLiteral("E mail :"), QRect(74, 184, 0, 0), PixelFont(arial, 16, true),
                  Qt::AlignLeft | Qt::AlignTop);
    const QString mail = QString::fromUtf8(VORTANE_EMAIL);
    AsUrlLabel2 = Address(this, mail, QStringLiteral("mailto:") + mail, QRect(135, 184, 200, 18),
                          TTextLayout::tlCenter, QColor(128, 0, 0));

    PopupMenu1 = new QMenu(this);

    Titlebar2 = new TTitlebar(this);
    // Switched off before the dialog is first shown, so that no title bar appears even briefly.
    Titlebar2->SetVisible(false);
}

// Without a title bar there is no close button, so this is the way out by mouse.
void TProposForm::PopupMenu1Popup() { close(); }



// Without its title bar the dialog keeps a dialog frame: a raised edge drawn
// round its client area, so that it stands out from the window beneath.
void TProposForm::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so the edge lies on top of the background. The last argument of
    // qDrawWinPanel is "sunken", and with no brush passed the inside stays untouched.
    QDialog::paintEvent(event);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
}
