// A slide made from a picture decoded at a reduced scale against the same
// slide made from the full-size decode: the largest channel difference and
// the PSNR, and the time each decode takes, in the sandbox's helpers and
// inside the program, for the JPEG pictures of a folder.
//
//   bench_slide_bound [folder...]   (default: samples/ and bench/data/slideshow,
//                                    which bench_slideshow generates)
#include "platform/controls/Application.h"
#include "platform/graphics/ImageDifference.h"
#include "slideshow/Diapositives.h"
#include "slideshow/Slide.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Serves both as the size handed to the reduced decode and as the size of each composed slide, so
// the two slides compared have the same dimensions.
constexpr QSize SlideSize(1024, 768);

// One decode of a picture and the slide made from it. A failed decode leaves Slide null, which
// main tests before using the rest; Bilinear stays null for a reduced decode.
struct TMade
{
    QImage Slide;
    QImage Bilinear;
    double Ms = 0;
    QSize Decoded;
};

TMade Make(const QString &path, bool reduced)
{
    QElapsedTimer clock;
    clock.start();
    // The default QSize is invalid (-1 x -1) and stands for the full-size decode.
    const TDiapoForm::TDecoded d = TDiapoForm::Decode(path, reduced ? SlideSize : QSize());
    TMade made;
    if (d.Error)
        return made;
    made.Slide = ComposeSlide(d.Flattened, SlideSize, Qt::black, 1, QSize(d.Picture.Width(), d.Picture.Height()));
    if (!reduced) {
        // Resampled as the slide was before it averaged areas: bilinear.
        made.Bilinear = QImage(SlideSize, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so the part of the slide that the picture does
        // not cover has to be painted first.
        made.Bilinear.fill(Qt::black);
        const TSlideRect r = SlideRect(d.Flattened.width(), d.Flattened.height(), SlideSize.width(), SlideSize.height());
        QPainter painter(&made.Bilinear);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(r.ToRect()), d.Flattened, QRectF(d.Flattened.rect()));
    }
    made.Ms = clock.nsecsElapsed() / 1e6;
    made.Decoded = d.Flattened.size();
    return made;
}

// Takes its own copy, so sorting leaves the caller's order alone. With an even count it returns
// the upper middle value: 1, 2, 3, 4 gives index 2, so 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name when the application object is built, so this has to come first.
    // A platform chosen by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders << QString::fromLocal8Bit(argv[i]);
    const QString here = QFileInfo(QStringLiteral(__FILE__)).absolutePath();
    if (folders.isEmpty())
        folders << here + QStringLiteral("/../samples") << here + QStringLiteral("/data/slideshow");

    // Both extremes run across the two passes below, while the medians are kept for each pass.
    int worst = 0;
    double lowest = INFINITY;
    for (const char *where : {"sandboxed", "in-process"}) {
        if (where[0] == 'i')
            setenv("VORTANE_DECODE_IN_PROCESS", "1", 1);
        else
            unsetenv("VORTANE_DECODE_IN_PROCESS");
        std::vector<double> full, reduced;
        for (const QString &folder : folders) {
            const QStringList names = QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
            for (const QString &name : names) {
                const QString path = QDir(folder).filePath(name);
                Make(path, true); // file cache and helpers warm
                const TMade a = Make(path, false);
                const TMade b = Make(path, true);
                // A picture that fails either way enters neither list, so both medians cover the
                // same pictures and full.size() counts for both.
                if (a.Slide.isNull() || b.Slide.isNull())
                    continue;
                full.push_back(a.Ms);
                reduced.push_back(b.Ms);
                const TImageDifference diff = ImageDifference(a.Slide, b.Slide);
                // Printed for comparison only; the bounds use diff.
                const TImageDifference before = ImageDifference(a.Bilinear, b.Slide);
                worst = std::max(worst, diff.MaxChannel);
                lowest = std::min(lowest, diff.Psnr);
                // The second pass prints no line for a picture but still counts towards the
                // medians and the bounds.
                if (where[0] == 's')
                    std::printf("%-16s decoded %5d x %-5d  max channel difference %3d  PSNR %6.2f dB"
                                "   (against the bilinear slide of before: %3d, %6.2f dB)\n",
                                qPrintable(name), b.Decoded.width(), b.Decoded.height(), diff.MaxChannel, diff.Psnr,
                                before.MaxChannel, before.Psnr);
            }
        }
        std::printf("%-10s slide decoded and composed: full size median %.1f ms, reduced median %.1f ms (%zu pictures)\n",
                    where, Median(full), Median(reduced), full.size());
    }
    std::printf("worst: max channel difference %d (bound 16), lowest PSNR %.2f dB (bound 40)\n", worst, lowest);
    // Both bounds are inclusive and tested on unrounded values: 16 and 40.0 pass, while 39.996 dB
    // prints as 40.00 and still exits with 2.
    return worst <= 16 && lowest >= 40 ? 0 : 2;
}
