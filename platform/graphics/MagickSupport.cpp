// MagickCore (ImageMagick 6) for PCX, PSD, Targa and Photo CD.
//
// Safety: ImageMagick reads the open file through a stream of its own
// (ImageInfo->file) and never opens a path; the coder is always named in the
// file name given to it ("PCX:picture"), so a file's content never chooses
// another coder or an external delegate, and that name, only shown in
// ImageMagick's messages, is a fixed word rather than the file's path, so it
// can never be read as a pipe ("|...") or a list ("@..."). The header is read first (a
// "ping") and a picture beyond MaxDecodePixels is refused before its pixels
// are allocated; the process-wide resource limits (which the system's
// ImageMagick policy may lower further) are set once.
//
// Thread safety: MagickCoreGenesis runs once for the process under
// std::call_once, before any other MagickCore call (the decoder table's
// set-up, DecoderTable.h, which PrepareDecoders() lets the program run on its
// main thread); after it, MagickCore is
// thread-safe as long as each thread uses its own ImageInfo, ExceptionInfo
// and Image, which every load here makes for itself. Each load is
// single-threaded inside (thread resource 1): parallelism comes from the
// callers decoding several files at once.
#include "platform/graphics/MagickSupport.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/ExifFacts.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/WholePictureGate.h"

#include <magick/MagickCore.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <vector>

namespace GraphicsDetail {

namespace {

} // namespace

void StartMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // MagickCoreGenesis sets the C locale of the process; the program's
        // own (set up by Qt) is put back.
        const char *current = std::setlocale(LC_ALL, nullptr);
        const std::string saved = current ? current : "";
        MagickCoreGenesis("vortane", MagickFalse); // no signal handlers of its own
        if (!saved.empty())
            std::setlocale(LC_ALL, saved.c_str());
        // No side beyond what the four formats can hold (PCX and Targa
        // store sides in 16 bits); the area is checked by the ping below.
        SetMagickResourceLimit(WidthResource, 65535);
        SetMagickResourceLimit(HeightResource, 65535);
        // MagickCore keeps in memory the pictures of fewer pixels than the
        // area limit and moves the others to a pixel cache on disk: one at
        // the program's own limit stays in memory, and none ever goes to
        // disk (the helpers can open no file: a picture of exactly that
        // many pixels killed its helper, found by the sandbox's fuzz target).
        SetMagickResourceLimit(AreaResource, MagickSizeType(MaxDecodePixels) + 1);
        SetMagickResourceLimit(DiskResource, 0);
        SetMagickResourceLimit(ListLengthResource, 4096);
        SetMagickResourceLimit(ThreadResource, 1);
    });
}

namespace {

struct Session
{
    ImageInfo *info = nullptr;
    ExceptionInfo *exception = nullptr;
    Image *image = nullptr;
    std::FILE *stream = nullptr;

    Session()
    {
        info = AcquireImageInfo();
        exception = AcquireExceptionInfo();
    }
    ~Session()
    {
        if (image)
            DestroyImageList(image);
        if (exception)
            DestroyExceptionInfo(exception);
        if (info) {
            info->file = nullptr; // ours, closed below
            DestroyImageInfo(info);
        }
        if (stream)
            std::fclose(stream);
    }
};

QString Reason(const ExceptionInfo *exception)
{
    // The reason comes as "improper image header `/path' @ error/pcx.c/...":
    // the part before the file name is the message.
    QString text = exception->reason ? QString::fromUtf8(exception->reason) : QString();
    const qsizetype cut = text.indexOf(QLatin1String(" `"));
    if (cut >= 0)
        text.truncate(cut);
    text = text.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("unreadable picture");
    return text;
}

[[noreturn]] void Fail(const MagickRequest &request, const QString &why)
{
    throw EInvalidGraphic(QStringLiteral("Invalid %1 file: %2.").arg(QString::fromLatin1(request.kind), why));
}

// The conversion into sRGB of the coder's pixels by the ICC profile it found
// in the file (a Photoshop file's image resource 1039), for the colour space
// they are in; null when there is none or it does not fit.
TColourConversionPtr MagickConversion(const Image *image, TColourLayout layout)
{
    const StringInfo *icc = GetImageProfile(image, "icc");
    if (!icc)
        return nullptr;
    return ConversionFromIcc(QByteArrayView(reinterpret_cast<const char *>(GetStringInfoDatum(icc)),
                                            qsizetype(GetStringInfoLength(icc))),
                             layout);
}

// An opaque CMYK picture through its profile: the inks exported as they are
// (0 = no ink) and converted a row at a time. False when it cannot be read
// so (the caller then lets MagickCore make RGB of it).
bool ReadCmykThroughProfile(Image *image, const TColourConversion &conversion, QImage &pixels,
                            ExceptionInfo *exception)
{
    const size_t width = image->columns;
    std::vector<uchar> inks(width * 4);
    for (size_t y = 0; y < image->rows; ++y) {
        if (!ExportImagePixels(image, 0, ssize_t(y), width, 1, "CMYK", CharPixel, inks.data(), exception))
            return false;
        ConvertRow(conversion, inks.data(), reinterpret_cast<QRgb *>(pixels.scanLine(int(y))), int(width));
    }
    pixels.reinterpretAsFormat(QImage::Format_RGB32);
    return true;
}

// The coders give the rows as stored and say in `orientation' how they lie
// (a Targa's origin, for one); the values are EXIF's. Some keep the file's
// EXIF block as a profile without reading its orientation (Photoshop's image
// resources): it is read here.
int Orientation(const Image *image, const MagickRequest &request)
{
    int orientation = request.orientation ? request.orientation : int(image->orientation);
    if (orientation == UndefinedOrientation)
        if (const StringInfo *exif = GetImageProfile(image, "exif"))
            orientation = ExifOrientation(GetStringInfoDatum(exif), GetStringInfoLength(exif));
    return orientation;
}

} // namespace

QImage ReadWithMagick(const TPictureFile &file, const MagickRequest &request)
{
    StartMagick();

    Session s;
    if (!s.info || !s.exception)
        Fail(request, QStringLiteral("out of memory"));
    if (request.contents.isEmpty()) {
        s.stream = OpenStream(file);
        if (!s.stream)
            Fail(request, QStringLiteral("unreadable picture"));
        s.info->file = s.stream;
    } else {
        SetImageInfoBlob(s.info, request.contents.constData(), size_t(request.contents.size()));
    }
    const QByteArray name = QByteArray(request.coder) + ":picture";
    std::memcpy(s.info->filename, name.constData(), size_t(name.size()) + 1);
    if (request.firstSceneOnly || request.scene >= 0) {
        s.info->scene = size_t(std::max(0, request.scene));
        s.info->number_scenes = 1;
    }

    if (request.mostPixels > 0) {
        // MagickCore's pixels at 16 bits a channel, and the program's copy.
        BeforeWholePicture(request.mostPixels * (8 + 4));
    } else {
        // The header alone first.
        s.info->ping = MagickTrue;
        s.image = ReadImage(s.info, s.exception);
        if (!s.image || s.exception->severity >= ErrorException)
            Fail(request, Reason(s.exception));
        {
            const Image *first = GetFirstImageInList(s.image);
            if (!SizeAllowed(qint64(first->columns), qint64(first->rows))) {
                if (first->columns == 0 || first->rows == 0)
                    Fail(request, QStringLiteral("empty picture"));
                throw EInvalidGraphic(TooLargeText(qint64(first->columns), qint64(first->rows)));
            }
            BeforeWholePicture(PictureBytes(qint64(first->columns), qint64(first->rows), 8 + 4));
        }
        s.image = DestroyImageList(s.image);
        ClearMagickException(s.exception);
        if (s.stream && std::fseek(s.stream, 0, SEEK_SET) != 0)
            Fail(request, QStringLiteral("unreadable picture"));
    }

    // Then the pixels. When a coder gives up on a damaged file here (PCX and
    // PSD files whose header reads well), MagickCore 6.9.11's ReadImage
    // returns without destroying the copy of `info' it made for the read:
    // 16,800 bytes lost inside the library each time, which nothing of ours
    // can free (tests/fixtures/graphics/regressions/*-magick-read-info-leak.*,
    // scripts/lsan.supp). The decoder helpers are replaced before such leaks
    // add up.
    s.info->ping = MagickFalse;
    s.image = ReadImage(s.info, s.exception);
    if (!s.image || s.exception->severity >= ErrorException)
        Fail(request, Reason(s.exception));
    Image *image = GetFirstImageInList(s.image);
    const qint64 width = qint64(image->columns), height = qint64(image->rows);
    if (!SizeAllowed(width, height)) {
        if (width == 0 || height == 0)
            Fail(request, QStringLiteral("empty picture"));
        throw EInvalidGraphic(TooLargeText(width, height));
    }
    QImage pixels(int(width), int(height), QImage::Format_ARGB32);
    if (pixels.isNull())
        Fail(request, QStringLiteral("out of memory"));
    // The file's profile, for the pixels' colour space as the coder gives
    // them (grey is exported as three equal channels).
    TColourConversionPtr conversion;
    const bool grey = image->colorspace == GRAYColorspace || image->colorspace == LinearGRAYColorspace;
    if (!request.storedColours) {
        if (image->colorspace == CMYKColorspace && image->matte == MagickFalse) {
            if (TColourConversionPtr cmyk = MagickConversion(image, TColourLayout::Cmyk8)) {
                if (ReadCmykThroughProfile(image, *cmyk, pixels, s.exception))
                    return FinishPixels(Upright(std::move(pixels), Orientation(image, request)));
                ClearMagickException(s.exception);
            }
        } else if (grey || image->colorspace == sRGBColorspace || image->colorspace == RGBColorspace) {
            conversion = MagickConversion(image, grey ? TColourLayout::GreyInRgb : TColourLayout::Rgb);
        }
    }
    if (request.storedColours)
        image->colorspace = sRGBColorspace;
    else if (image->colorspace != sRGBColorspace && image->colorspace != RGBColorspace)
        TransformImageColorspace(image, sRGBColorspace);
    // QImage's 32-bit pixels are B, G, R, A bytes in memory on a
    // little-endian machine, A, R, G, B on a big-endian one. A picture
    // without alpha (matte) has no alpha values in MagickCore's pixels:
    // the coders leave them unset, so exporting them would hand out
    // uninitialised memory as transparency. It is exported with a pad byte,
    // made opaque below.
    const bool alpha = image->matte != MagickFalse && !request.opaque;
    const char *map = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? (alpha ? "BGRA" : "BGRP") : (alpha ? "ARGB" : "PRGB");
    // Rows of a 32-bit QImage have no padding, so one call fills them all.
    if (!ExportImagePixels(image, 0, 0, size_t(width), size_t(height), map, CharPixel, pixels.bits(), s.exception))
        Fail(request, Reason(s.exception));
    if (!alpha) {
        auto *p = reinterpret_cast<QRgb *>(pixels.bits());
        for (qint64 i = 0, n = width * height; i < n; ++i)
            p[i] |= 0xff000000u;
        pixels.reinterpretAsFormat(QImage::Format_RGB32);
    }
    ConvertPixels(conversion.get(), pixels);
    return FinishPixels(Upright(std::move(pixels), Orientation(image, request)));
}

} // namespace GraphicsDetail
