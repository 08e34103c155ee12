// BMP files, through Qt's own reader.
//
// Thread safety: every load uses its own QImageReader, which is reentrant.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/DecodeSupport.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>

#include <unistd.h>

using namespace GraphicsDetail;

namespace {

quint32 Le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 Le16(const uchar *p)
{
    return quint16(p[0] | p[1] << 8);
}

// True when the file holds the pixel data its header claims. Qt's reader
// keeps a picture whose rows are cut short, so that a header of a few bytes
// claiming millions of rows would be read as a whole picture.
bool DataPlausible(const TPictureFile &file, QSize size)
{
    uchar p[34];
    const qint64 headSize = ReadAt(file, 0, p, sizeof p);
    if (headSize < 26)
        return false;
    const qint64 dataOffset = Le32(p + 10);
    const quint32 infoSize = Le32(p + 14);
    // As Qt's reader takes them: the Windows (and OS/2 2.x) headers by
    // their sizes, anything else as the OS/2 1.x header of 16-bit sides.
    int bits = 0;
    quint32 compression = 0; // BI_RGB
    if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        if (headSize < 34)
            return false;
        bits = Le16(p + 28);
        compression = Le32(p + 30);
    } else {
        bits = Le16(p + 24);
    }
    const qint64 data = file.Size - dataOffset;
    const qint64 pixels = qint64(size.width()) * size.height();
    switch (compression) {
    case 1: // BI_RLE8
    case 2: // BI_RLE4
        // A run gives at most 255 pixels for 2 bytes, a jump 255 x 255
        // pixels for 4.
        return DataCanHold(pixels, data, 16384.0);
    default: { // BI_RGB, BI_BITFIELDS: rows as they stand
        const qint64 rowBytes = (qint64(size.width()) * std::clamp(bits, 1, 32) + 31) / 32 * 4;
        return DataCanHold(pixels, data, double(size.width()) / double(rowBytes));
    }
    }
}

} // namespace

void TBitmap::LoadFromFile(const TPictureFile &file, QSize)
{
    const QString invalid = QStringLiteral("Image bitmap incorrecte");
    // Qt's reader on the descriptor, from its start; the descriptor stays
    // open when the QFile goes.
    QFile device;
    if (::lseek(file.Descriptor, 0, SEEK_SET) != 0
        || !device.open(file.Descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EInvalidGraphic(invalid);
    QImageReader reader(&device, "bmp");
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        throw EInvalidGraphic(invalid);
    // The header is read first: a size beyond the limit is refused before
    // the pixels are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw EInvalidGraphic(invalid);
    if (!SizeAllowed(size.width(), size.height()))
        throw EInvalidGraphic(TooLargeTextFr(size.width(), size.height()));
    if (!DataPlausible(file, size))
        throw EInvalidGraphic(invalid);
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(invalid);
    SetImage(FinishPixels(std::move(image)));
}
