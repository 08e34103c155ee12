// GIF files on giflib (version 5).
//
// Thread safety: giflib 5 keeps all of its state, errors included, in the
// GifFileType handle; each load opens its own handle on its own
// file, so loads in several threads do not meet.
#include "platform/graphics/GIFImage.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/GifWideCodes.h"
#include "platform/graphics/WholePictureGate.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace GraphicsDetail;

namespace {

// Largest canvas (logical screen) a frame may be shown on when the canvas is
// larger than the frame.
constexpr qint64 MaxEmptyCanvas = qint64(1) << 24;

int ReadFromFile(GifFileType *gif, GifByteType *buffer, int length)
{
    auto *file = static_cast<TFileReader *>(gif->UserData);
    const qint64 n = file->Read(buffer, length);
    return n < 0 ? 0 : int(n);
}

QString ErrorText(int code)
{
    switch (code) {
    case D_GIF_ERR_NOT_GIF_FILE:
        return QStringLiteral("Invalid GIF signature");
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
        return QStringLiteral("Premature end of GIF data");
    case D_GIF_ERR_NOT_ENOUGH_MEM:
        return QStringLiteral("Out of memory reading a GIF picture");
    default: {
        const char *text = GifErrorString(code);
        return text ? QStringLiteral("Invalid GIF data: %1").arg(QString::fromLatin1(text))
                    : QStringLiteral("Invalid GIF data");
    }
    }
}

// Largest ICC profile taken from an ICCRGBG1012 application extension.
constexpr qsizetype MaxProfileBytes = qsizetype(16) << 20;

// The palette's colours into sRGB by the file's profile (a palette is a few
// colours: far cheaper than its pixels).
void ConvertPalette(const QByteArray &icc, QRgb palette[256])
{
    if (icc.isEmpty())
        return;
    TColourConversionPtr conversion = ConversionFromIcc(icc, TColourLayout::Rgb);
    if (!conversion)
        return;
    QImage colours(256, 1, QImage::Format_RGB32);
    std::memcpy(colours.scanLine(0), palette, 256 * sizeof(QRgb));
    ConvertPixels(conversion.get(), colours);
    std::memcpy(palette, colours.constScanLine(0), 256 * sizeof(QRgb));
}

// The LZW data of a frame whose code size giflib refused, the reader just
// past that code size's byte: the byte and the data sub-blocks up to their
// terminator, which must all be in the file.
QByteArray WideCodes(const TPictureFile &picture, qint64 after)
{
    qint64 at = after - 1;
    uchar size = 0;
    if (at < 0 || ReadAt(picture, at, &size, 1) != 1 || !GifWideCodes::Wide(size))
        return QByteArray();
    QByteArray codes(1, char(size));
    for (++at;;) {
        uchar count = 0;
        if (ReadAt(picture, at, &count, 1) != 1)
            throw EGIFException(ErrorText(D_GIF_ERR_EOF_TOO_SOON));
        codes.append(char(count));
        if (count == 0)
            return codes;
        const qsizetype end = codes.size();
        codes.resize(end + count);
        if (ReadAt(picture, at + 1, codes.data() + end, count) != count)
            throw EGIFException(ErrorText(D_GIF_ERR_EOF_TOO_SOON));
        at += 1 + count;
    }
}

struct GifCloser
{
    GifFileType *gif = nullptr;
    ~GifCloser()
    {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

} // namespace

void TGIFImage::LoadFromFile(const TPictureFile &picture, QSize)
{
    TFileReader file(picture);

    int error = 0;
    GifCloser handle;
    handle.gif = DGifOpen(&file, ReadFromFile, &error);
    GifFileType *gif = handle.gif;
    if (!gif)
        throw EGIFException(ErrorText(error));
    auto fail = [gif]() -> void { throw EGIFException(ErrorText(gif->Error)); };

    int transparentIndex = NO_TRANSPARENT_COLOR;
    QByteArray icc; // an ICC profile before the first frame
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            fail();
        if (record == TERMINATE_RECORD_TYPE)
            throw EGIFException(QStringLiteral("The GIF file holds no picture"));

        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                fail();
            if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparentIndex = control.TransparentColor;
            }
            // The profile's extension: the application's name, then the
            // profile in sub-blocks.
            const bool profile = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11
                                 && std::memcmp(block + 1, "ICCRGBG1012", 11) == 0;
            if (profile)
                icc.clear();
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    fail();
                if (profile && block && icc.size() + block[0] <= MaxProfileBytes)
                    icc.append(reinterpret_cast<const char *>(block + 1), block[0]);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;

        // The first frame. giflib takes LZW codes of at most 8 bits at
        // first: the frame's data is read here when they are wider.
        QByteArray wideCodes;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            if (gif->Error == D_GIF_ERR_READ_FAILED && file.Pos() < file.Size())
                wideCodes = WideCodes(picture, file.Pos());
            if (wideCodes.isEmpty())
                fail();
        }
        const GifImageDesc &frame = gif->Image;
        const qint64 left = std::max(0, frame.Left), top = std::max(0, frame.Top);
        const qint64 frameWidth = std::max(0, frame.Width), frameHeight = std::max(0, frame.Height);
        // The canvas is the logical screen, enlarged when the frame reaches
        // beyond it (as browsers do).
        const qint64 width = std::max<qint64>(gif->SWidth, left + frameWidth);
        const qint64 height = std::max<qint64>(gif->SHeight, top + frameHeight);
        if (!SizeAllowed(frameWidth, frameHeight) || !SizeAllowed(width, height)) {
            if (frameWidth <= 0 || frameHeight <= 0)
                throw EGIFException(QStringLiteral("Invalid GIF picture size"));
            throw EGIFException(TooLargeText(width, height));
        }

        // LZW at its best makes one 12-bit code of a string of at most 4096
        // pixels: a frame beyond what the rest of the file can hold is
        // damaged. Around a frame, the canvas only holds transparent pixels:
        // a canvas far larger than the frame is refused too, so that a few
        // bytes cannot claim a picture of hundreds of megapixels.
        const qint64 rest = file.Size() - file.Pos();
        if (!DataCanHold(frameWidth * frameHeight, rest, 4096.0 / 1.5))
            throw EGIFException(TooLittleDataText(frameWidth, frameHeight, rest));
        if (width * height > std::max(frameWidth * frameHeight, MaxEmptyCanvas))
            throw EGIFException(QStringLiteral("Invalid GIF picture size: a %1 x %2 frame on a %3 x %4 screen")
                                    .arg(frameWidth).arg(frameHeight).arg(width).arg(height));

        BeforeWholePicture(PictureBytes(width, height, 4) + PictureBytes(frameWidth, frameHeight, 1));
        const ColorMapObject *map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        QRgb palette[256];
        for (int i = 0; i < 256; ++i)
            palette[i] = qRgb(0, 0, 0);
        if (map && map->Colors)
            for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
                palette[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
        ConvertPalette(icc, palette);
        if (transparentIndex >= 0 && transparentIndex < 256)
            palette[transparentIndex] = 0;

        QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            throw EGIFException(QStringLiteral("Out of memory reading a GIF picture"));
        if (width > frameWidth || height > frameHeight)
            image.fill(Qt::transparent); // the frame's own pixels are all written below

        const auto putRow = [&](qint64 row, const GifPixelType *line) {
            QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(int(top + row))) + left;
            for (qint64 x = 0; x < frameWidth; ++x)
                out[x] = palette[line[x]];
        };
        if (!wideCodes.isEmpty()) {
            std::vector<uint8_t> indices;
            if (!GifWideCodes::ReadIndices(wideCodes, int(frameWidth), int(frameHeight), frame.Interlace, &indices))
                throw EGIFException(ErrorText(D_GIF_ERR_EOF_TOO_SOON));
            for (qint64 row = 0; row < frameHeight; ++row)
                putRow(row, &indices[size_t(row * frameWidth)]);
            SetImage(FinishPixels(std::move(image)));
            return;
        }
        std::vector<GifPixelType> line(static_cast<size_t>(frameWidth));
        auto readRow = [&](qint64 row) {
            if (DGifGetLine(gif, line.data(), int(frameWidth)) == GIF_ERROR)
                fail();
            putRow(row, line.data());
        };
        if (frame.Interlace) {
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (qint64 row = start[pass]; row < frameHeight; row += step[pass])
                    readRow(row);
        } else {
            for (qint64 row = 0; row < frameHeight; ++row)
                readRow(row);
        }
        SetImage(FinishPixels(std::move(image)));
        return;
    }
}
