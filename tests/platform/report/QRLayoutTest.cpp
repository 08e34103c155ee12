// The band flow, the paper-to-device conversion and the picture placement rule.
#include "platform/report/QRLayout.h"

#include <gtest/gtest.h>

namespace {

// The thumbnail sheet's design: A4 with 10 mm margins, four columns, cells
// 43.13 mm high above a 13.23 mm footer, each with a 36.25 mm box 5.56 mm
// from its left and 3.44 mm from its top.
TQRPageSetup SheetPage()
{
    TQRPageSetup page;
    page.Columns = 4;
    return page;
}
const int SheetBand = QRTenths(43.13);
const int Footer = QRTenths(13.23);
const QRectF SheetBox(55.6, 34.4, 362.5, 362.5);

} // namespace

TEST(QRLayoutTest, SheetBandFlowsSixToAColumnFourColumnsToAPage)
{
    const TQRPageSetup page = SheetPage();
    EXPECT_EQ(SheetBand, 431);
    EXPECT_EQ(Footer, 132);
    EXPECT_EQ(QRColumnWidth(page), 475);
    EXPECT_EQ(QRBandsPerColumn(page, SheetBand, Footer), 6);
    // Before a seventh cell the space left would be 5.2 mm.
    EXPECT_EQ(page.PaperLength - page.BottomMargin - Footer - (page.TopMargin + 6 * SheetBand), 52);

    struct Case
    {
        int index, page, column, row;
    };
    const Case cases[] = {
        {0, 1, 0, 0},  {1, 1, 0, 1},  {5, 1, 0, 5},  {6, 1, 1, 0}, // the 7-picture sheet: the seventh tops column 2
        {11, 1, 1, 5}, {17, 1, 2, 5}, {18, 1, 3, 0}, {23, 1, 3, 5},
        {24, 2, 0, 0}, // the 25th picture: top-left of page 2
        {30, 2, 1, 0}, {47, 2, 3, 5}, {48, 3, 0, 0}, {999, 42, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const TQRBandPlace place = QRDetailPlace(page, SheetBand, Footer, c.index);
        EXPECT_EQ(place.Page, c.page);
        EXPECT_EQ(place.Column, c.column);
        EXPECT_EQ(place.Row, c.row);
        EXPECT_EQ(place.Left, 100 + 475 * c.column);
        EXPECT_EQ(place.Top, 100 + 431 * c.row);
        // The box: 15.56 + 47.5 x column mm from the left, 13.44 + 43.1 x row from the top.
        const QRectF box = QRPaperRect(place, SheetBox);
        EXPECT_DOUBLE_EQ(box.left(), 155.6 + 475 * c.column);
        EXPECT_DOUBLE_EQ(box.top(), 134.4 + 431 * c.row);
        EXPECT_DOUBLE_EQ(box.width(), 362.5);
        EXPECT_DOUBLE_EQ(box.height(), 362.5);
    }
    EXPECT_EQ(QRPageCount(page, SheetBand, Footer, 0), 0);
    EXPECT_EQ(QRPageCount(page, SheetBand, Footer, 7), 1);
    EXPECT_EQ(QRPageCount(page, SheetBand, Footer, 24), 1);
    EXPECT_EQ(QRPageCount(page, SheetBand, Footer, 25), 2);
}

TEST(QRLayoutTest, SinglePictureBandPrintsAtTheTopLeftOfThePrintableArea)
{
    // 275.96 mm reaches into the footer's area: a band at the top of a column
    // is placed all the same, and the report has one page.
    const TQRPageSetup page;
    const int band = QRTenths(275.96);
    EXPECT_EQ(QRBandsPerColumn(page, band, Footer), 1);
    const TQRBandPlace place = QRDetailPlace(page, band, Footer, 0);
    EXPECT_EQ(place, (TQRBandPlace{1, 0, 0, 100, 100}));
    const QRectF box = QRPaperRect(place, QRectF(103.2, 116.4, 1693.3, 2540.0));
    EXPECT_DOUBLE_EQ(box.left(), 203.2);
    EXPECT_DOUBLE_EQ(box.right(), 1896.5);
    EXPECT_DOUBLE_EQ(box.top(), 216.4);
    EXPECT_DOUBLE_EQ(box.bottom(), 2756.4);
    EXPECT_EQ(QRFooterTop(page, Footer), 2738);
}

TEST(QRLayoutTest, LandscapePaperTakesFewerCellsPerColumn)
{
    TQRPageSetup page = SheetPage();
    std::swap(page.PaperWidth, page.PaperLength);
    EXPECT_EQ(QRBandsPerColumn(page, SheetBand, Footer), 4);
    EXPECT_EQ(QRColumnWidth(page), 692);
    EXPECT_EQ(QRDetailPlace(page, SheetBand, Footer, 16).Page, 2);
}

TEST(QRLayoutTest, DeviceRectRoundsEachEdge)
{
    // At 2540 dpi a device pixel is a hundredth of a millimetre.
    EXPECT_EQ(QRDeviceRect(QRectF(155.6, 134.4, 362.5, 362.5), 2540), QRect(1556, 1344, 3625, 3625));
    // At 300 dpi the sheet's box is 428 pixels square.
    EXPECT_EQ(QRDeviceRect(QRectF(155.6, 134.4, 362.5, 362.5), 300).size(), QSize(428, 428));
}

TEST(QRLayoutTest, PicturePlacementRule)
{
    const QRect sheetBox = QRDeviceRect(QRectF(155.6, 134.4, 362.5, 362.5), 2540);       // 3625 square
    const QRect singleBox = QRDeviceRect(QRectF(203.2, 216.4, 1693.3, 2540.0), 2540);    // 16933 x 25400
    ASSERT_EQ(singleBox.size(), QSize(16933, 25400));
    const QSize sheetDesign(137, 137), singleDesign(640, 960);
    using K = TQRPicturePlacement::Kind;
    struct Case
    {
        const char *what;
        QRect box;
        QSize design, picture;
        K how;
        QRect target; // relative to the box's top-left corner
    };
    const Case cases[] = {
        // 26.46 x 21.17 mm, 4.89 mm from the left of the box and 7.54 mm from its top.
        {"100x80 natural, centred", sheetBox, sheetDesign, {100, 80}, K::Natural, {489, 754, 2646, 2117}},
        {"137x137 fills the box", sheetBox, sheetDesign, {137, 137}, K::Natural, {0, 0, 3625, 3625}},
        {"138x50 scaled to the width", sheetBox, sheetDesign, {138, 50}, K::Stretched, {0, 1156, 3625, 1313}},
        {"square larger than the box", sheetBox, sheetDesign, {400, 400}, K::Stretched, {0, 0, 3625, 3625}},
        {"tall picture centred across", sheetBox, sheetDesign, {100, 200}, K::Stretched, {906, 0, 1812, 3625}},
        {"640x960 fills the box", singleBox, singleDesign, {640, 960}, K::Natural, {0, 0, 16933, 25400}},
        {"641x960 scaled to the width", singleBox, singleDesign, {641, 960}, K::Stretched, {0, 20, 16933, 25359}},
        // 169.33 mm wide and 127 mm high, centred vertically.
        {"800x600 scaled to the width", singleBox, singleDesign, {800, 600}, K::Stretched, {0, 6350, 16933, 12699}},
        {"no picture fills white", sheetBox, sheetDesign, {}, K::FillWhite, {0, 0, 3625, 3625}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TQRPicturePlacement p = QRPlacePicture(c.box, c.picture, c.design, true, true, 96, 2540);
        EXPECT_EQ(p.How, c.how);
        EXPECT_EQ(p.Target, c.target.translated(c.box.topLeft()));
        EXPECT_EQ(p.Clip, c.how == K::Natural);
    }
}

TEST(QRLayoutTest, NaturalSizeWithoutCentringOrStretching)
{
    const QRect box(100, 200, 50, 50);
    // Stretch off: a large picture stays at its natural size, clipped to the box.
    TQRPicturePlacement p = QRPlacePicture(box, {960, 480}, {137, 137}, false, false, 96, 96);
    EXPECT_EQ(p.How, TQRPicturePlacement::Natural);
    EXPECT_EQ(p.Target, QRect(100, 200, 960, 480));
    EXPECT_TRUE(p.Clip);
    // Centred, an overhanging picture moves up and left (division toward zero).
    p = QRPlacePicture(box, {61, 61}, {137, 137}, true, false, 96, 96);
    EXPECT_EQ(p.Target, QRect(95, 195, 61, 61));
    // Halves round to even: 1.5 -> 2, 2.5 -> 2, 3.5 -> 4.
    EXPECT_EQ(QRPlacePicture(box, {3, 5}, {137, 137}, false, true, 96, 48).Target.size(), QSize(2, 2));
    EXPECT_EQ(QRPlacePicture(box, {7, 7}, {137, 137}, false, true, 96, 48).Target.size(), QSize(4, 4));
}

TEST(QRLayoutTest, LargeBoxesAtHighResolutionDoNotOverflow)
{
    // 60000 x 50000 pixels into a box 50000 device pixels wide: the product
    // of the fit exceeds 32 bits.
    const QRect box(0, 0, 50000, 50000);
    const TQRPicturePlacement p = QRPlacePicture(box, {60000, 50000}, {137, 137}, true, true, 96, 9600);
    EXPECT_EQ(p.Target, QRect(0, 4167, 50000, 41666));
}

TEST(QRLayoutTest, PicturesAreSentAtNoMoreThan300PixelsPerInch)
{
    struct Case
    {
        const char *what;
        QSize device;
        double dpi;
        QSize sent;
    };
    const Case cases[] = {
        {"below 300 dpi the device's own pixels", {214, 160}, 150, {214, 160}},
        {"at 300 dpi the same", {428, 321}, 300, {428, 321}},
        // The sheet's box at 1200 dpi: 1712 pixels, 428 at 300 dpi.
        {"1200 dpi, exact quotients", {1712, 1284}, 1200, {428, 321}},
        {"1200 dpi, truncated", {1711, 1287}, 1200, {427, 321}},
        {"600 dpi", {857, 643}, 600, {428, 321}},
        // The single picture's box, 169.33 x 254 mm.
        {"2400 dpi", {16000, 24000}, 2400, {2000, 3000}},
        {"a sliver keeps one pixel", {3, 2000}, 1200, {1, 500}},
        {"nothing stays nothing", {0, 0}, 1200, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QRPictureSize(c.device, c.dpi), c.sent);
    }
    EXPECT_EQ(QRPictureDpi(1200), 300);
    EXPECT_EQ(QRPictureDpi(150), 150);
}
