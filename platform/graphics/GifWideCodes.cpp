// The frame is given to Qt's reader as a GIF of its own: a logical screen of
// the frame's size and a grey palette whose entry i is i, so that each pixel
// it gives is its index. Qt fills the screen before the frame is drawn,
// keeps a frame whose codes end early, and copies the rows of an interlaced
// frame's early passes into the rows not read yet (unless the frame has a
// transparent colour). So the frame is read twice, the second time with the
// palette turned over (entry i is 255 - i), each time with a transparent
// colour (0, then 1) that is also the background: a pixel the codes gave
// tells the same index in both readings; one they did not give is
// transparent in both, which tells 0 and then 1.
#include "platform/graphics/GifWideCodes.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace GifWideCodes {

namespace {

QByteArray OwnGif(const QByteArray &codes, int width, int height, bool interlaced, bool turned)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int v) {
        gif.append(char(v & 0xff));
        gif.append(char((v >> 8) & 0xff));
    };
    word(width);
    word(height);
    gif.append(char(0xf7)); // a global palette of 256 entries
    const char transparent = char(turned ? 1 : 0);
    gif.append(transparent); // the background's index
    gif.append('\0');
    for (int i = 0; i < 256; ++i) {
        const char v = char(turned ? 255 - i : i);
        gif.append(v).append(v).append(v);
    }
    gif.append("\x21\xf9\x04\x01\x00\x00", 6).append(transparent).append('\0');
    gif.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    gif.append(char(interlaced ? 0x40 : 0));
    gif.append(codes);
    gif.append(';');
    return gif;
}

QImage Read(const QByteArray &gif)
{
    QByteArray bytes = gif;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, "gif");
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

bool Wide(int codeSize)
{
    return codeSize >= 9 && codeSize <= 11;
}

// f(pixel, its place in the frame) for each pixel of a reading, while f
// gives true; false when it stopped.
template <class F>
bool EachPixel(const QImage &reading, F f)
{
    for (int y = 0; y < reading.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(reading.constScanLine(y));
        for (int x = 0; x < reading.width(); ++x)
            if (!f(p[x], size_t(y) * size_t(reading.width()) + size_t(x)))
                return false;
    }
    return true;
}

bool ReadIndices(const QByteArray &codes, int width, int height, bool interlaced, std::vector<uint8_t> *indices)
{
    if (codes.isEmpty() || !Wide(uchar(codes[0])) || width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> out(size_t(width) * size_t(height)); // one reading at a time in memory
    {
        const QImage straight = Read(OwnGif(codes, width, height, interlaced, false));
        if (straight.size() != QSize(width, height))
            return false;
        // Transparent here: colour 0.
        EachPixel(straight, [&](QRgb p, size_t i) {
            out[i] = qAlpha(p) == 255 ? uint8_t(qRed(p)) : 0;
            return true;
        });
    }
    const QImage turned = Read(OwnGif(codes, width, height, interlaced, true));
    // Transparent here: colour 1. A pixel the codes did not give is
    // transparent in both readings: 0, then 1.
    if (turned.size() != QSize(width, height) || !EachPixel(turned, [&](QRgb p, size_t i) {
            return (qAlpha(p) == 255 ? 255 - qRed(p) : 1) == out[i];
        }))
        return false;
    *indices = std::move(out);
    return true;
}

bool Prepare()
{
    // A 1 x 1 frame: clear code, pixel 0, end code, at 12 bits each.
    const QByteArray codes("\x0b\x05\x00\x08\x00\x01\x08\x00", 8);
    std::vector<uint8_t> indices;
    return ReadIndices(codes, 1, 1, false, &indices) && indices == std::vector<uint8_t>{0};
}

} // namespace GifWideCodes
