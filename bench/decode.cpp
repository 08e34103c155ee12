// Decoding speed: milliseconds per picture (median of several runs) for each
// sample kind, and for a 12-megapixel JPEG at full size and at reduced DCT
// scales. The JPEG is drawn and written into bench/data/ the first time.
//   bench_decode [runs]
#include "platform/graphics/Graphics.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/sandbox/ContainerRoute.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

// Built from the path the compiler was given for this source, so the samples and data are looked
// for in the source tree, not beside the executable.
const std::filesystem::path Here = std::filesystem::path(__FILE__).parent_path();

// A photo-like 4000 x 3000 picture: gradients, shapes and fine noise, so that
// it compresses like a photograph rather than like a flat drawing.
QImage DrawLargePicture()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(0x2a, 0x6f, 0xdb));
    sky.setColorAt(1, QColor(0xff, 0xd9, 0xa0));
    p.fillRect(image.rect(), sky);
    // The fixed seed makes repeated runs of one build draw the same picture, so timings stay
    // comparable.
    std::mt19937 rng(7);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 300; ++i) {
        // Saturation runs from 80 to 229 and value from 80 to 249, inside the 0 to 255 that
        // fromHsv accepts.
        p.setBrush(QColor::fromHsv(int(rng() % 360), 80 + int(rng() % 150), 80 + int(rng() % 170)));
        p.setPen(Qt::NoPen);
        const int r = 20 + int(rng() % 300);
        p.drawEllipse(QPoint(int(rng() % 4000), int(rng() % 3000)), r, r);
    }
    // The painter must let go of the image before its pixels are changed directly below.
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One offset from -8 to 8 for all three channels, so the noise changes brightness more
            // than hue. The clamp matters near the ends: 250 + 8 would be 258 and becomes 255.
            const int n = int(rng() % 17) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

// Returns false when the file can't be opened or closed properly. A fatal error inside libjpeg
// ends the process instead, as its standard error handler does.
bool WriteJpeg(const QImage &image, const std::filesystem::path &path)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; they also reset the
    // quality, so that comes after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(image.width()) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(int(cinfo.next_scanline)));
        for (int x = 0; x < image.width(); ++x) {
            // Repacks 32-bit pixels as three bytes, red first: pixel 2 goes to bytes 6, 7 and 8.
            row[size_t(x) * 3] = JSAMPLE(qRed(line[x]));
            row[size_t(x) * 3 + 1] = JSAMPLE(qGreen(line[x]));
            row[size_t(x) * 3 + 2] = JSAMPLE(qBlue(line[x]));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // Finishing writes out the last compressed data, so it must come before fclose, whose result
    // also reports a failed final flush.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(out) == 0;
}

struct Result
{
    // Times in milliseconds. The full size is what the picture reports; the decoded size is that
    // of the image actually held, which shows any reduced scale.
    double median = 0, best = 0;
    QSize full, decoded;
};

// Needs at least one run, or there would be no time to take the median from. A loading exception
// passes through to the caller.
Result Measure(const QString &file, QSize within, int runs)
{
    Result r;
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) { // the first run warms the caches and is not counted
        // A new picture each round, made before the timer starts, so neither its construction nor
        // an earlier decode counts.
        TPicture picture;
        QElapsedTimer t;
        t.start();
        picture.LoadFromFile(file, within);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (i > 0)
            times.push_back(ms);
        r.full = QSize(picture.Width(), picture.Height());
        r.decoded = picture.Graphic()->Image().size();
    }
    std::sort(times.begin(), times.end());
    // The upper middle for an even count: 9 runs take the fifth time, 4 runs the third.
    r.median = times[times.size() / 2];
    r.best = times.front();
    return r;
}

QString SizeText(QSize s)
{
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Pictures decode in the sandbox's helpers, as in the program.
    Sandbox::InstallContainerRoute();
    // Text that isn't a number reads as 0 and is raised to 1, which keeps Measure's list of times
    // from being empty.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    const std::filesystem::path data = Here / "data";
    std::filesystem::create_directories(data);
    const std::filesystem::path large = data / "large-12mp.jpg";
    // Only existence is checked: after a change to the drawing or the JPEG settings, delete the
    // file to have it written again.
    if (!std::filesystem::exists(large)) {
        std::printf("Writing %s ...\n", large.c_str());
        if (!WriteJpeg(DrawLargePicture(), large)) {
            std::fprintf(stderr, "cannot write %s\n", large.c_str());
            return 1;
        }
    }
    const QString samples = QString::fromStdString((Here / ".." / "samples").lexically_normal().string());
    const QString big = QString::fromStdString(large.string());

    // An empty size sets no bound and is used for full-size decoding. The others are exact
    // fractions of 4000 x 3000, such as 500 x 375 for 1/8, except the 159-pixel thumbnail box.
    struct Row { QString label, file; QSize within; };
    std::vector<Row> rows = {
        {QStringLiteral("BMP  (TBitmap)"), samples + QStringLiteral("/mosaique.bmp"), {}},
        {QStringLiteral("GIF  (TGIFImage)"), samples + QStringLiteral("/etoile.gif"), {}},
        {QStringLiteral("JPG  (TJPEGImage)"), samples + QStringLiteral("/paysage.jpg"), {}},
        {QStringLiteral("JPG  EXIF-rotated"), samples + QStringLiteral("/portrait.jpg"), {}},
        {QStringLiteral("PCD  (TPCDGraphic)"), samples + QStringLiteral("/vallee.pcd"), {}},
        {QStringLiteral("PCX  (TPCXGraphic)"), samples + QStringLiteral("/dessin.pcx"), {}},
        {QStringLiteral("PNG  (TPNGObject)"), samples + QStringLiteral("/disques.png"), {}},
        {QStringLiteral("PSD  (TPSDGraphic)"), samples + QStringLiteral("/calques.psd"), {}},
        {QStringLiteral("TGA  (TTargaGraphic)"), samples + QStringLiteral("/coucher.tga"), {}},
        {QStringLiteral("TIF  16-bit (TTIFFGraphic)"), samples + QStringLiteral("/degrade.tif"), {}},
        {QStringLiteral("JPG  12 MP, full size"), big, {}},
        {QStringLiteral("JPG  12 MP, 1/2"), big, {2000, 1500}},
        {QStringLiteral("JPG  12 MP, 1/4"), big, {1000, 750}},
        {QStringLiteral("JPG  12 MP, 1/8"), big, {500, 375}},
        {QStringLiteral("JPG  12 MP, thumbnail 159"), big, {159, 159}},
    };

    std::printf("%-28s %12s %12s %10s %10s\n", "Picture", "Full size", "Decoded", "Median ms", "Best ms");
    // 76 dashes match the columns: 28 + 12 + 12 + 10 + 10, plus four blanks between them.
    std::printf("%s\n", std::string(76, '-').c_str());
    for (const Row &row : rows) {
        // Caught row by row, so a picture that fails gets its own line and the rest are still
        // measured; the exit status stays 0.
        try {
            const Result r = Measure(row.file, row.within, runs);
            std::printf("%-28s %12s %12s %10.2f %10.2f\n", qPrintable(row.label), qPrintable(SizeText(r.full)),
                        qPrintable(SizeText(r.decoded)), r.median, r.best);
        } catch (const Exception &e) {
            std::printf("%-28s failed: %s\n", qPrintable(row.label), e.what());
        }
    }
    std::printf("(median and best of %d runs after one warm-up run)\n", runs);
    return 0;
}
