// BMP files, through Qt's own reader, with two checks and one fix-up of
// ours (Qt's reader has none of them):
//
// - The pixel data must be all there. Qt keeps a picture whose rows are cut
//   short (the missing rows come out as garbage or black), and a header of a
//   few bytes claiming millions of rows would be read as a whole picture.
// - The header is read as Qt reads it (the Windows and OS/2 2.x headers by
//   their sizes, anything else as the OS/2 1.x header of 16-bit sides), so
//   that the checks judge the picture Qt decodes.
// - Qt widens 16-bit channels by shifting (5 bits: 0..248, 6 bits: 0..252):
//   each channel is scaled to the full 0..255 range here.
// - Qt drops the colour space of the version 4 and 5 headers: an embedded
//   ICC profile, or calibrated primaries and gamma, are read here from the
//   header and applied (BmpConversion).
//
// Thread safety: every load uses its own QImageReader, which is reentrant.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/WholePictureGate.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <bit>
#include <optional>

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

enum { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

struct Header
{
    qint64 dataOffset = 0;
    qint64 headersEnd = 0;        // the file header and the picture's header
    quint32 infoSize = 0;
    quint32 coloursUsed = 0;      // 0: 2^bits
    qint64 width = 0, height = 0; // height negative for rows stored from the top
    int bits = 0;
    quint32 compression = BI_RGB;
    quint32 masks[4] = {}; // red, green, blue, alpha, for 16-bit pictures
};

bool ReadHeader(const TPictureFile &file, Header *h)
{
    uchar p[70] = {};
    const qint64 got = ReadAt(file, 0, p, sizeof p);
    if (got < 26)
        return false;
    h->dataOffset = Le32(p + 10);
    const quint32 infoSize = Le32(p + 14);
    h->headersEnd = 14 + qint64(infoSize);
    h->infoSize = infoSize;
    if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        if (got < 50)
            return false;
        h->width = qint32(Le32(p + 18));
        h->height = qint32(Le32(p + 22));
        h->bits = Le16(p + 28);
        h->compression = Le32(p + 30);
        h->coloursUsed = Le32(p + 46);
    } else {
        h->width = Le16(p + 18);
        h->height = Le16(p + 20);
        h->bits = Le16(p + 24);
    }
    if (h->bits == 16) {
        if (h->compression == BI_BITFIELDS && got >= 66) {
            // Just after a 40-byte header, or inside the larger ones: the
            // same place in the file.
            for (int i = 0; i < 3; ++i)
                h->masks[i] = Le32(p + 54 + 4 * i);
            if (infoSize >= 108 && got >= 70)
                h->masks[3] = Le32(p + 66);
        } else if (h->compression == BI_RGB) {
            h->masks[0] = 0x7c00;
            h->masks[1] = 0x03e0;
            h->masks[2] = 0x001f;
        }
    }
    return true;
}

// The colour space of a version 4 or 5 header (infoSize 108 or 124): an
// embedded ICC profile (version 5, "MBED"), or calibrated RGB (its primaries
// as CIE XYZ in 2.30 fixed point, and gammas in 16.16); null for sRGB and
// the others (a linked profile's file is never opened).
TColourConversionPtr BmpConversion(const TPictureFile &file)
{
    constexpr quint32 Calibrated = 0, Embedded = 0x4D424544; // 'MBED'
    uchar h[124] = {};
    const qint64 got = ReadAt(file, 14, h, sizeof h);
    const quint32 infoSize = got >= 4 ? Le32(h) : 0;
    if ((infoSize != 108 && infoSize != 124) || got < qint64(infoSize))
        return nullptr;
    const quint32 type = Le32(h + 56);
    if (type == Embedded && infoSize == 124) {
        const qint64 at = 14 + qint64(Le32(h + 112)), size = Le32(h + 116);
        if (size <= 0 || size > (qint64(16) << 20) || at + size > file.Size)
            return nullptr;
        QByteArray icc(size, Qt::Uninitialized);
        if (ReadAt(file, at, icc.data(), size) != size)
            return nullptr;
        return ConversionFromIcc(icc, TColourLayout::Rgb);
    }
    if (type != Calibrated)
        return nullptr;
    double xyz[3][3], sum[3] = {};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) {
            xyz[c][i] = double(Le32(h + 60 + 12 * c + 4 * i)) / double(1 << 30);
            sum[i] += xyz[c][i];
        }
    const double gamma[3] = {Le32(h + 96) / 65536.0, Le32(h + 100) / 65536.0, Le32(h + 104) / 65536.0};
    // One curve for all three channels: headers that give three different
    // gammas are not honoured.
    if (gamma[0] != gamma[1] || gamma[1] != gamma[2])
        return nullptr;
    const auto x = [](const double *v) { const double t = v[0] + v[1] + v[2]; return t > 0 ? v[0] / t : -1.0; };
    const auto y = [](const double *v) { const double t = v[0] + v[1] + v[2]; return t > 0 ? v[1] / t : -1.0; };
    const TPrimaries primaries{x(sum), y(sum), x(xyz[0]), y(xyz[0]), x(xyz[1]), y(xyz[1]), x(xyz[2]), y(xyz[2])};
    return ConversionFromPrimaries(primaries, gamma[0], TColourLayout::Rgb);
}

// Where Qt's reader stops reading the palette, which it reads in full just
// after the headers: entries of 3 bytes after the OS/2 1.x header, of 4
// after the others. The headers' end for pictures without one.
qint64 PaletteEnd(const Header &h)
{
    if (h.bits != 1 && h.bits != 4 && h.bits != 8)
        return h.headersEnd;
    const qint64 colours = h.coloursUsed ? std::min<qint64>(h.coloursUsed, 256) : qint64(1) << h.bits;
    return h.headersEnd + colours * (h.infoSize == 12 ? 3 : 4);
}

// The file as Qt's reader is given it when it would misread the file
// itself: `gap` bytes of zeros between the palette and the pixels (the
// pixels' offset moved past them), and `zeros` more after the end.
QByteArray ReadableCopy(const TPictureFile &file, const Header &h, qint64 gap, qint64 zeros)
{
    QByteArray copy(qsizetype(file.Size + gap + zeros), '\0');
    char *at = copy.data();
    if (ReadAt(file, 0, at, h.dataOffset) != h.dataOffset
        || ReadAt(file, h.dataOffset, at + h.dataOffset + gap, file.Size - h.dataOffset) != file.Size - h.dataOffset)
        return QByteArray();
    const quint32 offset = quint32(h.dataOffset + gap);
    for (int i = 0; i < 4; ++i)
        at[10 + i] = char(offset >> (8 * i));
    return copy;
}

// True when the run-length data reaches the end of the picture (its
// end-of-bitmap code, or the end of its last row) within the file.
bool RunLengthComplete(const TPictureFile &file, const Header &h)
{
    TFileReader in(file);
    if (!in.Seek(h.dataOffset))
        return false;
    const qint64 rows = std::abs(h.height);
    qint64 row = 0;
    uchar code[2];
    while (row < rows) {
        if (in.Read(code, 2) != 2)
            return false;
        if (code[0] != 0)
            continue; // a run: count, value
        switch (code[1]) {
        case 0: // end of line
            ++row;
            break;
        case 1: // end of bitmap
            return true;
        case 2: { // delta: right, up
            uchar delta[2];
            if (in.Read(delta, 2) != 2)
                return false;
            row += delta[1];
            break;
        }
        default: { // absolute: that many pixels, padded to 16 bits
            const qint64 bytes = h.compression == BI_RLE8 ? code[1] : (code[1] + 1) / 2;
            const qint64 next = in.Pos() + bytes + (bytes & 1);
            if (next > file.Size)
                return false;
            in.Seek(next);
            break;
        }
        }
    }
    return true;
}

// True when the file holds all the pixel data its header claims.
bool DataComplete(const TPictureFile &file, const Header &h)
{
    // Pixels said to start inside the headers (an offset of 0, say) are not
    // where Qt's reader takes them from (just after the palette), and the
    // checks below would count the headers as pixel data.
    if (h.dataOffset < h.headersEnd)
        return false;
    const qint64 data = file.Size - h.dataOffset;
    if (data <= 0)
        return false;
    const qint64 width = std::abs(h.width), height = std::abs(h.height);
    switch (h.compression) {
    case BI_RLE8:
    case BI_RLE4:
        // A run gives at most 255 pixels for 2 bytes, a jump 255 x 255
        // pixels for 4: a quick bound before the codes are walked.
        return DataCanHold(width * height, data, 16384.0) && RunLengthComplete(file, h);
    default: { // BI_RGB, BI_BITFIELDS: rows as they stand; the last row's padding may be left out
        const qint64 bits = std::clamp(h.bits, 1, 32);
        const qint64 rowBytes = (width * bits + 31) / 32 * 4;
        return data >= rowBytes * (height - 1) + (width * bits + 7) / 8;
    }
    }
}

// Qt gives a channel of n bits (mask m) as value * (256 >> n); the full
// range is value * 255 / (2^n - 1), rounded.
void ScaleChannels(QImage &image, const quint32 masks[4])
{
    uchar table[4][256];
    bool needed = false;
    for (int c = 0; c < 4; ++c) {
        const int n = std::popcount(masks[c]);
        for (int v = 0; v < 256; ++v)
            table[c][v] = uchar(v);
        if (n == 0 || n >= 8)
            continue;
        needed = true;
        const int step = 256 >> n, top = (1 << n) - 1;
        for (int v = 0; v < 256; ++v)
            table[c][v] = uchar((std::min(v / step, top) * 255 + top / 2) / top);
    }
    if (!needed)
        return;
    const bool alpha = masks[3] != 0;
    image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(table[0][qRed(p)], table[1][qGreen(p)], table[2][qBlue(p)],
                            alpha ? table[3][qAlpha(p)] : 255);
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
    // the pixels are allocated. Qt gives a picture stored from the top a
    // negative height.
    QSize size = reader.size();
    size.setHeight(std::abs(size.height()));
    if (!size.isValid() || size.isEmpty())
        throw EInvalidGraphic(invalid);
    if (!SizeAllowed(size.width(), size.height()))
        throw EInvalidGraphic(TooLargeTextFr(size.width(), size.height()));
    Header header;
    if (!ReadHeader(file, &header) || !DataComplete(file, header))
        throw EInvalidGraphic(invalid);
    BeforeWholePicture(PictureBytes(size.width(), size.height(), 8));
    QImage image;
    const bool runLengths = header.compression == BI_RLE8 || header.compression == BI_RLE4;
    if (runLengths) {
        // Qt's reader leaves the pixels that run-length codes skip (a delta,
        // an early end of line or of the picture) as it finds them in memory.
        // Given a picture of the right size and format it fills that one in
        // place: cleared first, skipped pixels are colour 0, as other readers
        // give them.
        image = QImage(size, QImage::Format_Indexed8);
        if (image.isNull())
            throw EInvalidGraphic(invalid);
        image.fill(0);
    }
    // Codes it reads past the end of the file give pixels of what it never
    // read: it reads the file followed by zeros instead, end-of-line codes,
    // one for each row and more, so that a pixel without a code is colour 0
    // there too.
    const qint64 zeros = runLengths ? 2 * qint64(size.height()) + 64 : 0;
    const qint64 gap = std::max<qint64>(0, PaletteEnd(header) - header.dataOffset);
    QByteArray copy;
    QBuffer buffer(&copy);
    std::optional<QImageReader> fromCopy;
    if (zeros > 0 || gap > 0) {
        copy = ReadableCopy(file, header, gap, zeros);
        if (copy.isEmpty() || !buffer.open(QIODevice::ReadOnly))
            throw EInvalidGraphic(invalid);
        fromCopy.emplace(&buffer, "bmp");
        fromCopy->setDecideFormatFromContent(false);
    }
    if (!(fromCopy ? *fromCopy : reader).read(&image) || image.isNull())
        throw EInvalidGraphic(invalid);
    if (header.bits == 16)
        ScaleChannels(image, header.masks);
    QImage pixels = FinishPixels(std::move(image));
    ConvertPixels(BmpConversion(file).get(), pixels);
    SetImage(std::move(pixels));
}
