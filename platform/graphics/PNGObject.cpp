// PNG files on libpng (zlib inside).
//
// Thread safety: libpng keeps all state in the png_struct of each load; its
// errors come back by longjmp to the load that owns it (never exit()). No
// object with a destructor lives between the setjmp and a longjmp.
#include "platform/graphics/PNGObject.h"

#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/WholePictureGate.h"
#include "platform/graphics/RowReduce.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

using namespace GraphicsDetail;

namespace {

struct Decoder
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<TFileReader> file;
    char message[256] = {};
    std::optional<TRowReducer> reducer; // the picture, reduced or not
    png_uint_32 width = 0, height = 0;

    ~Decoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

[[noreturn]] void Error(png_structp png, png_const_charp message)
{
    auto *d = static_cast<Decoder *>(png_get_error_ptr(png));
    std::snprintf(d->message, sizeof d->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void Warning(png_structp, png_const_charp) {}

// True when every chunk up to IEND lies within the file, read from just after
// the signature. libpng allocates a chunk's
// buffer from the length in its header before reading the data, so a few
// bytes claiming a chunk of 2 GB would cost that much memory before the end
// of the file is found.
bool ChunksWithinFile(const TPictureFile &file)
{
    const qint64 size = file.Size;
    qint64 at = 8;
    bool ok = false;
    uchar head[8];
    while (at + 12 <= size && ReadAt(file, at, head, 8) == 8) {
        const qint64 length = qint64(head[0]) << 24 | qint64(head[1]) << 16 | qint64(head[2]) << 8 | head[3];
        if (at + 12 + length > size)
            break;
        if (std::memcmp(head + 4, "IEND", 4) == 0) {
            ok = true;
            break;
        }
        at += 12 + length;
    }
    return ok;
}

// Largest buffer for one ancillary chunk (ICC profiles and texts are far
// smaller); the picture's rows are read separately, whatever their size.
constexpr png_alloc_size_t MaxChunkBytes = png_alloc_size_t(16) << 20;

// Deflate makes at most 1032 bytes of each byte: the file must hold at least
// the filtered rows (a filter byte and the row's bytes each) shrunk by that.
bool DataCanHold(png_uint_32 width, png_uint_32 height, int bitsPerPixel, qint64 fileSize)
{
    const double rowBytes = 1.0 + std::ceil(double(width) * bitsPerPixel / 8.0);
    const double pixelsPerByte = 1032.0 * double(width) / rowBytes;
    return GraphicsDetail::DataCanHold(qint64(width) * height, fileSize, pixelsPerByte);
}

void Read(png_structp png, png_bytep out, png_size_t length)
{
    auto *d = static_cast<Decoder *>(png_get_io_ptr(png));
    if (d->file->Read(out, qint64(length)) != qint64(length))
        png_error(png, "Premature end of PNG data");
}

} // namespace

void TPNGObject::LoadFromFile(const TPictureFile &file, QSize shownWithin)
{
    auto d = std::make_unique<Decoder>();
    d->file = std::make_unique<TFileReader>(file);
    png_byte signature[8];
    if (d->file->Read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw EPNGError(QStringLiteral("Invalid PNG signature"));
    if (!ChunksWithinFile(file))
        throw EPNGError(QStringLiteral("Premature end of PNG data"));

    d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d.get(), Error, Warning);
    if (!d->png)
        throw EPNGError(QStringLiteral("Out of memory reading a PNG picture"));
    d->info = png_create_info_struct(d->png);
    if (!d->info)
        throw EPNGError(QStringLiteral("Out of memory reading a PNG picture"));

    enum Outcome { Decoded, Failed, TooLarge, TooLittleData };
    volatile Outcome outcome = Failed;
    if (setjmp(png_jmpbuf(d->png)) == 0) {
        png_structp png = d->png;
        png_infop info = d->info;
        png_set_read_fn(png, d.get(), Read);
        // Only the chunks the picture is made of are read (IHDR, PLTE, tRNS,
        // IDAT, IEND): the others (texts, profiles, suggested palettes ...)
        // are skipped unread, so libpng's handlers of those, which buffer
        // and expand a chunk as long as its header says, never see a hostile
        // file. Whatever is still buffered stays under this size.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_set_chunk_malloc_max(png, MaxChunkBytes);
        png_set_sig_bytes(png, 8);
        png_read_info(png, info);
        d->width = png_get_image_width(png, info);
        d->height = png_get_image_height(png, info);
        if (!SizeAllowed(d->width, d->height)) {
            outcome = TooLarge;
        } else if (!DataCanHold(d->width, d->height, png_get_bit_depth(png, info) * png_get_channels(png, info),
                                file.Size)) {
            outcome = TooLittleData;
        } else {
            const int colorType = png_get_color_type(png, info);
            const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
            png_set_expand(png);     // palette to RGB, tRNS to alpha, low gray depths to 8 bits
            png_set_scale_16(png);
            if (!(colorType & PNG_COLOR_MASK_COLOR))
                png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            png_set_bgr(png);        // B, G, R, A in memory: QImage's 32-bit layout
            if (!alpha)
                png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#else
            if (alpha)
                png_set_swap_alpha(png);
            else
                png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
#endif
            const int passes = png_set_interlace_handling(png);
            png_read_update_info(png, info);

            // Row by row, pass by pass: no table of row pointers, whose size
            // would follow the picture's height. A picture read in one pass
            // and meant to be shown far smaller is reduced as its rows come
            // (RowReduce.h), so that it never lies whole in memory; an
            // interlaced one needs every row until its last pass.
            const QSize full(int(d->width), int(d->height));
            d->reducer.emplace(full.width(), full.height(), passes == 1 ? RowReductionSize(full, shownWithin) : full,
                               alpha);
            if (!d->reducer->Valid())
                png_error(png, "Out of memory reading a PNG picture");
            if (png_get_rowbytes(png, info) > size_t(d->width) * 4)
                png_error(png, "Unexpected PNG row size");
            if (!d->reducer->Reduces()) {
                BeforeWholePicture(PictureBytes(d->width, d->height, 4));
                QImage &image = d->reducer->Whole();
                for (int pass = 0; pass < passes; ++pass)
                    for (png_uint_32 y = 0; y < d->height; ++y)
                        png_read_row(png, image.scanLine(int(y)), nullptr);
            } else {
                for (png_uint_32 y = 0; y < d->height; ++y) {
                    png_read_row(png, d->reducer->Row(), nullptr);
                    d->reducer->Push();
                }
            }
            png_read_end(png, nullptr);
            outcome = Decoded;
        }
    }
    if (outcome == TooLarge)
        throw EPNGError(TooLargeText(d->width, d->height));
    if (outcome == TooLittleData)
        throw EPNGError(TooLittleDataText(d->width, d->height, file.Size));
    if (outcome != Decoded)
        throw EPNGError(QString::fromLatin1(d->message));
    SetImage(FinishPixels(d->reducer->Take()), int(d->width), int(d->height));
}
