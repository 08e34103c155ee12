// GIF files on giflib (version 5).
//
// Thread safety: giflib 5 keeps all of its state, errors included, in the
// GifFileType handle; each load opens its own handle on its own
// file, so loads in several threads do not meet.
#include "platform/graphics/GIFImage.h"

#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/WholePictureGate.h"

#include <gif_lib.h>

#include <algorithm>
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
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    fail();
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;

        // The first frame.
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            fail();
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
        if (transparentIndex >= 0 && transparentIndex < 256)
            palette[transparentIndex] = 0;

        QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            throw EGIFException(QStringLiteral("Out of memory reading a GIF picture"));
        if (width > frameWidth || height > frameHeight)
            image.fill(Qt::transparent); // the frame's own pixels are all written below

        std::vector<GifPixelType> line(static_cast<size_t>(frameWidth));
        auto readRow = [&](qint64 row) {
            if (DGifGetLine(gif, line.data(), int(frameWidth)) == GIF_ERROR)
                fail();
            QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(int(top + row))) + left;
            for (qint64 x = 0; x < frameWidth; ++x)
                out[x] = palette[line[size_t(x)]];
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
