// What the thumbnail cache's PNG settings cost: the 256-pixel pictures of
// the entries (and the cells' own pictures they carry) of a folder's JPEGs,
// each written by libpng at every compression level, filter and zlib
// strategy of a table, one thread. Prints, a line each, the processor time a
// picture takes and the mean size, against libpng's default settings, and
// the time to read one back (its check sums not computed, as for a cell).
// The cells' pictures also as the rows told by their left neighbours under
// zstd (PackedRows.h), at a few of its levels.
//
//   bench_entry_png FOLDER [COUNT]    (COUNT pictures at most, default 100)
#include "app/CellRender.h"
#include "app/CellStyle.h"
#include "app/Scan.h"
#include "platform/controls/Application.h"
#include "platform/graphics/AreaReduce.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PackedRows.h"
#include "platform/graphics/PngBytes.h"
#include "platform/graphics/ThumbnailCache.h"

#include <QDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TCase
{
    const char *Name;
    TPngSettings Settings;
};

// One line of a table: `encode` and `decode` timed over all pictures (best
// of 3), the mean size against `defaultBytes` (the total of libpng's default
// settings; 0: this line's own).
void Line(const char *name, const std::vector<QImage> &pictures, double &defaultBytes,
          const std::function<QByteArray(const QImage &)> &encode,
          const std::function<void(const QByteArray &, const QImage &)> &decode)
{
    double bytes = 0, best = 1e9, read = 1e9;
    std::vector<QByteArray> written(pictures.size());
    for (int run = 0; run < 3; ++run) {
        bytes = 0;
        double start = ThreadSeconds();
        for (size_t i = 0; i < pictures.size(); ++i) {
            written[i] = encode(pictures[i]);
            bytes += double(written[i].size());
        }
        best = std::min(best, ThreadSeconds() - start);
        start = ThreadSeconds();
        for (size_t i = 0; i < pictures.size(); ++i)
            decode(written[i], pictures[i]);
        read = std::min(read, ThreadSeconds() - start);
    }
    if (defaultBytes == 0)
        defaultBytes = bytes;
    const double n = double(pictures.size());
    std::printf("  %-32s %10.3f %10.1f %8.3f %10.3f\n", name, best * 1000 / n, bytes / n / 1000,
                bytes / defaultBytes, read * 1000 / n);
}

// With `packed`, the rows under zstd too (PackedRows.h), at a few of its levels.
void Table(const char *what, const std::vector<QImage> &pictures, bool packed = false)
{
    const TCase cases[] = {
        {"default (6, all filters)", {}},
        {"level 1, no filter", {1, PNG_FILTER_NONE, -1}},
        {"level 1, sub", {1, PNG_FILTER_SUB, -1}},
        {"level 1, up", {1, PNG_FILTER_UP, -1}},
        {"level 1, paeth", {1, PNG_FILTER_PAETH, -1}},
        {"level 1, all filters", {1, PNG_ALL_FILTERS, -1}},
        {"level 1, paeth, RLE", {1, PNG_FILTER_PAETH, Z_RLE}},
        {"level 1, sub, RLE", {1, PNG_FILTER_SUB, Z_RLE}},
        {"level 1, up, RLE", {1, PNG_FILTER_UP, Z_RLE}},
        {"level 1, all, RLE", {1, PNG_ALL_FILTERS, Z_RLE}},
        {"level 1, paeth, Huffman only", {1, PNG_FILTER_PAETH, Z_HUFFMAN_ONLY}},
        {"level 1, sub, Huffman only", {1, PNG_FILTER_SUB, Z_HUFFMAN_ONLY}},
        {"level 1, up, Huffman only", {1, PNG_FILTER_UP, Z_HUFFMAN_ONLY}},
        {"level 2, paeth", {2, PNG_FILTER_PAETH, -1}},
        {"level 2, sub", {2, PNG_FILTER_SUB, -1}},
        {"level 3, paeth", {3, PNG_FILTER_PAETH, -1}},
        {"level 3, all filters", {3, PNG_ALL_FILTERS, -1}},
        {"level 3, no filter", {3, PNG_FILTER_NONE, -1}},
        {"level 6, paeth", {6, PNG_FILTER_PAETH, -1}},
        {"level 9, all filters", {9, PNG_ALL_FILTERS, -1}},
    };
    std::printf("\n%s (%zu pictures of %d x %d or so)\n", what, pictures.size(), pictures.front().width(),
                pictures.front().height());
    std::printf("  %-32s %10s %10s %8s %10s\n", "settings", "ms each", "KB each", "size", "read ms");
    double defaultBytes = 0;
    const auto readPng = [](const QByteArray &png, const QImage &) { DecodePng(png, 4096, true); };
    for (const TCase &c : cases)
        Line(c.Name, pictures, defaultBytes, [&](const QImage &p) { return EncodePng(p, {}, c.Settings); }, readPng);
    if (!packed)
        return;
    const auto unpack = [](const QByteArray &bytes, const QImage &p) {
        UnpackRows(bytes.constData(), bytes.size(), p.size());
    };
    for (const int level : {1, 2, 3, 6}) {
        char name[40];
        std::snprintf(name, sizeof name, "rows, sub, zstd %d", level);
        Line(name, pictures, defaultBytes, [level](const QImage &p) { return PackRows(p, level); }, unpack);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [COUNT]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const int count = argc > 2 ? std::atoi(argv[2]) : 100;
    std::vector<QImage> entries, cells;
    TBitmap bitmap;
    for (const QString &name : folder.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        if (int(entries.size()) >= count)
            break;
        TPicture picture;
        picture.LoadFromFile(folder.filePath(name), QSize(LargeThumbnailSize, LargeThumbnailSize));
        const QImage &image = picture.Graphic()->Image();
        const QSize full(picture.Width(), picture.Height());
        const QSize large = full.scaled(LargeThumbnailSize, LargeThumbnailSize, Qt::KeepAspectRatio);
        entries.push_back(AreaReduce(image.convertToFormat(QImage::Format_RGB32), large));
        const TThumbnailGeometry g = ThumbnailGeometry(full.width(), full.height(), ThumbnailCellSize);
        cells.push_back(ScaleIntoCell(image, QSize(g.Width, g.Height), Qt::white, bitmap));
    }
    if (entries.empty())
        return 1;
    Table("256-pixel entry pictures", entries);
    Table("cell pictures", cells, true);
    return 0;
}
