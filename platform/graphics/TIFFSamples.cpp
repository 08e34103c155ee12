/*
 * Turns CMYK, CIE L*a*b* and grey TIFF pictures into 32-bit RGB images from their raw samples. The
 * three readers first look at the file's tags and give a null image for a layout they do not take,
 * while a failure during reading throws. They pass ReadRows a function that makes pixels from one
 * raw row, and ReadRows hides whether that row came from strips or from tiles. The caller's
 * Messages is the shared state: its failed flag is looked at after each libtiff read, and its
 * first text becomes part of the exception.
 */
#include "platform/graphics/TIFFSamples.h"

#include "platform/system/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace GraphicsDetail;

namespace TiffDetail {

[[noreturn]] void Fail(const QString &text)
{
    throw EInvalidGraphic(text);
}

QString WithReason(const char *prefix, const char *reason)
{
    QString text = QString::fromLatin1(reason).trimmed();
    // The format below adds its own full stop, so "Read error.." becomes "Invalid TIFF file: Read
    // error.".
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // The two-argument arg() fills both places in one pass, so a "%1" inside libtiff's words stays
    // as it is.
    return QStringLiteral("%1: %2.").arg(QLatin1String(prefix), text);
}

[[noreturn]] void FailReading(const Messages &messages)
{
    Fail(messages.first[0] ? WithReason("Invalid TIFF file", messages.first) : QStringLiteral("Invalid TIFF file."));
}

namespace {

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
    // Strips need no copy of the picture: one row buffer is filled and converted height times.
    if (!TIFFIsTiled(tif)) {
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        // A row shorter than the caller's arithmetic expects would make toPixels read past the
        // buffer, so the picture is declined.
        if (lineSize < lineBytes)
            return QImage();
        // The 4 spare bytes let ReadDeepGrey load a 5-byte window that starts at the last byte of
        // a row.
        std::vector<uint8_t> line(size_t(lineSize) + 4);
        QImage image(int(width), int(height), QImage::Format_RGB32);
        if (image.isNull())
            Fail(QStringLiteral("Out of memory reading a TIFF picture."));
        for (uint32_t y = 0; y < height; ++y) {
            // libtiff can report an error through its handler and still return success, so both
            // signs count as failure.
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0 || messages.failed)
                FailReading(messages);
            toPixels(line.data(), reinterpret_cast<QRgb *>(image.scanLine(int(y))));
        }
        return image;
    }
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    // Bytes in one row of a tile; 64-bit, as the product of two values from the file may not fit
    // in 32 bits.
    const qint64 tileRow = qint64(tileWidth) * qint64(pixelBytes);
    // These checks come before the buffers are made. The tile must hold at least tileRow bytes for
    // each of its rows, or the memcpy below would run past it, and both the tile and the band,
    // counted with one extra tile of width, must stay within MaxTileBand.
    if (pixelBytes == 0 || tileWidth == 0 || tileHeight == 0 || qint64(width) * qint64(pixelBytes) < lineBytes
        || TIFFTileSize64(tif) < uint64_t(tileRow) * tileHeight || TIFFTileSize64(tif) > uint64_t(MaxTileBand)
        || qint64(tileHeight) * qint64(width + tileWidth) * qint64(pixelBytes) > MaxTileBand)
        return QImage();
    std::vector<uint8_t> tile(size_t(TIFFTileSize64(tif)));
    const size_t bandLine = size_t(width) * pixelBytes;
    // One tile row of the picture, trimmed to its width, so that toPixels sees whole lines just as
    // it does with strips.
    std::vector<uint8_t> band(bandLine * tileHeight + 4);
    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        Fail(QStringLiteral("Out of memory reading a TIFF picture."));
    for (uint32_t top = 0; top < height; top += tileHeight) {
        // The last band may be lower than a tile: with a height of 600 and tiles of 256 the bands
        // have 256, 256 and 88 rows.
        const uint32_t rows = std::min(tileHeight, height - top);
        for (uint32_t left = 0; left < width; left += tileWidth) {
            if (TIFFReadTile(tif, tile.data(), left, top, 0, 0) < 0 || messages.failed)
                FailReading(messages);
            // Tiles at the right edge are stored full size with padding. For a width of 500 and
            // tiles of 256, the second tile gives 244 pixels and the rest is dropped.
            const size_t bytes = size_t(std::min(tileWidth, width - left)) * pixelBytes;
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(&band[r * bandLine + left * pixelBytes], &tile[r * size_t(tileRow)], bytes);
        }
        for (uint32_t r = 0; r < rows; ++r)
            toPixels(&band[r * bandLine], reinterpret_cast<QRgb *>(image.scanLine(int(top + r))));
    }
    return image;
}

} // namespace


QImage ReadCmyk(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages,
                const TColourConversion *cmyk8, const TColourConversion *cmyk16)
{
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, inkset = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
    // The conversion must fit the sample depth, as ConvertRow is handed the inks in the file's own
    // 8- or 16-bit form. It is null for other depths, which the next check then refuses.
    const TColourConversion *conversion = bits == 8 ? cmyk8 : bits == 16 ? cmyk16 : nullptr;
    if (photometric != PHOTOMETRIC_SEPARATED || (bits != 16 && !conversion) || samples < 4 || samples > 5
        || planar != PLANARCONFIG_CONTIG || inkset != INKSET_CMYK)
        return QImage();
    const size_t sampleBytes = bits / 8;
    // Scratch for one row of packed inks, reused for each row and left empty when the plain
    // formula is used.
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
            // The plain formula keeps the high byte of each ink. For C = 0x8000 and K = 0, k is
            // 255 and red is (255 - 128) * 255 / 255 = 127; full K gives k = 0 and so black
            // whatever the other inks are.
            const int k = 255 - (p[3] >> 8);
            out[x] = qRgb((255 - (p[0] >> 8)) * k / 255, (255 - (p[1] >> 8)) * k / 255, (255 - (p[2] >> 8)) * k / 255);
        }
    });
}

QImage ReadLab(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages,
               const TColourConversion &conversion)
{
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // With a single sample a pixel, the planar setting makes no difference to the layout, so it is
    // checked from two samples on.
    if (photometric != PHOTOMETRIC_CIELAB || (bits != 8 && bits != 16) || samples < 1 || samples > 8
        || (samples > 1 && planar != PLANARCONFIG_CONTIG))
        return QImage();
    const size_t sampleBytes = bits / 8, pixelBytes = samples * sampleBytes;
    // One row of L*, a*, b* triples as doubles, the form in which both depths go to ConvertRow.
    std::vector<double> lab(size_t(width) * 3);
    return ReadRows(tif, width, height, messages, tmsize_t(width) * tmsize_t(pixelBytes), pixelBytes,
                    [&](const uint8_t *bytes, QRgb *out) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t *p = bytes + size_t(x) * pixelBytes;
            double *v = &lab[size_t(x) * 3];
            if (bits == 8) {
                v[0] = p[0] * 100.0 / 255.0;
                // The cast makes the byte signed: 0xF6 is -10, not 246. With fewer than three
                // samples a* and b* are 0, which is neutral grey.
                v[1] = samples >= 3 ? double(int8_t(p[1])) : 0.0;
                v[2] = samples >= 3 ? double(int8_t(p[2])) : 0.0;
            } else {
                uint16_t l;
                int16_t a = 0, b = 0;
                // Copied with memcpy because a row of bytes promises no alignment for 16-bit
                // reads.
                std::memcpy(&l, p, 2);
                if (samples >= 3) {
                    std::memcpy(&a, p + 2, 2);
                    std::memcpy(&b, p + 4, 2);
                }
                v[0] = l * 100.0 / 65535.0;
                // At 16 bits the stored step is 1/256, so -2560 gives -10, the same colour as 0xF6
                // at 8 bits.
                v[1] = a / 256.0;
                v[2] = b / 256.0;
            }
        }
        ConvertRow(conversion, lab.data(), out, int(width));
    });
}


QImage ReadDeepGrey(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages)
{
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    // A signed sample needs a sign bit and at least one more, hence two bits or more. Tiles are
    // refused here, since packed samples may not fill whole bytes.
    if ((photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) || bits < 1 || bits > 32
        || samples < 1 || (samples > 1 && planar != PLANARCONFIG_CONTIG)
        || (format != SAMPLEFORMAT_UINT && (format != SAMPLEFORMAT_INT || bits < 2)) || TIFFIsTiled(tif))
        return QImage();
    const bool isSigned = format == SAMPLEFORMAT_INT;
    // Shifted in 64 bits, as a shift by 32 would overflow a 32-bit type. For 12 bits this is 4095.
    const uint64_t top = (uint64_t(1) << bits) - 1;
    // Rounded up to whole bytes: three 12-bit pixels are 36 bits and take 5 bytes.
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
            // The sample is moved to the bottom of the 40-bit window and masked. For 12 bits and
            // index 1, bit is 12, so the window starts at byte 1 and shifts by 40 - 4 - 12 = 24;
            // the bytes 12 34 56 (hex) give 0x3456, masked to 0x456.
            v = (window >> (40 - bit % 8 - bits)) & top;
        }
        // Two's complement by hand for any depth: the 12-bit value 4094 has its top bit set and
        // becomes 4094 - 4096 = -2.
        if (isSigned && (v >> (bits - 1)) != 0)
            return int64_t(v) - (int64_t(1) << bits);
        return int64_t(v);
    };
    int64_t black = 0, white = int64_t(top);
    if (isSigned) {
        double low = 0, high = 0;
        // The limits of 4.0e9 span the 32-bit samples and keep the casts to int64_t within range;
        // a NaN fails the comparisons and leads to the scan below.
        if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &low) && TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &high)
            && high > low && low > -4.0e9 && high < 4.0e9) {
            black = int64_t(std::ceil(low));
            white = int64_t(std::floor(high));
        } else {
            // The samples' range, read once before the pixels are made.
            if (TIFFScanlineSize(tif) < lineBytes)
                return QImage();
            std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)) + 4);
            // Both ends start at 0, so a picture with samples from 50 to 900 is scaled from 0 to
            // 900, and one from -20 to 900 from -20.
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
    // At least 1, so that a picture of one value does not divide by zero.
    const uint64_t span = uint64_t(std::max<int64_t>(white - black, 1));
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    return ReadRows(tif, width, height, messages, lineBytes, 0, [&](const uint8_t *line, QRgb *out) {
        for (uint32_t x = 0; x < width; ++x) {
            // Samples outside a range given by the file are held at its ends before the unsigned
            // arithmetic, where a negative difference would wrap.
            const uint64_t v = uint64_t(std::clamp(sample(line, x), black, black + int64_t(span)) - black);
            // Half the span is added to round: 2048 of 4095 gives (522240 + 2047) / 4095 = 128,
            // where plain division would give 127.
            int grey = int((v * 255 + span / 2) / span);
            if (inverted)
                grey = 255 - grey;
            out[x] = qRgb(grey, grey, grey);
        }
    });
}

} // namespace TiffDetail
