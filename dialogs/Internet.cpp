/*
 * Builds a fixed-size dialog of web addresses, with a column of small page pictures at its right.
 * The constructor does nearly all the work: it creates the controls at set pixel coordinates and
 * gives each a parent, so Qt destroys them with the dialog. Link and Page, local to the file, give
 * the addresses and the pictures their common look. After that the code here only closes the
 * dialog, on a click on the browser icon or when the empty menu pops up.
 */
#include "dialogs/Internet.h"

#include "platform/controls/Application.h"
#include "platform/controls/AsUrlLabel.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/PixelFont.h"
#include "platform/controls/ResourcePicture.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>

TInternetForm *InternetForm = nullptr;

namespace {

// One string serves as caption, hover caption and Url, so the text shown and the target cannot
// drift apart. Callers step y by 24 for a height of 18, which leaves 6 pixels between rows (24 +
// 18 = 42, next row at 48).
TAsUrlLabel *Link(QWidget *parent, const QString &address, int y, int width)
{
    auto *label = new TAsUrlLabel(parent);
    label->setGeometry(64, y, width, 18);
    label->Caption = address;
    label->HoverCaption = address;
    label->Url = address;
    label->Font = PixelFont(QStringLiteral("MS Sans Serif"), 11);
    label->FontColor = Qt::black;
    label->Transparent = true;
    QFont hover = PixelFont(QStringLiteral("Arial"), 13);
    hover.setUnderline(true);
    label->HoverFont = hover;
    label->HoverFontColor = Qt::blue;
    label->HoverColor = QColor(); // the button face, never painted: the label is transparent
    label->HoverLayout = TTextLayout::tlTop;
    label->HoverAlignment = Qt::AlignLeft;
    return label;
}

// Callers step y by 94 for pictures 90 high. The last one ends at 284 + 90 = 374, just inside the
// 378 pixels of the column.
TImage *Page(QWidget *parent, const QString &resource, int y)
{
    auto *image = new TImage(parent);
    image->setGeometry(2, y, 120, 90);
    LoadResourcePicture(image->Picture(), resource, QSize(120, 90));
    return image;
}

} // namespace

TInternetForm::TInternetForm(QWidget *parent)
    : TInfoDialog(parent)
{
    setWindowTitle(QStringLiteral(" Internet"));
    // This replaces the whole set of flags, and comes before the first show because changing the
    // flags hides a visible window.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(572, 396);
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));

    // Created first, so it is first in the tab order and holds the focus
    // where no one sees it; it does nothing when pressed.
    Button3 = new QPushButton(this);
    // x = 650 lies beyond the client width of 572. The button is moved out of sight rather than
    // hidden because Qt gives no focus to a hidden widget.
    Button3->setGeometry(650, 8, 75, 25);

    Image6 = new TImage(this);
    // Centred in the client area: (572 - 256) / 2 = 158 and (396 - 256) / 2 = 70. The links
    // overlap it, so it must be created before them to stay underneath.
    Image6->setGeometry(158, 70, 256, 256);
    Image6->Transparent = true;
    LoadResourcePicture(Image6->Picture(), QStringLiteral(":/icons/emblem.svg"), QSize(256, 256));

    Image1 = new TImage(this);
    Image1->setGeometry(16, 16, 32, 32);
    Image1->Transparent = true;
    LoadResourcePicture(Image1->Picture(), QStringLiteral(":/icons/browser.svg"), QSize(32, 32));
    Image1->OnClick = [this] { Image1Click(); };

    AsUrlLabel16 = Link(this, QStringLiteral("https://www.qt.io/"), 24, 177);
    AsUrlLabel13 = Link(this, QStringLiteral("https://libjpeg-turbo.org/"), 48, 209);
    AsUrlLabel1 = Link(this, QStringLiteral("https://imagemagick.org/"), 72, 161);
    AsUrlLabel8 = Link(this, QStringLiteral("http://www.libpng.org/pub/png/libpng.html"), 96, 273);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setGeometry(424, 8, 145, 378);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    auto *pages = new QWidget;
    pages->setFixedSize(145, 378);
    // The pictures follow the order of the addresses beside them.
    Image2 = Page(pages, QStringLiteral(":/icons/page-qt.svg"), 2);
    Image3 = Page(pages, QStringLiteral(":/icons/page-libjpeg.svg"), 96);
    Image4 = Page(pages, QStringLiteral(":/icons/page-imagemagick.svg"), 190);
    Image5 = Page(pages, QStringLiteral(":/icons/page-libpng.svg"), 284);
    // The scroll area takes ownership of pages, which has no parent until this call. Both measure
    // 145 by 378, so nothing is cut off although the scroll bars are disabled.
    ScrollBox1->setWidget(pages);

    PopupMenu1 = new QMenu(this);
    // The dialog is not shown yet; Qt remembers the request and applies it when the window becomes
    // active.
    Button3->setFocus();
}

void TInternetForm::Image1Click() { close(); }

void TInternetForm::PopupMenu1Popup() { close(); }


