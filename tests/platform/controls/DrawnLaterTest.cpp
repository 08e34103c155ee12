// Pictures made at another time than asked for: lazy icons draw the same
// pixels as the icons made at once and read nothing before, the style's
// standard icons likewise, and a picture rendered at its image's first paint
// or ahead on another thread is the one rendered at once.
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/LazyIcon.h"
#include "platform/controls/LazyIconStyle.h"
#include "platform/controls/ResourcePicture.h"
#include "platform/graphics/Graphics.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What an icon paints into a rectangle of a transparent image of the given
// device pixel ratio.
QImage Painted(const QIcon &icon, QSize canvas, const QRect &rect, qreal ratio, QIcon::Mode mode)
{
    // The canvas is given in logical pixels and the image made in device pixels: 24 by 24 at a
    // ratio of 1.5 becomes 36 by 36. With the ratio set before the painter starts, `rect` stays in
    // logical pixels.
    QImage image((QSizeF(canvas) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels; without the fill, two images could differ where nothing
    // was painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, rect, Qt::AlignCenter, mode);
    return image;
}

void ExpectSamePixmap(const QPixmap &lazy, const QPixmap &eager)
{
    // Two null pixmaps would pass the comparisons below, so the reference must hold a picture. A
    // fatal failure leaves only this helper, and the calling test goes on.
    ASSERT_FALSE(eager.isNull());
    EXPECT_EQ(lazy.size(), eager.size());
    EXPECT_EQ(lazy.devicePixelRatio(), eager.devicePixelRatio());
    EXPECT_TRUE(lazy.toImage() == eager.toImage());
}

} // namespace

// Compares three ways of using an icon, its pixmap, its actual size and its painting, over 5
// files, 3 sizes, 3 ratios and 2 modes: 90 combinations.
TEST(LazyIcon, DrawsTheSamePixelsAsTheIconMadeAtOnce)
{
    const char *icons[] = {":/icons/menu/open.svg", ":/icons/menu/colour_red.svg", ":/icons/menu/about.svg",
                           ":/icons/toolbar/print.svg", ":/icons/vortane.svg"};
    const int sizes[] = {16, 22, 48};
    const qreal ratios[] = {1.0, 1.5, 2.0};
    for (const char *path : icons) {
        const QString file = QString::fromLatin1(path);
        const QIcon eager(file);
        ASSERT_FALSE(eager.isNull()) << path;
        for (int size : sizes)
            for (qreal ratio : ratios)
                for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                    SCOPED_TRACE(testing::Message() << path << " size " << size << " ratio " << ratio << " mode " << mode);
                    // A fresh lazy icon each time, so that each request is its first.
                    ExpectSamePixmap(LazyIcon(file).pixmap(QSize(size, size), ratio, mode),
                                     eager.pixmap(QSize(size, size), ratio, mode));
                    // A second lazy icon, so the size is asked of one that has not made a pixmap
                    // yet.
                    EXPECT_EQ(LazyIcon(file).actualSize(QSize(size, size), mode), eager.actualSize(QSize(size, size), mode));
                    // Painted into a rectangle, off square and off the origin.
                    const QRect rect(3, 2, size, size + 4);
                    // Leaves a margin around the rectangle, so that paint outside it shows too.
                    // For size 16 the rectangle covers columns 3 to 18 and rows 2 to 21 of a 24 by
                    // 24 canvas.
                    const QSize canvas(size + 8, size + 8);
                    EXPECT_TRUE(Painted(LazyIcon(file), canvas, rect, ratio, mode)
                                == Painted(eager, canvas, rect, ratio, mode));
                }
    }
}

TEST(LazyIcon, ReadsNothingUntilAskedAndOnceForAllItsCopies)
{
    // The count runs on from earlier tests in the same process, so only its difference from here
    // means anything.
    const int before = LazyIconsMade();
    const QIcon icon = LazyIcon(QStringLiteral(":/icons/menu/open.svg"));
    // Copied before the first request: copies of a QIcon share their data, so what the original
    // reads later must serve the copy too.
    const QIcon copy = icon;
    EXPECT_EQ(LazyIconsMade(), before);
    EXPECT_FALSE(icon.pixmap(16).isNull());
    EXPECT_EQ(LazyIconsMade(), before + 1);
    EXPECT_FALSE(copy.pixmap(32).isNull());
    EXPECT_FALSE(copy.isNull());
    // The copy was asked for another size, 32 instead of 16, and still nothing was made again: the
    // count goes up per icon, not per size or copy.
    EXPECT_EQ(LazyIconsMade(), before + 1);
}

TEST(LazyIcon, AMissingFileIsANullIcon)
{
    const QString missing = QStringLiteral(":/icons/menu/no-such-icon.svg");
    // Compared with what Qt answers for the same path instead of a fixed value, so the lazy icon
    // follows QIcon here.
    EXPECT_EQ(LazyIcon(missing).isNull(), QIcon(missing).isNull());
    EXPECT_TRUE(LazyIcon(missing).pixmap(16).isNull());
    EXPECT_TRUE(LazyIcon(missing).availableSizes().isEmpty());
    // Painting it draws nothing.
    const QImage painted = Painted(LazyIcon(missing), QSize(16, 16), QRect(0, 0, 16, 16), 1.0, QIcon::Normal);
    // A default QIcon paints nothing, so the reference is the bare transparent canvas and a single
    // stray pixel would fail.
    EXPECT_TRUE(painted == Painted(QIcon(), QSize(16, 16), QRect(0, 0, 16, 16), 1.0, QIcon::Normal));
}

TEST(LazyIconStyle, StandardIconsAreTheBaseStylesMadeWhenFirstDrawn)
{
    // Two separate instances of the application's style: one wrapped, the other left as it is for
    // reference.
    TLazyIconStyle style(QStyleFactory::create(StyleName(QApplication::style())));
    const std::unique_ptr<QStyle> base(QStyleFactory::create(StyleName(QApplication::style())));
    // The factory returns null for a name it does not know, and `base` is dereferenced from here
    // on.
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(StyleName(&style), base->name());
    for (QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_MessageBoxQuestion, QStyle::SP_DirIcon,
          QStyle::SP_ArrowLeft, QStyle::SP_DialogOkButton}) {
        SCOPED_TRACE(which);
        // Read again for each icon, because drawing the previous one may have raised the count.
        const int before = LazyIconsMade();
        const QIcon lazy = style.standardIcon(which);
        // Has to be checked before the pixmaps are asked for below, since those are what makes the
        // icon.
        EXPECT_EQ(LazyIconsMade(), before);
        const QIcon eager = base->standardIcon(which);
        for (int size : {16, 32})
            for (qreal ratio : {1.0, 2.0})
                ExpectSamePixmap(lazy.pixmap(QSize(size, size), ratio), eager.pixmap(QSize(size, size), ratio));
    }
}

TEST(ResourcePicture, APictureRenderedAtFirstPaintIsTheOneRenderedAtOnce)
{
    const QString resource = QStringLiteral(":/icons/settings/projector.svg");
    TPicture eager;
    LoadResourcePicture(eager, resource, QSize(64, 64));
    TImage image;
    image.resize(64, 64);
    image.Stretch = true;
    LoadResourcePictureWhenPainted(image, resource, QSize(64, 64));
    // Still no graphic: the call has only noted what to render.
    EXPECT_EQ(image.Picture().Graphic(), nullptr);
    // Grabbing paints the widget into a pixmap without showing it, which sets off the first paint.
    image.grab();
    ASSERT_NE(image.Picture().Graphic(), nullptr);
    EXPECT_EQ(image.Picture().Graphic()->Width(), 64);
    EXPECT_TRUE(image.Picture().Graphic()->Image() == eager.Graphic()->Image());
    // A missing resource is an error at once, not at the paint.
    TImage other;
    // `other` is never painted, so the exception can only come from the call itself.
    EXPECT_THROW(LoadResourcePictureWhenPainted(other, QStringLiteral(":/icons/settings/none.svg"), QSize(48, 48)),
                 EInvalidGraphic);
}

TEST(ResourcePicture, PicturesRenderedAheadAreTheOnesRenderedAtOnce)
{
    // Load takes an index into this list. The two good items differ in size, so a mix-up between
    // them shows in the width; the third names a resource that does not exist.
    const std::vector<TResourcePictures::TItem> items = {
        {QStringLiteral(":/icons/toolbar/open.svg"), QSize(22, 22)},
        {QStringLiteral(":/icons/toolbar/help.svg"), QSize(20, 20)},
        {QStringLiteral(":/icons/toolbar/none.svg"), QSize(22, 22)},
    };
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The missing third item must not make the construction fail; its error is kept for the
        // Load call that asks for it.
        TResourcePictures ahead(items, ratio);
        for (size_t i = 0; i < 2; ++i) {
            TPicture eager, early;
            // The ratio must be the one given to `ahead`, or the two images would differ in their
            // device pixels.
            LoadResourcePicture(eager, items[i].Resource, items[i].Size, ratio);
            ahead.Load(i, early);
            ASSERT_NE(early.Graphic(), nullptr);
            // The width stays in logical pixels: the first item is 22 wide at a ratio of 2.0 as
            // well.
            EXPECT_EQ(early.Graphic()->Width(), items[i].Size.width());
            EXPECT_TRUE(early.Graphic()->Image() == eager.Graphic()->Image());
        }
        // A missing resource fails as it does when rendered at once.
        TPicture missing;
        EXPECT_THROW(ahead.Load(2, missing), EInvalidGraphic);
    }
}
