// The slideshow window's slides made ahead: the prefetch of the next
// picture, a stale one never used, none while hidden, one for every key, and
// large pictures decoded smaller for their slide and whole for copy and print.
#include "DiapoFormFixture.h"

#include "app/Pincipal.h"
#include "platform/controls/Application.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FileCtrl.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/ImageDifference.h"
#include "slideshow/Diapositives.h"
#include "slideshow/ImageSlider.h"
#include "slideshow/Slide.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A photograph-like JPEG: smooth colours with fine grain over them, 4:2:0.
void WritePhoto(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    const auto grain = [&] {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 24) % 21) - 10;
    };
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const int r = int(128 + 90 * std::sin(6 * u + 2 * v)), g = int(120 + 80 * std::cos(5 * v - 3 * u)),
                      b = int(110 + 70 * std::sin(9 * u * v + 1));
            const int n = grain();
            line[x] = qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255), std::clamp(b + n, 0, 255));
        }
    }
    ASSERT_TRUE(image.save(path, "JPG", 90));
}

} // namespace

TEST_F(DiapoFormTest, NextPictureComesFromThePrefetch)
{
    MakePictures(8);
    Show(FDir.path());
    EXPECT_TRUE(FForm->PrefetchPaths().contains(Path(QStringLiteral("p01.png"))));
    FForm->WaitForPrefetch();
    FForm->Timer1Timer();
    EXPECT_EQ(FForm->PrefetchHits(), 1);
    EXPECT_EQ(Shown(), 1);
    // A picture no key reaches loads as usual.
    FForm->WaitForPrefetch();
    Select(3);
    EXPECT_EQ(FForm->PrefetchHits(), 1);
    EXPECT_EQ(Shown(), 3);
}

TEST_F(DiapoFormTest, StalePrefetchIsNotUsed)
{
    MakePictures(2);
    Show(FDir.path());
    FForm->WaitForPrefetch();
    // p01.png replaced after it was decoded in the background.
    const QString next = Path(QStringLiteral("p01.png"));
    WritePicture(next, 77, 9, Qt::yellow);
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    FForm->Suivant1Click();
    EXPECT_EQ(FForm->PrefetchHits(), 0);
    EXPECT_EQ(FForm->ImageDUO->Picture().Width(), 77);
}

TEST_F(DiapoFormTest, NoSlidesMadeAheadWhileHidden)
{
    MakePictures(2);
    Show(FDir.path());
    EXPECT_EQ(FForm->PrefetchPaths(), (QStringList{Path(QStringLiteral("p01.png")), Path(QStringLiteral("p00.png"))}));
    FForm->hide();
    EXPECT_TRUE(FForm->PrefetchPaths().isEmpty());
}

TEST_F(DiapoFormTest, EveryKeyShowsASlideMadeAhead)
{
    // Twelve pictures; from each position, each key's slide was made ahead
    // (or the key selects nothing and shows the background).
    MakePictures(12);
    Show(FDir.path());
    struct Row { int from; void (TDiapoForm::*key)(); int shows; };
    const Row rows[] = {
        {0, &TDiapoForm::Premier1Click, 0},  {0, &TDiapoForm::Prcdent1Click, 0},  {0, &TDiapoForm::Suivant1Click, 1},
        {0, &TDiapoForm::Dernier1Click, 11}, {0, &TDiapoForm::Reculer1Click, 0},  {0, &TDiapoForm::Avancer1Click, 5},
        {3, &TDiapoForm::Reculer1Click, -1}, {3, &TDiapoForm::Prcdent1Click, 2},  {7, &TDiapoForm::Reculer1Click, 2},
        {7, &TDiapoForm::Avancer1Click, -1}, {6, &TDiapoForm::Avancer1Click, 11}, {11, &TDiapoForm::Suivant1Click, -1},
        {11, &TDiapoForm::Prcdent1Click, 10}, {11, &TDiapoForm::Premier1Click, 0}, {-1, &TDiapoForm::Suivant1Click, 0},
        {-1, &TDiapoForm::Avancer1Click, 4}, {-1, &TDiapoForm::Dernier1Click, 11}, {-1, &TDiapoForm::Prcdent1Click, -1},
        {-1, &TDiapoForm::Reculer1Click, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "from " << row.from << ", expected " << row.shows);
        Select(row.from);
        FForm->WaitForPrefetch();
        const int hits = FForm->PrefetchHits();
        (FForm.get()->*row.key)();
        EXPECT_EQ(Position(), row.shows);
        EXPECT_EQ(Shown(), row.shows);
        EXPECT_EQ(FForm->PrefetchHits(), hits + (row.shows >= 0 ? 1 : 0));
    }
}

TEST_F(DiapoFormTest, LargePictureIsDecodedSmallerForItsSlideWithinTheBound)
{
    // The slide from the reduced decode against the one from the full-size
    // decode, for a photo larger than the slide both ways, a panorama larger
    // one way only (shown at its own size, cut off), and the samples (shown
    // at their own size).
    WritePhoto(Path(QStringLiteral("photo.jpg")), 2400, 1800);
    WritePhoto(Path(QStringLiteral("panorama.jpg")), 4200, 500);
    const QStringList paths = {Path(QStringLiteral("photo.jpg")), Path(QStringLiteral("panorama.jpg")),
                               QDir(SamplesDir()).filePath(QStringLiteral("paysage.jpg")),
                               QDir(SamplesDir()).filePath(QStringLiteral("portrait.jpg"))};
    const QSize slide(1024, 768);
    for (const qreal ratio : {1.0, 2.0}) {
        for (const QString &path : paths) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 at ratio %2").arg(path).arg(ratio)));
            const TDiapoForm::TDecoded full = TDiapoForm::Decode(path);
            const TDiapoForm::TDecoded reduced = TDiapoForm::Decode(path, slide, ratio);
            ASSERT_FALSE(full.Error);
            ASSERT_FALSE(reduced.Error);
            const QSize fullSize(full.Picture.Width(), full.Picture.Height());
            EXPECT_EQ(QSize(reduced.Picture.Width(), reduced.Picture.Height()), fullSize);
            const TSlideRect rect = SlideRect(fullSize.width(), fullSize.height(), slide.width(), slide.height());
            // Never smaller than the picture's rectangle in the slide (or its
            // full size, when that is smaller).
            EXPECT_GE(reduced.Flattened.width(), std::min(qRound(rect.Width() * ratio), fullSize.width()));
            EXPECT_GE(reduced.Flattened.height(), std::min(qRound(rect.Height() * ratio), fullSize.height()));
            // Decoded at half its size, then reduced to its rectangle where
            // it was decoded.
            if (path.endsWith(QStringLiteral("photo.jpg")) && ratio == 1) {
                EXPECT_EQ(reduced.Flattened.size(), QSize(1024, 768));
            }
            const TImageDifference d = ImageDifference(ComposeSlide(full.Flattened, slide, Qt::black, ratio, fullSize),
                                                       ComposeSlide(reduced.Flattened, slide, Qt::black, ratio, fullSize));
            EXPECT_LE(d.MaxChannel, 16);
            EXPECT_GE(d.Psnr, 40.0);
        }
    }
}

TEST_F(DiapoFormTest, CopyAndPrintHandOverAPictureDecodedSmallerAtItsFullSize)
{
    WritePhoto(Path(QStringLiteral("photo.jpg")), 2400, 1800);
    Show(FDir.path());
    const TPicture &shown = FForm->ImageDUO->Picture();
    ASSERT_FALSE(shown.Empty());
    EXPECT_EQ(QSize(shown.Width(), shown.Height()), QSize(2400, 1800));
    // Only the pixels the slide shows are kept.
    EXPECT_EQ(shown.Graphic()->Image().size(), DeviceSize(QSize(1024, 768), FForm->Image1->devicePixelRatio()));

    QGuiApplication::clipboard()->clear();
    FForm->MenuItem3Click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(2400, 1800));

    MessageDlgResponder = [](QMessageBox &) { return mrYes; };
    QSize printed;
    FForm->PrintPictureHook = [&](const TPicture &picture) { printed = picture.Graphic()->Image().size(); };
    FForm->Imprimerlimage1Click();
    EXPECT_EQ(printed, QSize(2400, 1800));
}
