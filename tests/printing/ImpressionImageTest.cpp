// The single-picture report.
#include "PdfCheck.h"
#include "PrintingFixture.h"

namespace {

TPicture Solid(int width, int height, const QColor &color)
{
    TPicture picture;
    auto bitmap = std::make_unique<TBitmap>(width, height);
    bitmap->Canvas().fill(color);
    // The bitmap is handed over by move, so the picture owns it from here on.
    picture.SetGraphic(std::move(bitmap));
    return picture;
}

// The box on the paper: 20.32 to 189.65 mm across, 21.64 to 275.64 mm down.
const double BoxLeft = 20.32, BoxRight = 189.65, BoxTop = 21.64, BoxBottom = 275.64;
// The centre is 104.985 mm across and 148.64 mm down. The box measures 169.33 x 254 mm, which is
// 640 x 960 pixels at 96 to the inch.
const double BoxMidX = (BoxLeft + BoxRight) / 2, BoxMidY = (BoxTop + BoxBottom) / 2;

} // namespace

class PictureReportTest : public PrintingFixture
{
};

TEST_F(PictureReportTest, PrintsThePictureCentredInItsBox)
{
    PrintToFiles(100);
    const QColor red(255, 0, 0), white(255, 255, 255);
    struct Case
    {
        const char *what;
        QSize size;
        std::vector<std::pair<QPointF, QColor>> samples; // millimetres on the paper
    };
    // Samples sit just inside and just outside the expected edges. 800 x 600 shrinks to 169.33 x
    // 127 mm, so it reaches 63.5 mm from the centre: 62 is red, 65 is paper. 96 x 96 is 25.4 mm
    // wide, so 11 mm from the centre is red and 14 is paper; enlarging it to the box would colour
    // both.
    const Case cases[] = {
        {"640 x 960 fills the box at its natural size",
         {640, 960},
         {{{BoxLeft + 1, BoxTop + 1}, red}, {{BoxRight - 1, BoxBottom - 3}, red}, {{BoxLeft - 2, BoxMidY}, white},
          {{BoxMidX, BoxTop - 2}, white}}},
        {"800 x 600 is scaled to the width, 127 mm high, centred vertically",
         {800, 600},
         {{{BoxLeft + 1, BoxMidY}, red}, {{BoxMidX, BoxMidY - 62}, red}, {{BoxMidX, BoxMidY - 65}, white},
          {{BoxMidX, BoxMidY + 65}, white}}},
        {"a small picture prints at its natural size",
         {96, 96}, // one inch
         {{{BoxMidX, BoxMidY}, red}, {{BoxMidX - 11, BoxMidY}, red}, {{BoxMidX - 14, BoxMidY}, white}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TPicture picture = Solid(c.size.width(), c.size.height(), red);
        // Each print writes PicturePdf() afresh, so the file must be read before the next case
        // runs.
        QuickReportImage->PrintPicture(picture);
        const PdfInfo info = ReadPdfInfo(PicturePdf());
        EXPECT_EQ(info.Pages, 1);
        EXPECT_TRUE(IsA4Portrait(info));
        const QImage page = RenderPdfPage(PicturePdf(), 1, 50);
        ASSERT_FALSE(page.isNull());
        for (const auto &[at, color] : c.samples)
            EXPECT_TRUE(Near(ColorAt(page, at.x(), at.y(), 50), color, 48))
                << at.x() << "," << at.y() << " " << ColorAt(page, at.x(), at.y(), 50).name().toStdString();
    }
}

TEST_F(PictureReportTest, TheReportKeepsACopyOfThePicture)
{
    PrintToFiles(50);
    TPicture picture = Solid(30, 20, Qt::blue);
    QuickReportImage->PrintPicture(picture);
    // Changing the caller's picture after the print must not reach the report, whose own copy
    // stays 30 pixels wide.
    picture.SetGraphic(std::make_unique<TBitmap>(5, 5));
    EXPECT_EQ(QuickReportImage->QRImage1->Picture.Width(), 30);
    EXPECT_EQ(QuickReportImage->LastPageCount(), 1);
    EXPECT_TRUE(QuickReportImage->LastRunStartedJob());
}

// A photograph decoded from a JPEG file may go to the printer as JPEG; any
// other picture keeps every pixel.
TEST_F(PictureReportTest, APhotographGoesAsJpegOtherPicturesLosslessly)
{
    PrintToFiles(300);
    TPicture photo;
    photo.LoadFromFile(Fixture("sheet/02.jpg"));
    TPicture png;
    png.LoadFromFile(Fixture("sheet/03.png"));
    // The null entry stands for a picture drawn in memory, built in the loop; having come from no
    // JPEG file, it must keep every pixel although it is large.
    const std::pair<const TPicture *, const char *> cases[] = {
        {&photo, "jpeg"}, {&png, "image"}, {nullptr, "image"}};
    for (const auto &[picture, encoding] : cases) {
        SCOPED_TRACE(encoding);
        QuickReportImage->PrintPicture(picture ? *picture : Solid(900, 700, Qt::blue));
        const std::vector<PdfImage> images = ListPdfImages(PicturePdf());
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].Encoding, encoding);
        EXPECT_EQ(images[0].Colour, "rgb");
    }
}
