// The grid's rules on their own: the scan's extension test, the folder
// listing, the layout, the fitting of a picture into its cell, and the
// placement of the folder picker.
#include "app/Scan.h"
#include "app/CellStyle.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Standard = QString::fromLatin1(ThumbnailExtensions);
}

TEST(GridScanRule, ExtensionIsASubstringOfTheExtensionString)
{
    struct Case {
        const char *name;
        bool accepted;
    };
    const Case cases[] = {
        {"photo.jpg", true},   {"PHOTO.JPG", true},  {"Photo.Jpg", true},   {"a.bmp", true},
        {"a.gif", true},       {"a.pcd", true},      {"a.pcx", true},       {"a.png", true},
        {"a.psd", true},       {"a.psp", true},      {"a.tga", true},       {"a.tif", true},
        {"x.jp", true},        {"x.pn", true},       {"x.ti", true},        {"x.t", true},
        {"x.p", true},         {"x.", true},         {".jpg", true},        {"old.txt.png", true},
        {"x.gi", true},        {"x.fp", false},      {"x.s", false},
        {"photo.jpeg", false}, {"scan.tiff", false}, {"notes.bak", false},  {"noext", false},
        {"a.png.txt", false},  {"x.jpgx", false},    {"x.bmp.", true},      {"x.gifjpg", false},
        {"x.JPEG", false},     {"x.tifjpg", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScanAccepts(QString::fromLatin1(c.name), Standard), c.accepted) << c.name;
}

TEST(GridScanRule, ExtensionRunsFromTheLastDotAndLowersOnlyAsciiLetters)
{
    EXPECT_EQ(ScanExtension(QStringLiteral("a.b.JPG")), QStringLiteral(".jpg"));
    EXPECT_EQ(ScanExtension(QStringLiteral("name")), QString());
    EXPECT_EQ(ScanExtension(QStringLiteral("x.")), QStringLiteral("."));
    EXPECT_EQ(ScanExtension(QStringLiteral("x.ÉPG")), QStringLiteral(".Épg"));
    // Only ASCII letters are lowered: a capital dotted I does not become the i of ".tif".
    EXPECT_FALSE(ScanAccepts(QStringLiteral("x.tİf"), Standard));
}

TEST(GridScanFolder, ListsAcceptedRegularFilesInFileSystemOrderHiddenIncluded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    for (const char *name : {"b.jpg", "d.png", "a.jpg", "PHOTO.JPG", "photo.jpg", "photo.jpeg", "scan.tiff",
                             ".hidden.png", "x.jp", "readme.txt", "e.gif", "c.bmp"})
        WriteBytes(root + QLatin1String(name), "x");
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("folder.jpg")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("pipe.jpg")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("a.jpg", QFile::encodeName(root + QStringLiteral("link.jpg")).constData()), 0);
    ASSERT_EQ(::symlink("missing.jpg", QFile::encodeName(root + QStringLiteral("broken.jpg")).constData()), 0);
    ASSERT_EQ(::symlink("folder.jpg", QFile::encodeName(root + QStringLiteral("dirlink.jpg")).constData()), 0);

    // The file system's own order, as an unsorted listing gives it.
    QStringList expected;
    for (const QString &name : QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Unsorted))
        if (QStringList{"b.jpg", "d.png", "a.jpg", "PHOTO.JPG", "photo.jpg", ".hidden.png", "x.jp", "e.gif", "c.bmp",
                        "link.jpg"}
                .contains(name))
            expected << root + name;

    EXPECT_EQ(ScanFolderEntries(root, Standard), expected);
}

TEST(GridScanFolder, FolderThatCannotBeListedGivesNothing)
{
    EXPECT_TRUE(ScanFolderEntries(QStringLiteral("/nonexistent/folder/"), Standard).isEmpty());
}

TEST(GridLayoutRule, SevenPicturesMakeTwoRowsOfSixColumns)
{
    const TGridLayout layout = GridLayout(992, 7);
    EXPECT_EQ(layout.Columns, 6);
    EXPECT_EQ(layout.Rows, 2);
    const int lefts[] = {2, 163, 324, 485, 646, 807};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GridCellPosition(i, layout.Columns), QPoint(lefts[i], 2)) << i;
    EXPECT_EQ(GridCellPosition(6, layout.Columns), QPoint(2, 163));
    EXPECT_EQ(GridExtent(layout.Rows), 322);
}

TEST(GridLayoutRule, ColumnsAndRows)
{
    struct Case {
        int width, count, columns, rows;
    };
    const Case cases[] = {
        {992, 0, 0, 0},  {992, 1, 1, 1},   {992, 5, 5, 1},  {992, 6, 6, 1}, {992, 12, 6, 2},
        {992, 13, 6, 3}, {977, 13, 6, 3},  {163, 3, 1, 3},  {324, 3, 2, 2},
        {100, 3, 1, 3}, // narrower than a cell: one column rather than a division by zero
    };
    for (const Case &c : cases) {
        const TGridLayout layout = GridLayout(c.width, c.count);
        EXPECT_EQ(layout.Columns, c.columns) << c.width << " " << c.count;
        EXPECT_EQ(layout.Rows, c.rows) << c.width << " " << c.count;
    }
}

TEST(GridThumbnailGeometry, ScaledSizesAndPositions)
{
    struct Case {
        int w, h;
        TThumbnailGeometry::TKind kind;
        int bw, bh, x, y;
    };
    using G = TThumbnailGeometry;
    const Case cases[] = {
        {1500, 1000, G::tkPicture, 157, 103, 1, 28}, // extended product just below 106
        {1000, 1500, G::tkPicture, 103, 157, 28, 1},
        {1600, 1200, G::tkPicture, 157, 117, 1, 21},
        {1000, 1000, G::tkPicture, 157, 157, 1, 1},
        {100, 50, G::tkPicture, 100, 50, 29, 54},    // small enough: its own size
        {157, 157, G::tkPicture, 157, 157, 1, 1},
        {158, 158, G::tkPicture, 157, 157, 1, 1},
        {150, 1, G::tkPicture, 150, 1, 4, 79},       // fits along its long side
        {4000, 3000, G::tkPicture, 157, 117, 1, 21},
        {3000, 2000, G::tkPicture, 157, 103, 1, 28},
        {1, 1, G::tkPicture, 1, 1, 79, 79},
        {1000, 3, G::tkFrameOnly, 157, -2, 0, 0},    // trunc(159 x 0.003) - 2 < 0
        {3, 1000, G::tkFrameOnly, -2, 157, 0, 0},
        {1000, 13, G::tkFrameOnly, 157, 0, 0, 0},    // trunc(2.067) - 2 = 0
        {0, 100, G::tkEmpty, 0, 0, 0, 0},
        {100, 0, G::tkEmpty, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const G g = ThumbnailGeometry(c.w, c.h, 159);
        EXPECT_EQ(g.Kind, c.kind) << c.w << "x" << c.h;
        if (c.kind == G::tkEmpty)
            continue;
        EXPECT_EQ(g.Width, c.bw) << c.w << "x" << c.h;
        EXPECT_EQ(g.Height, c.bh) << c.w << "x" << c.h;
        if (c.kind == G::tkPicture) {
            EXPECT_EQ(QPoint(g.X, g.Y), QPoint(c.x, c.y)) << c.w << "x" << c.h;
        }
    }
}

TEST(GridPickerPlacement, CentredOnTheWindowAndKeptOnTheWorkArea)
{
    struct Case {
        QPoint centre;
        QSize size;
        QRect work;
        QPoint expected;
    };
    const QRect screen(0, 0, 1280, 994);
    const Case cases[] = {
        {{640, 500}, {400, 300}, screen, {440, 350}},
        {{1200, 500}, {400, 300}, screen, {880, 350}},    // past the right edge: pushed back
        {{640, 950}, {400, 300}, screen, {440, 694}},     // past the bottom edge
        {{100, 100}, {400, 300}, screen, {0, 0}},         // above and left of 0: clamped at 0
        {{1300, 1100}, {400, 300}, screen, {880, 694}},
        // A work area that starts right of a side panel: the lower bound is
        // still 0, not the work area's edge; the right edge is its own.
        {{200, 500}, {300, 300}, QRect(60, 0, 1220, 994), {50, 350}},
        {{1200, 500}, {300, 300}, QRect(60, 0, 1220, 994), {980, 350}},
        {{640, 500}, {2000, 300}, screen, {0, 350}},      // wider than the screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickerPosition(c.centre, c.size, c.work), c.expected)
            << c.centre.x() << "," << c.centre.y();

    // The centre of an outer rectangle (left, top, left + width, top + height).
    EXPECT_EQ(PickerCentre(QRect(100, 50, 1015, 733)), QPoint(100 + 507, 50 + 366));
}

TEST(GridDevicePixels, CellsMeetNeitherOverlappingNorWithStrayGapsAtAnyRatio)
{
    for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        TThumbnailStyle style;
        style.Ratio = ratio;
        const int cell = style.DeviceCell();
        for (int column = 0; column + 1 < 6; ++column) {
            const int left = style.DeviceCellOrigin(GridCellPosition(column, 6).x(), 2).x();
            const int next = style.DeviceCellOrigin(GridCellPosition(column + 1, 6).x(), 2).x();
            // The gap of 2 logical pixels, give or take the rounding of one edge.
            const int gap = next - (left + cell);
            EXPECT_GE(gap, int(2 * ratio) - 1) << ratio << " column " << column;
            EXPECT_LE(gap, int(2 * ratio) + 1) << ratio << " column " << column;
        }
        // Rows alike.
        const int top = style.DeviceCellOrigin(2, GridCellPosition(0, 6).y()).y();
        const int below = style.DeviceCellOrigin(2, GridCellPosition(6, 6).y()).y();
        EXPECT_GE(below - (top + cell), int(2 * ratio) - 1) << ratio;
        // The first cell starts after the gap, the last ends on the canvas's edge.
        EXPECT_GE(style.DeviceCellOrigin(2, 2).x(), 1) << ratio;
        EXPECT_EQ(style.DeviceCellOrigin(GridCellPosition(5, 6).x(), 2).x() + cell,
                  DeviceEdge(GridExtent(6), ratio)) << ratio;
    }
}
