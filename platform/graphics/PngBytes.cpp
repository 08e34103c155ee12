// Thread safety: every call works on its own png_struct; errors come back by
// longjmp to the call that owns them, and no object with a destructor is
// made between a setjmp and a longjmp.
#include "platform/graphics/PngBytes.h"

#include <png.h>

#include <cstring>

namespace {

// libpng requires that its error handler never returns. The message is dropped, and the jump makes
// the setjmp in Write or Read yield 1, so that function returns false.
[[noreturn]] void Error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void Warning(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Append has already put the bytes in the array. The function still has to exist, as libpng's
// default flush would treat the io pointer as a FILE.
void Flush(png_structp) {}

// A read position over bytes it does not own; they must outlive the decode.
struct Source
{
    const QByteArray *bytes;
    qsizetype at = 0;
};

void Take(png_structp png, png_bytep data, png_size_t length)
{
    Source &s = *static_cast<Source *>(png_get_io_ptr(png));
    // `at` never passes the size, so the difference cannot wrap when made unsigned. With 100 bytes
    // and `at` at 90, a request for 12 fails, as only 10 are left. png_error does not come back,
    // so nothing is copied then.
    if (png_size_t(s.bytes->size() - s.at) < length)
        png_error(png, "truncated");
    std::memcpy(data, s.bytes->constData() + s.at, length);
    s.at += qsizetype(length);
}

// The setjmp of an encode, apart from anything with a destructor.
bool Write(png_structp png, png_infop info, const QImage &pixels, const TPngSettings &settings,
           std::vector<png_text> &textChunks, const std::vector<TPngChunk> &chunks,
           std::vector<png_unknown_chunk> &unknown, QByteArray &out)
{
    const bool alpha = pixels.hasAlphaChannel();
    const bool packed = pixels.format() == QImage::Format_RGB888;
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_write_fn(png, &out, Append, Flush);
    if (settings.Level >= 0)
        png_set_compression_level(png, settings.Level);
    if (settings.Strategy >= 0)
        png_set_compression_strategy(png, settings.Strategy);
    if (settings.Filters >= 0)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.Filters);
    png_set_IHDR(png, info, png_uint_32(pixels.width()), png_uint_32(pixels.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!textChunks.empty())
        png_set_text(png, info, textChunks.data(), int(textChunks.size()));
    // Without this, libpng drops on writing the chunks whose name marks them as unsafe to copy (an
    // upper-case fourth letter).
    for (const TPngChunk &c : chunks)
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>(c.Name), 1);
    if (!unknown.empty())
        png_set_unknown_chunks(png, info, unknown.data(), int(unknown.size()));
    png_write_info(png, info);
    // A 32-bit pixel is one number, 0xAARRGGBB, so its bytes in memory depend on the machine:
    // 0xff102030 lies as 30 20 10 ff on a little-endian one and must be written as 10 20 30. For
    // opaque pictures the fourth byte is declared filler and left out.
    if (!packed) {
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            png_set_bgr(png);
            if (!alpha)
                png_set_filler(png, 0, PNG_FILLER_AFTER);
        } else {
            png_set_swap_alpha(png);
            if (!alpha)
                png_set_filler(png, 0, PNG_FILLER_BEFORE);
        }
    }
    for (int y = 0; y < pixels.height(); ++y)
        png_write_row(png, pixels.constScanLine(y));
    png_write_end(png, info);
    return true;
}

} // namespace

QByteArray EncodePng(const QImage &image, const std::vector<TPngText> &texts, const TPngSettings &settings,
                     const std::vector<TPngChunk> &chunks)
{
    if (image.isNull())
        return QByteArray();
    const bool alpha = image.hasAlphaChannel();
    // RGB888 is written as it is; everything else in 32 bits, its filler dropped.
    const QImage pixels = image.format() == QImage::Format_RGB888
                              ? image
                              : image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    std::vector<png_text> textChunks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        png_text &c = textChunks[i];
        std::memset(&c, 0, sizeof c);
        c.compression = PNG_TEXT_COMPRESSION_NONE;
        // libpng's fields are not const, but the text is only read. These pointers lead into
        // `texts`, which outlives the call to Write.
        c.key = const_cast<char *>(texts[i].Key);
        c.text = const_cast<char *>(texts[i].Value.constData());
        c.text_length = size_t(texts[i].Value.size());
    }
    std::vector<png_unknown_chunk> unknown(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        std::memset(&unknown[i], 0, sizeof unknown[i]);
        std::memcpy(unknown[i].name, chunks[i].Name, 5);
        unknown[i].data = reinterpret_cast<png_bytep>(const_cast<char *>(chunks[i].Data.constData()));
        unknown[i].size = size_t(chunks[i].Data.size());
        // Places the chunk right after the header, so png_write_info writes it ahead of the
        // picture data.
        unknown[i].location = PNG_HAVE_IHDR;
    }

    QByteArray out;
    // A first guess of half the raw size: 100 x 100 pixels reserve 16024 bytes. Append grows the
    // array past it when needed. Widening the width first keeps the product from overflowing int.
    out.reserve(qsizetype(pixels.width()) * pixels.height() * 3 / 2 + 1024);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && Write(png, info, pixels, settings, textChunks, chunks, unknown, out);
    // Reached on success and after an error jump alike, since Write returns normally in both
    // cases; a null `png` is accepted.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written ? out : QByteArray();
}

namespace {

// The setjmp of a decode, apart from anything with a destructor.
bool Read(png_structp png, png_infop info, Source &source, int maxSide, bool checked, QImage &image,
          std::vector<png_bytep> &rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_read_fn(png, &source, Take);
    // Check sum mismatches are then accepted silently, in the chunks and in the zlib stream.
    if (checked) {
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    // DecodePng has compared the signature and Source starts after it; libpng would otherwise look
    // for it in the first chunk.
    png_set_sig_bytes(png, 8);
    // Checked as the header is read, so a picture too large fails before any memory is made for
    // its pixels.
    png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_read_info(png, info);
    // Together these bring palette, grey, 1 to 16 bit and tRNS pictures to 8 bits a channel, three
    // or four channels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    const png_byte type = png_get_color_type(png, info);
    // The colour type is still the file's own here, so transparency that comes from a tRNS chunk
    // has to be asked for separately.
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (alpha) {
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            png_set_bgr(png);
        else
            png_set_swap_alpha(png);
    }
    // From here on, png_get_rowbytes tells the size of the converted rows.
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    image = QImage(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    // libpng writes whole rows through bare pointers, so a row must fit its scan line: 10 opaque
    // pixels need 30 bytes and the image has 32.
    if (image.isNull() || png_get_rowbytes(png, info) > png_size_t(image.bytesPerLine()))
        png_error(png, "unexpected layout");
    // The vector belongs to DecodePng, so an error jump skips no destructor of it.
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = image.scanLine(int(y));
    png_read_image(png, rows.data());
    return true;
}

} // namespace

QImage DecodePng(const QByteArray &bytes, int maxSide, bool checked)
{
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) != 0)
        return QImage();
    Source source{&bytes, 8};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    QImage image;
    std::vector<png_bytep> rows;
    const bool read = info && Read(png, info, source, maxSide, checked, image, rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // After a failure the image may be partly filled, so it is not handed out.
    return read ? image : QImage();
}
