// PNG files on libpng (zlib inside).
//
// Thread safety: libpng keeps all state in the png_struct of each load; its
// errors come back by longjmp to the load that owns it (never exit()). No
// object with a destructor lives between the setjmp and a longjmp.
#include "platform/graphics/PNGObject.h"

#include "platform/graphics/DecodeSupport.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace GraphicsDetail;

namespace {

struct Decoder
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    QByteArray bytes;
    qsizetype position = 0;
    char message[256] = {};
    QImage image;
    std::vector<png_bytep> rows;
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

void Read(png_structp png, png_bytep out, png_size_t length)
{
    auto *d = static_cast<Decoder *>(png_get_io_ptr(png));
    if (qsizetype(length) > d->bytes.size() - d->position)
        png_error(png, "Premature end of PNG data");
    std::memcpy(out, d->bytes.constData() + d->position, length);
    d->position += qsizetype(length);
}

} // namespace

void TPNGObject::LoadFromFile(const QString &fileName, QSize)
{
    auto d = std::make_unique<Decoder>();
    {
        std::optional<QByteArray> bytes = ReadWholeFile(fileName);
        if (!bytes)
            throw EPNGError(QStringLiteral("Cannot read the PNG file"));
        d->bytes = std::move(*bytes);
    }
    if (d->bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(d->bytes.constData()), 0, 8) != 0)
        throw EPNGError(QStringLiteral("Invalid PNG signature"));

    d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d.get(), Error, Warning);
    if (!d->png)
        throw EPNGError(QStringLiteral("Out of memory reading a PNG picture"));
    d->info = png_create_info_struct(d->png);
    if (!d->info)
        throw EPNGError(QStringLiteral("Out of memory reading a PNG picture"));

    enum Outcome { Decoded, Failed, TooLarge };
    volatile Outcome outcome = Failed;
    if (setjmp(png_jmpbuf(d->png)) == 0) {
        png_structp png = d->png;
        png_infop info = d->info;
        png_set_read_fn(png, d.get(), Read);
        png_read_info(png, info);
        d->width = png_get_image_width(png, info);
        d->height = png_get_image_height(png, info);
        if (!SizeAllowed(d->width, d->height)) {
            outcome = TooLarge;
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
            png_set_interlace_handling(png);
            png_read_update_info(png, info);

            d->image = QImage(int(d->width), int(d->height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            if (d->image.isNull())
                png_error(png, "Out of memory reading a PNG picture");
            if (png_get_rowbytes(png, info) > size_t(d->image.bytesPerLine()))
                png_error(png, "Unexpected PNG row size");
            d->rows.resize(d->height);
            for (png_uint_32 y = 0; y < d->height; ++y)
                d->rows[y] = d->image.scanLine(int(y));
            png_read_image(png, d->rows.data());
            png_read_end(png, nullptr);
            outcome = Decoded;
        }
    }
    if (outcome == TooLarge)
        throw EPNGError(TooLargeText(d->width, d->height));
    if (outcome != Decoded)
        throw EPNGError(QString::fromLatin1(d->message));
    SetImage(FinishPixels(std::move(d->image)));
}
