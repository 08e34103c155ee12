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
#include "platform/graphics/TIFFSamples.h"
#include "platform/graphics/WholePictureGate.h"

#include "platform/system/FileName.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

using namespace GraphicsDetail;
using namespace TiffDetail;

namespace {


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
