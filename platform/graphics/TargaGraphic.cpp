// Targa files through MagickCore, with what ImageMagick 6 leaves out:
//
// - It gives the rows as stored and only names their origin (image
//   descriptor bits 4 and 5) in the picture's orientation, which
//   ReadWithMagick applies.
// - It reads the fourth byte of a 32-bit pixel as alpha even when the image
//   descriptor gives the picture no alpha bits; such a byte is padding
//   (often 0), and the picture is opaque.
// - It takes 16-bit grey pictures (8-bit grey with 8-bit alpha, image types
//   3 and 11) for 5-5-5 colour and makes garbage of them; those are read
//   here (TGA 2.0: grey byte, then alpha byte; run-length packets of a
//   count byte, high bit for a run, then one or count + 1 pixels).
#include "platform/graphics/TargaGraphic.h"

#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/MagickSupport.h"

#include <vector>

using namespace GraphicsDetail;

namespace {

struct Header
{
    int idLength = 0, colourMapType = 0, imageType = 0;
    int mapLength = 0, mapEntryBits = 0;
    int width = 0, height = 0, bits = 0, descriptor = 0;
};

bool ReadHeader(const TPictureFile &file, Header *h)
{
    uchar b[18];
    if (ReadAt(file, 0, b, 18) != 18)
        return false;
    h->idLength = b[0];
    h->colourMapType = b[1];
    h->imageType = b[2];
    h->mapLength = b[5] | b[6] << 8;
    h->mapEntryBits = b[7];
    h->width = b[12] | b[13] << 8;
    h->height = b[14] | b[15] << 8;
    h->bits = b[16];
    h->descriptor = b[17];
    return true;
}

[[noreturn]] void Fail(const char *why)
{
    throw EInvalidGraphic(QStringLiteral("Invalid Targa file: %1.").arg(QLatin1String(why)));
}

// A grey + alpha picture, two bytes a pixel, turned upright by its origin.
QImage ReadGreyAlpha(const TPictureFile &file, const Header &h)
{
    if (h.width <= 0 || h.height <= 0)
        Fail("empty picture");
    const bool rle = h.imageType == 11;
    const qint64 pixels = qint64(h.width) * h.height;
    // A run packet gives at most 128 pixels for 3 bytes.
    if (!DataCanHold(pixels, file.Size, rle ? 128.0 / 3.0 : 0.5))
        Fail("unable to read image data");
    qint64 at = 18 + h.idLength;
    if (h.colourMapType == 1)
        at += qint64(h.mapLength) * ((h.mapEntryBits + 7) / 8);

    TFileReader in(file);
    if (!in.Seek(at))
        Fail("unable to read image data");
    std::vector<uchar> data(size_t(pixels) * 2);
    if (!rle) {
        if (in.Read(data.data(), qint64(data.size())) != qint64(data.size()))
            Fail("unable to read image data");
    } else {
        size_t done = 0;
        while (done < data.size()) {
            uchar packet = 0, pixel[2];
            if (in.Read(&packet, 1) != 1)
                Fail("unable to read image data");
            const size_t count = std::min<size_t>((packet & 0x7f) + 1, (data.size() - done) / 2);
            if (packet & 0x80) {
                if (in.Read(pixel, 2) != 2)
                    Fail("unable to read image data");
                for (size_t i = 0; i < count; ++i, done += 2) {
                    data[done] = pixel[0];
                    data[done + 1] = pixel[1];
                }
            } else {
                if (in.Read(&data[done], qint64(count) * 2) != qint64(count) * 2)
                    Fail("unable to read image data");
                done += count * 2;
            }
        }
    }

    QImage image(h.width, h.height, QImage::Format_ARGB32);
    if (image.isNull())
        Fail("out of memory");
    const bool top = h.descriptor & 0x20, right = h.descriptor & 0x10;
    const uchar *p = data.data();
    for (int row = 0; row < h.height; ++row) {
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(top ? row : h.height - 1 - row));
        for (int col = 0; col < h.width; ++col, p += 2)
            out[right ? h.width - 1 - col : col] = qRgba(p[0], p[0], p[0], p[1]);
    }
    return FinishPixels(std::move(image));
}

} // namespace

void TTargaGraphic::LoadFromFile(const TPictureFile &file, QSize)
{
    Header h;
    const bool known = ReadHeader(file, &h);
    if (known && (h.imageType == 3 || h.imageType == 11) && h.bits == 16) {
        if (!SizeAllowed(h.width, h.height) && h.width > 0 && h.height > 0)
            throw EInvalidGraphic(TooLargeText(h.width, h.height));
        SetImage(ReadGreyAlpha(file, h));
        return;
    }
    MagickRequest request{"TGA", "Targa", true};
    request.opaque = known && h.bits == 32 && (h.descriptor & 0x0f) == 0;
    SetImage(ReadWithMagick(file, request));
}
