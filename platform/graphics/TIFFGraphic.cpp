// TIFF files on libtiff (4.5 or later).
//
// Thread safety: libtiff keeps its state in the TIFF handle of each load.
// Errors and warnings are caught by handlers given to that handle alone
// (TIFFOpenOptions), never by the process-wide handlers, so loads in several
// threads neither share nor overwrite each other's messages.
#include "platform/graphics/TIFFGraphic.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/RowReduce.h"
#include "platform/graphics/WholePictureGate.h"

#include "platform/system/FileName.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

using namespace GraphicsDetail;

namespace {

struct Messages
{
    char first[256] = {};
    bool failed = false;
};

int OnError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *m = static_cast<Messages *>(user);
    if (!m->failed) {
        char text[200];
        std::vsnprintf(text, sizeof text, fmt, ap);
        std::snprintf(m->first, sizeof m->first, "%s%s%s", module ? module : "", module ? ": " : "", text);
    }
    m->failed = true;
    return 1; // handled: the process-wide handler is not called
}

int OnWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// libtiff's file access, on the descriptor the load was given: libtiff's
// own descriptor procedures would close it with the handle.
struct Source
{
    int fd;
    qint64 size;
};

tmsize_t ReadProc(thandle_t h, void *buffer, tmsize_t n)
{
    auto *source = static_cast<Source *>(h);
    auto *p = static_cast<char *>(buffer);
    tmsize_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(source->fd, p + done, size_t(n - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? done : -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

tmsize_t WriteProc(thandle_t, void *, tmsize_t)
{
    return -1;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    const off_t at = ::lseek(static_cast<Source *>(h)->fd, off_t(offset), whence);
    return at < 0 ? toff_t(-1) : toff_t(at);
}

int CloseProc(thandle_t)
{
    return 0; // the descriptor is the caller's
}

toff_t SizeProc(thandle_t h)
{
    return toff_t(static_cast<Source *>(h)->size);
}

int MapProc(thandle_t, void **, toff_t *)
{
    return 0; // never mapped: a file shrinking under us cannot fault
}

void UnmapProc(thandle_t, void *, toff_t) {}

struct Handle
{
    TIFFOpenOptions *options = nullptr;
    TIFF *tif = nullptr;
    ~Handle()
    {
        if (tif)
            TIFFClose(tif);
        if (options)
            TIFFOpenOptionsFree(options);
    }
};

[[noreturn]] void Fail(const QString &text)
{
    throw EInvalidGraphic(text);
}

// "Invalid TIFF file: <libtiff's words>." with a single final full stop.
QString WithReason(const char *prefix, const char *reason)
{
    QString text = QString::fromLatin1(reason).trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return QStringLiteral("%1: %2.").arg(QLatin1String(prefix), text);
}

[[noreturn]] void FailReading(const Messages &messages)
{
    Fail(messages.first[0] ? WithReason("Invalid TIFF file", messages.first) : QStringLiteral("Invalid TIFF file."));
}

// Largest band of tile rows read at once (a tile's height times the
// picture's width).
constexpr qint64 MaxTileBand = qint64(256) << 20;

// The picture read row by row (at least lineBytes bytes each, 4 more
// readable past them) and turned into pixels by toPixels(line, out): strips
// by scanline, tiles a band of tile rows at a time (for pixels of
// pixelBytes whole bytes; 0 takes no tiles). A null image when the rows are
// shorter, or the tiles cannot be taken.
template <class ToPixels>
QImage ReadRows(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages, tmsize_t lineBytes,
                size_t pixelBytes, ToPixels toPixels)
{
    if (!TIFFIsTiled(tif)) {
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        if (lineSize < lineBytes)
            return QImage();
        std::vector<uint8_t> line(size_t(lineSize) + 4);
        QImage image(int(width), int(height), QImage::Format_RGB32);
        if (image.isNull())
            Fail(QStringLiteral("Out of memory reading a TIFF picture."));
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0 || messages.failed)
                FailReading(messages);
            toPixels(line.data(), reinterpret_cast<QRgb *>(image.scanLine(int(y))));
        }
        return image;
    }
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const qint64 tileRow = qint64(tileWidth) * qint64(pixelBytes);
    if (pixelBytes == 0 || tileWidth == 0 || tileHeight == 0 || qint64(width) * qint64(pixelBytes) < lineBytes
        || TIFFTileSize64(tif) < uint64_t(tileRow) * tileHeight || TIFFTileSize64(tif) > uint64_t(MaxTileBand)
        || qint64(tileHeight) * qint64(width + tileWidth) * qint64(pixelBytes) > MaxTileBand)
        return QImage();
    std::vector<uint8_t> tile(size_t(TIFFTileSize64(tif)));
    const size_t bandLine = size_t(width) * pixelBytes;
    std::vector<uint8_t> band(bandLine * tileHeight + 4);
    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        Fail(QStringLiteral("Out of memory reading a TIFF picture."));
    for (uint32_t top = 0; top < height; top += tileHeight) {
        const uint32_t rows = std::min(tileHeight, height - top);
        for (uint32_t left = 0; left < width; left += tileWidth) {
            if (TIFFReadTile(tif, tile.data(), left, top, 0, 0) < 0 || messages.failed)
                FailReading(messages);
            const size_t bytes = size_t(std::min(tileWidth, width - left)) * pixelBytes;
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(&band[r * bandLine + left * pixelBytes], &tile[r * size_t(tileRow)], bytes);
        }
        for (uint32_t r = 0; r < rows; ++r)
            toPixels(&band[r * bandLine], reinterpret_cast<QRgb *>(image.scanLine(int(top + r))));
    }
    return image;
}

// An interleaved CMYK picture (strips or tiles) of 8 or 16 bits a sample (an
// extra alpha sample is ignored), through its profile's conversion where it
// has one (cmyk8 and cmyk16, for each depth); a null image when the file is
// not one. Without a conversion, only 16-bit pictures are taken (libtiff's
// RGBA interface reads the others).
QImage ReadCmyk(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages,
                const TColourConversion *cmyk8, const TColourConversion *cmyk16)
{
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, inkset = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
    const TColourConversion *conversion = bits == 8 ? cmyk8 : bits == 16 ? cmyk16 : nullptr;
    if (photometric != PHOTOMETRIC_SEPARATED || (bits != 16 && !conversion) || samples < 4 || samples > 5
        || planar != PLANARCONFIG_CONTIG || inkset != INKSET_CMYK)
        return QImage();
    const size_t sampleBytes = bits / 8;
    std::vector<uint8_t> inks(conversion ? size_t(width) * 4 * sampleBytes : 0);
    return ReadRows(tif, width, height, messages, tmsize_t(width) * samples * tmsize_t(sampleBytes),
                    samples * sampleBytes, [&](const uint8_t *bytes, QRgb *out) {
        if (conversion) {
            // The four inks of each pixel together, for lcms2.
            for (uint32_t x = 0; x < width; ++x)
                std::memcpy(&inks[size_t(x) * 4 * sampleBytes], bytes + size_t(x) * samples * sampleBytes,
                            4 * sampleBytes);
            ConvertRow(*conversion, inks.data(), out, int(width));
            return;
        }
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t p[4];
            std::memcpy(p, bytes + size_t(x) * samples * 2, sizeof p);
            const int k = 255 - (p[3] >> 8);
            out[x] = qRgb((255 - (p[0] >> 8)) * k / 255, (255 - (p[1] >> 8)) * k / 255, (255 - (p[2] >> 8)) * k / 255);
        }
    });
}

// A CIE L*a*b* picture (strips or tiles, interleaved) of 8 or 16 bits a
// sample, through lcms2 (libtiff's RGBA interface converts Lab with a
// formula of its own, for a D65 display): L* from 0 to 100 over the
// samples' range, a* and b* signed (in 1/256 at 16 bits); samples past the
// third (alpha) are ignored, a picture of L* alone is grey. A null image
// when the file is not one.
QImage ReadLab(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages,
               const TColourConversion &conversion)
{
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (photometric != PHOTOMETRIC_CIELAB || (bits != 8 && bits != 16) || samples < 1 || samples > 8
        || (samples > 1 && planar != PLANARCONFIG_CONTIG))
        return QImage();
    const size_t sampleBytes = bits / 8, pixelBytes = samples * sampleBytes;
    std::vector<double> lab(size_t(width) * 3);
    return ReadRows(tif, width, height, messages, tmsize_t(width) * tmsize_t(pixelBytes), pixelBytes,
                    [&](const uint8_t *bytes, QRgb *out) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t *p = bytes + size_t(x) * pixelBytes;
            double *v = &lab[size_t(x) * 3];
            if (bits == 8) {
                v[0] = p[0] * 100.0 / 255.0;
                v[1] = samples >= 3 ? double(int8_t(p[1])) : 0.0;
                v[2] = samples >= 3 ? double(int8_t(p[2])) : 0.0;
            } else {
                uint16_t l;
                int16_t a = 0, b = 0;
                std::memcpy(&l, p, 2);
                if (samples >= 3) {
                    std::memcpy(&a, p + 2, 2);
                    std::memcpy(&b, p + 4, 2);
                }
                v[0] = l * 100.0 / 65535.0;
                v[1] = a / 256.0;
                v[2] = b / 256.0;
            }
        }
        ConvertRow(conversion, lab.data(), out, int(width));
    });
}

// The file's ICC profile (tag 34675), empty when it has none.
QByteArrayView IccProfile(TIFF *tif)
{
    uint32_t size = 0;
    const void *data = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data) || !data)
        return {};
    return QByteArrayView(static_cast<const char *>(data), qsizetype(size));
}

// The layout of the pixels the RGBA interface gives, for the file's profile:
// RGB, grey or (converted by libtiff without it) CMYK; false for others.
bool RgbaLayout(TIFF *tif, TColourLayout *layout)
{
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_PALETTE:
        *layout = TColourLayout::Rgb;
        return true;
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        *layout = TColourLayout::GreyInRgb;
        return true;
    default:
        return false;
    }
}

// A strip-organised grey picture of a depth libtiff's RGBA interface does
// not take (it takes 1, 2, 4, 8 and 16 bits): 12-bit samples, as scanners
// and medical and astronomical cameras write them, 32-bit integers, and any
// other depth up to 32 bits. Scaled to 8 bits, rounded: unsigned samples
// from 0 to 2^bits - 1; signed ones from their SMinSampleValue to their
// SMaxSampleValue where the file gives both, else from 0 (or the lowest
// sample, when below 0) to the highest sample, as measurements stored in a
// signed type rarely use more than a sliver of its range. A null image when
// the file is not one.
QImage ReadDeepGrey(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages)
{
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if ((photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) || bits < 1 || bits > 32
        || samples < 1 || (samples > 1 && planar != PLANARCONFIG_CONTIG)
        || (format != SAMPLEFORMAT_UINT && (format != SAMPLEFORMAT_INT || bits < 2)) || TIFFIsTiled(tif))
        return QImage();
    const bool isSigned = format == SAMPLEFORMAT_INT;
    const uint64_t top = (uint64_t(1) << bits) - 1;
    const tmsize_t lineBytes = (tmsize_t(width) * samples * bits + 7) / 8;
    // The first sample of pixel x. libtiff has put 16- and 32-bit samples in
    // the machine's byte order; other depths are packed from the most
    // significant bit.
    const auto sample = [&](const uint8_t *line, uint32_t x) -> int64_t {
        const uint64_t index = uint64_t(x) * samples;
        uint64_t v;
        if (bits == 32) {
            uint32_t w;
            std::memcpy(&w, &line[index * 4], 4);
            v = w;
        } else if (bits == 16) {
            uint16_t w;
            std::memcpy(&w, &line[index * 2], 2);
            v = w;
        } else {
            const uint64_t bit = index * bits;
            uint64_t window = 0; // the 5 bytes from the sample's first one
            for (int i = 0; i < 5; ++i)
                window = window << 8 | line[size_t(bit / 8) + size_t(i)];
            v = (window >> (40 - bit % 8 - bits)) & top;
        }
        if (isSigned && (v >> (bits - 1)) != 0)
            return int64_t(v) - (int64_t(1) << bits);
        return int64_t(v);
    };
    int64_t black = 0, white = int64_t(top);
    if (isSigned) {
        double low = 0, high = 0;
        if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &low) && TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &high)
            && high > low && low > -4.0e9 && high < 4.0e9) {
            black = int64_t(std::ceil(low));
            white = int64_t(std::floor(high));
        } else {
            // The samples' range, read once before the pixels are made.
            if (TIFFScanlineSize(tif) < lineBytes)
                return QImage();
            std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)) + 4);
            white = 0;
            for (uint32_t y = 0; y < height; ++y) {
                if (TIFFReadScanline(tif, line.data(), y, 0) < 0 || messages.failed)
                    FailReading(messages);
                for (uint32_t x = 0; x < width; ++x) {
                    const int64_t v = sample(line.data(), x);
                    black = std::min(black, v);
                    white = std::max(white, v);
                }
            }
        }
    }
    const uint64_t span = uint64_t(std::max<int64_t>(white - black, 1));
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    return ReadRows(tif, width, height, messages, lineBytes, 0, [&](const uint8_t *line, QRgb *out) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t v = uint64_t(std::clamp(sample(line, x), black, black + int64_t(span)) - black);
            int grey = int((v * 255 + span / 2) / span);
            if (inverted)
                grey = 255 - grey;
            out[x] = qRgb(grey, grey, grey);
        }
    });
}

// The bytes of coded picture data the file holds: the strips' or tiles'
// byte counts, together never more than the file.
qint64 CodedBytes(TIFF *tif, qint64 fileSize)
{
    const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    qint64 total = 0;
    for (uint32_t i = 0; i < count && total < fileSize; ++i) {
        int err = 0;
        const uint64_t n = TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err)
            break;
        total += qint64(std::min<uint64_t>(n, uint64_t(fileSize)));
    }
    return std::min(total, fileSize);
}

// True when the coded data can hold the picture the header claims. libtiff's
// fax and JPEG decoders forgive missing data (the rest of the picture comes
// out white or grey), so without this a file of a few bytes could make a
// picture of hundreds of megapixels.
bool DataPlausible(TIFF *tif, uint32_t width, uint32_t height, qint64 fileSize, qint64 *coded)
{
    uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    *coded = CodedBytes(tif, fileSize);
    const qint64 pixels = qint64(width) * height;
    // The bytes of one pixel as stored (at least one bit). YCbCr may store
    // its two colour samples once for a block of up to 4 x 4 pixels.
    double pixelBytes = std::max(1.0, double(bits) * std::max<uint16_t>(samples, 1)) / 8.0;
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric == PHOTOMETRIC_YCBCR && samples >= 3) {
        uint16_t h = 1, v = 1;
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v);
        const double block = std::clamp(int(h), 1, 4) * std::clamp(int(v), 1, 4);
        pixelBytes = pixelBytes / double(samples) * (double(samples) - 2.0 + 2.0 / block);
    }
    // At their best: fax codings take one bit a row (a row like the one
    // above), PackBits 2 bytes for 128, LZW a 12-bit code for about 4000
    // bytes, Deflate a byte for 1032, JPEG a bit for each 8 x 8 block of a
    // component. Other codings (LZMA, ZSTD, ...) get a generous bound.
    double bytesPerByte = 65536;
    switch (compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_CCITTRLEW:
        return DataCanHold(pixels, *coded, 8.0 * width);
    case COMPRESSION_NONE:
        bytesPerByte = 1;
        break;
    case COMPRESSION_PACKBITS:
        bytesPerByte = 64;
        break;
    case COMPRESSION_LZW:
        bytesPerByte = 4096;
        break;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        bytesPerByte = 1032;
        break;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return DataCanHold(pixels, *coded, 512.0);
    default:
        break;
    }
    return DataCanHold(pixels, *coded, bytesPerByte / pixelBytes);
}

// libtiff's 0xAABBGGRR pixels (alpha premultiplied) as QImage's.
void ToQImageOrder(uint32_t *pixels, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        pixels[i] = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
    }
}

// The picture through libtiff's RGBA interface (begun on the file; ended
// here), rows as stored, 32-bit. Meant to be shown at `reduced`
// (RowReductionSize), a picture in several strips, or in tiles, is reduced
// as it is read, a strip or a row of tiles at a time, so that it never lies
// whole in memory; one of a single strip is read whole (and reduced after,
// by the picture container).
QImage ReadRgba(TIFFRGBAImage &rgba, uint32_t width, uint32_t height, QSize reduced, const Messages &messages)
{
    struct End
    {
        TIFFRGBAImage &rgba;
        ~End() { TIFFRGBAImageEnd(&rgba); }
    } end{rgba};
    TIFF *tif = rgba.tif;
    uint32_t band = height;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    const bool reduces = reduced != QSize(int(width), int(height));
    if (!reduces || band == 0 || band >= height) {
        BeforeWholePicture(PictureBytes(width, height, 4));
        QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            Fail(QStringLiteral("Out of memory reading a TIFF picture."));
        // One uint32 a pixel, rows contiguous (a 32-bit QImage has no padding).
        auto *raster = reinterpret_cast<uint32_t *>(image.bits());
        if (!TIFFRGBAImageGet(&rgba, raster, width, height) || messages.failed)
            FailReading(messages);
        ToQImageOrder(raster, qint64(width) * height);
        return image; // reduced by the picture container, as other whole reads
    }
    TRowReducer reducer(int(width), int(height), reduced, rgba.alpha != 0, true);
    std::vector<uint32_t> rows;
    if (!reducer.Valid())
        Fail(QStringLiteral("Out of memory reading a TIFF picture."));
    rows.resize(size_t(width) * band);
    for (uint32_t top = 0; top < height; top += band) {
        const uint32_t n = std::min(band, height - top);
        rgba.row_offset = int(top);
        rgba.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba, rows.data(), width, n) || messages.failed)
            FailReading(messages);
        ToQImageOrder(rows.data(), qint64(width) * n);
        for (uint32_t r = 0; r < n; ++r) {
            std::memcpy(reducer.Row(), &rows[size_t(r) * width], size_t(width) * 4);
            reducer.Push();
        }
    }
    return reducer.Take();
}

} // namespace

void TTIFFGraphic::LoadFromFile(const TPictureFile &file, QSize shownWithin)
{
    Messages messages;
    Handle h;
    h.options = TIFFOpenOptionsAlloc();
    if (!h.options)
        Fail(QStringLiteral("Out of memory reading a TIFF picture."));
    TIFFOpenOptionsSetErrorHandlerExtR(h.options, OnError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(h.options, OnWarning, nullptr);
    // No single allocation of libtiff beyond what the largest allowed
    // picture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(h.options, tmsize_t(MaxDecodePixels) * 4);

    // "m": read, not map, so that a file shrinking under us cannot fault.
    Source source{file.Descriptor, file.Size};
    if (::lseek(file.Descriptor, 0, SEEK_SET) != 0)
        Fail(QStringLiteral("Invalid TIFF file."));
    h.tif = TIFFClientOpenExt(EncodeFileName(file.Name).constData(), "rm", &source, ReadProc, WriteProc, SeekProc,
                              CloseProc, SizeProc, MapProc, UnmapProc, h.options);
    if (!h.tif)
        Fail(QStringLiteral("Invalid TIFF file."));
    TIFF *tif = h.tif;

    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)
        || width == 0 || height == 0)
        Fail(QStringLiteral("Invalid TIFF file."));
    if (!SizeAllowed(width, height))
        Fail(TooLargeText(width, height));
    qint64 coded = 0;
    if (!DataPlausible(tif, width, height, file.Size, &coded))
        Fail(WithReason("Invalid TIFF file", TooLittleDataText(width, height, coded).toLatin1().constData()));

    // The colours' profile: CMYK pictures that have one are read here, as
    // inks, and go through it; the others are converted once decoded.
    const QByteArrayView icc = IccProfile(tif);
    TColourConversionPtr cmyk8, cmyk16, rgbaConversion;
    TColourLayout layout = TColourLayout::Rgb;
    if (!icc.isEmpty()) {
        cmyk8 = ConversionFromIcc(icc, TColourLayout::Cmyk8);
        cmyk16 = ConversionFromIcc(icc, TColourLayout::Cmyk16);
        if (RgbaLayout(tif, &layout))
            rgbaConversion = ConversionFromIcc(icc, layout);
    }
    bool held = false; // the picture's bytes told the gate
    const auto holdWhole = [&] {
        if (!held)
            BeforeWholePicture(PictureBytes(width, height, 4));
        held = true;
    };
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (cmyk8 || photometric == PHOTOMETRIC_CIELAB)
        holdWhole();
    QImage own = cmyk8 ? ReadCmyk(tif, width, height, messages, cmyk8.get(), cmyk16.get()) : QImage();
    if (own.isNull()) {
        // Lab through the file's own Lab profile where it has one.
        TColourConversionPtr lab = icc.isEmpty() ? nullptr : ConversionFromIcc(icc, TColourLayout::LabDouble);
        if (!lab)
            lab = LabConversion(TColourLayout::LabDouble);
        if (lab)
            own = ReadLab(tif, width, height, messages, *lab);
    }

    char reason[1024] = {};
    TIFFRGBAImage rgba;
    if (!own.isNull() || !TIFFRGBAImageOK(tif, reason) || !TIFFRGBAImageBegin(&rgba, tif, 1, reason)) {
        // libtiff's RGBA interface takes CMYK at 8 bits only, and grey at 1,
        // 2, 4, 8 and 16 bits; 16-bit CMYK and grey of other depths are
        // read here.
        holdWhole();
        if (own.isNull())
            own = ReadCmyk(tif, width, height, messages, nullptr, cmyk16.get());
        if (own.isNull()) {
            own = ReadDeepGrey(tif, width, height, messages);
            ConvertPixels(layout == TColourLayout::GreyInRgb ? rgbaConversion.get() : nullptr, own);
        }
        if (own.isNull())
            Fail(WithReason("Unsupported TIFF file", reason));
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
        SetImage(FinishPixels(Upright(std::move(own), orientation)));
        return;
    }
    // Asking for the file's own orientation gives the rows as stored; the
    // picture is turned upright below (libtiff itself only flips).
    const int orientation = rgba.orientation;
    rgba.req_orientation = rgba.orientation;
    const QSize stored{int(width), int(height)};
    const QSize reduced = RowReductionSize(
        stored, OrientationSwapsSides(orientation) ? shownWithin.transposed() : shownWithin);
    QImage image = ReadRgba(rgba, width, height, reduced, messages);
    QImage pixels = FinishPixels(Upright(std::move(image), orientation));
    ConvertPixels(rgbaConversion.get(), pixels);
    const QSize full = UprightSize(stored, orientation);
    SetImage(std::move(pixels), full.width(), full.height());
}
