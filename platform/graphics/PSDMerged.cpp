// The merged picture of a Photoshop file, read here (see PSDMerged.h).
#include "platform/graphics/PSDMerged.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/ExifFacts.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/WholePictureGate.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace GraphicsDetail {

namespace {

// More image resources or layer blocks than any file holds.
constexpr int MaxSteps = 4096;
// No ICC profile is larger.
constexpr qint64 MaxIccBytes = qint64(16) << 20;
// A larger EXIF block is skipped without an error, and the picture then keeps the layout's initial
// orientation.
constexpr qint64 MaxExifBytes = qint64(1) << 20;

enum { ResourceIcc = 1039, ResourceExif = 1058 };

// The text given goes into the middle of a sentence that ends with its own full stop, so it must
// be Latin-1 and carry no final stop.
[[noreturn]] void Fail(const char *why)
{
    throw EInvalidGraphic(QStringLiteral("Invalid PSD file: %1.").arg(QLatin1String(why)));
}

quint32 Be16(const uchar *p) { return quint32(p[0]) << 8 | p[1]; }
// Each byte is widened before its shift: a first byte of 128 or more shifted by 24 as an int would
// reach the sign bit.
quint32 Be32(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint64 Be64(const uchar *p) { return quint64(Be32(p)) << 32 | Be32(p + 4); }

// Reads n bytes at `at`, all of them, or fails.
void ReadAll(const TPictureFile &file, qint64 at, void *out, qint64 n)
{
    // The bound is taken from the size, not as at + n, which could overflow. An n larger than the
    // file makes the right side negative, so it fails too.
    if (at < 0 || n < 0 || at > file.Size - n || ReadAt(file, at, out, n) != n)
        Fail("unexpected end of file");
}

// A length of 4 bytes, or of 8 in a large document where it says so.
qint64 ReadLength(const TPictureFile &file, qint64 at, bool wide)
{
    uchar b[8];
    ReadAll(file, at, b, wide ? 8 : 4);
    const quint64 n = wide ? Be64(b) : Be32(b);
    // Compared while still unsigned: an 8-byte length with its top bit set would turn negative
    // once cast. Lengths capped by the file's size also keep the callers' sums of offsets far from
    // overflow.
    if (n > quint64(file.Size))
        Fail("unexpected end of file");
    return qint64(n);
}

// Walks the resources between at and end and fills in the layout's profile and orientation. Other
// resources are stepped over by their size, and when one of these two comes twice, the later one
// replaces the earlier.
void ReadResources(const TPictureFile &file, qint64 at, qint64 end, TPsdLayout &layout)
{
    uchar head[7];
    for (int step = 0; step < MaxSteps && at + 7 <= end; ++step) {
        ReadAll(file, at, head, 7);
        if (std::memcmp(head, "8BIM", 4) != 0)
            return; // not a resource: the rest is not read
        const int id = int(Be16(head + 4));
        // A Pascal name padded to an even length, then the size and the data
        // padded the same way.
        const qint64 nameBytes = (1 + qint64(head[6]) + 1) & ~qint64(1);
        // With an empty name nameBytes is 2, so the size is at 8 and the data at 12 from the
        // resource's start. A name of 3 characters takes 4 bytes with its length byte and needs no
        // padding.
        const qint64 size = ReadLength(file, at + 6 + nameBytes, false);
        const qint64 data = at + 6 + nameBytes + 4;
        if (data + size > end)
            Fail("unexpected end of file");
        if (id == ResourceIcc && size <= MaxIccBytes) {
            layout.Icc.resize(size);
            ReadAll(file, data, layout.Icc.data(), size);
        } else if (id == ResourceExif && size <= MaxExifBytes) {
            QByteArray exif(size, Qt::Uninitialized);
            ReadAll(file, data, exif.data(), size);
            layout.Orientation = ExifOrientation(reinterpret_cast<const uchar *>(exif.constData()), size_t(size));
        }
        // The step uses the padded size, 5 bytes of data taking 6. Even a resource without data
        // moves forward by its header, so the walk cannot stand still.
        at = data + ((size + 1) & ~qint64(1));
    }
}

// The layer count's sign, from the layer information, or where that is
// empty (16- and 32-bit files), from the Lr16 or Lr32 block that holds it.
bool MergedTransparency(const TPictureFile &file, qint64 at, qint64 end, bool wide)
{
    // A file without layers has an empty section, so end equals at and there is no length to read.
    // Its merged picture then counts as opaque.
    if (at + (wide ? 8 : 4) > end)
        return false;
    const qint64 layerInfo = ReadLength(file, at, wide);
    at += wide ? 8 : 4;
    uchar b[12];
    // The count is signed: 0xFFFE is -2, meaning two layers and a first extra channel that holds
    // the merged picture's transparency, where a plain 2 means two layers and no such channel.
    if (layerInfo >= 2) {
        ReadAll(file, at, b, 2);
        return qint16(Be16(b)) < 0;
    }
    at += layerInfo;
    if (at + 4 > end)
        return false;
    // This length has 4 bytes in large documents too, unlike the one before it.
    at += 4 + ReadLength(file, at, false); // the global layer mask
    for (int step = 0; step < MaxSteps && at + 12 <= end; ++step) {
        ReadAll(file, at, b, 12);
        if (std::memcmp(b, "8BIM", 4) != 0 && std::memcmp(b, "8B64", 4) != 0)
            return false;
        const bool layers = std::memcmp(b + 4, "Lr16", 4) == 0 || std::memcmp(b + 4, "Lr32", 4) == 0;
        // In a large document these blocks (and a few others) have a wide
        // length.
        const bool wideBlock = wide && (layers || std::memcmp(b + 4, "Layr", 4) == 0 || std::memcmp(b + 4, "LMsk", 4) == 0
                                        || std::memcmp(b + 4, "Mt16", 4) == 0 || std::memcmp(b + 4, "Mt32", 4) == 0
                                        || std::memcmp(b + 4, "Mtrn", 4) == 0 || std::memcmp(b + 4, "Alph", 4) == 0
                                        || std::memcmp(b + 4, "FMsk", 4) == 0 || std::memcmp(b + 4, "lnk2", 4) == 0
                                        || std::memcmp(b + 4, "FEid", 4) == 0 || std::memcmp(b + 4, "FXid", 4) == 0
                                        || std::memcmp(b + 4, "PxSD", 4) == 0);
        // The width must be right for each block: reading 4 bytes of an 8-byte length would take
        // its upper half, usually 0, and put the walk out of step with the blocks that follow.
        const qint64 size = ReadLength(file, at + 8, wideBlock);
        const qint64 data = at + 8 + (wideBlock ? 8 : 4);
        if (layers) {
            if (size < 2)
                return false;
            ReadAll(file, data, b, 2);
            return qint16(Be16(b)) < 0;
        }
        at = data + ((size + 1) & ~qint64(1));
    }
    return false;
}

// 0 marks a mode that is not decoded here; ReadByOurselves turns it into a refusal before it can
// serve as a number of planes.
int ColourChannels(int mode)
{
    return mode == PsdGreyMode ? 1 : mode == PsdRgbMode || mode == PsdLabMode ? 3 : 0;
}

} // namespace

// Each section is found only by adding up the lengths of those before it, so they are walked in
// file order: header, colour mode data, resources, layers, merged pixels. Any length that leads
// outside the file throws EInvalidGraphic.
TPsdLayout ReadPsdLayout(const TPictureFile &file)
{
    uchar h[26];
    if (file.Size < 26 || ReadAt(file, 0, h, 26) != 26 || std::memcmp(h, "8BPS", 4) != 0)
        Fail("improper image header");
    TPsdLayout layout;
    layout.Version = int(Be16(h + 4));
    layout.Channels = int(Be16(h + 12));
    const qint64 height = Be32(h + 14), width = Be32(h + 18);
    layout.Depth = int(Be16(h + 22));
    layout.Mode = int(Be16(h + 24));
    if ((layout.Version != 1 && layout.Version != 2) || layout.Channels < 1)
        Fail("improper image header");
    if (width == 0 || height == 0)
        Fail("empty picture");
    // Checked on the 64-bit values, before they are narrowed to int.
    if (!SizeAllowed(width, height))
        throw EInvalidGraphic(TooLargeText(width, height));
    layout.Width = int(width);
    layout.Height = int(height);
    const bool wide = layout.Version == 2;

    qint64 at = 26;
    at += 4 + ReadLength(file, at, false); // the colour mode data
    const qint64 resources = ReadLength(file, at, false);
    ReadResources(file, at + 4, at + 4 + resources, layout);
    at += 4 + resources;
    const qint64 layers = ReadLength(file, at, wide);
    at += wide ? 8 : 4;
    layout.Transparent = MergedTransparency(file, at, at + layers, wide);
    layout.DataAt = at + layers;
    // At least the two bytes of the compression code must remain, as ReadPsdMerged starts with
    // them.
    if (layout.DataAt > file.Size - 2)
        Fail("unexpected end of file");
    return layout;
}

// Also the precondition of ReadPsdMerged, which checks it again. Grey with transparency needs a
// second channel to hold the alpha; a file that declares it with one channel does not qualify by
// that.
bool ReadByOurselves(const TPsdLayout &layout)
{
    if (layout.Depth != 8 && layout.Depth != 16)
        return false;
    const int colours = ColourChannels(layout.Mode);
    if (colours == 0 || layout.Channels < colours)
        return false;
    return layout.Mode == PsdLabMode || (layout.Mode == PsdGreyMode && layout.Transparent && layout.Channels >= 2)
           || layout.Channels > MagickMaxPsdChannels;
}

// Takes back out the white that was blended into a half-transparent sample. With max and white
// 255, a stored 191 at alpha 128 gives 255 * (191 - 127) = 16320, and 16320 / 128 = 127.5 rounds
// to 128.
int Unmatted(int stored, int alpha, int white, int max)
{
    if (alpha <= 0)
        return 0;
    if (alpha >= max)
        return stored;
    // stored = value * alpha / max + white * (max - alpha) / max
    const qint64 num = qint64(stored) * max - qint64(white) * (max - alpha);
    // A sample darker than its share of white alone cannot come from a blend and would give a
    // negative value; the min below holds the other end at max.
    if (num <= 0)
        return 0;
    return int(std::min<qint64>(max, (2 * num + alpha) / (2 * qint64(alpha))));
}

// Expands one packed row and returns true only when it fills out exactly; input left over is
// ignored. The bytes 2, A, B, C, 254, D give A B C D D D: 2 + 1 bytes copied, then D repeated 257
// - 254 times.
bool UnpackBits(const uchar *in, qsizetype inSize, uchar *out, qsizetype outSize)
{
    qsizetype i = 0, o = 0;
    while (o < outSize && i < inSize) {
        const int code = in[i++];
        if (code < 128) { // code + 1 bytes as they are
            // Limited by both buffers, so a run that goes past either is cut. The full code + 1 is
            // still added to i, which ends the loop when the input was short.
            const qsizetype n = std::min<qsizetype>({code + 1, outSize - o, inSize - i});
            std::memcpy(out + o, in + i, size_t(n));
            o += n;
            i += code + 1;
        } else if (code > 128) { // the next byte 257 - code times
            if (i >= inSize)
                break;
            const qsizetype n = std::min<qsizetype>(257 - code, outSize - o);
            std::memset(out + o, in[i++], size_t(n));
            o += n;
        } // 128: no operation
    }
    return o == outSize;
}

QImage ReadPsdMerged(const TPictureFile &file, const TPsdLayout &layout)
{
    if (!ReadByOurselves(layout))
        Fail("unsupported colour mode");
    const int colours = ColourChannels(layout.Mode);
    // The alpha is the channel right after the colours; channels beyond it are never decoded.
    const bool alpha = layout.Transparent && layout.Channels > colours;
    const int planes = colours + (alpha ? 1 : 0);
    const int bytes = layout.Depth / 8;
    const qint64 width = layout.Width, height = layout.Height;
    const qint64 rowBytes = width * bytes;
    const bool wide = layout.Version == 2;

    uchar c[2];
    ReadAll(file, layout.DataAt, c, 2);
    const int compression = int(Be16(c));
    if (compression != 0 && compression != 1)
        Fail("unsupported compression");
    // The planes' rows follow one another, plane by plane. Packed, they are
    // preceded by the table of their lengths, which covers every channel of
    // the file; only those of the planes read are read (a copy of bytes of
    // the file, so no larger than it).
    const qint64 rows = planes * height;
    const int entry = wide ? 4 : 2;
    // For 5 channels of 100 rows in version 1 this is 5 * 100 * 2 = 1000 bytes. The pixels start
    // after the whole table, even when fewer planes are read.
    const qint64 table = compression == 1 ? qint64(layout.Channels) * height * entry : 0;
    const qint64 start = layout.DataAt + 2 + table;
    std::vector<uchar> counts;
    const auto rowSize = [&](qint64 r) -> qint64 {
        if (compression == 0)
            return rowBytes;
        const uchar *p = counts.data() + r * entry;
        return wide ? qint64(Be32(p)) : qint64(Be16(p));
    };
    if (start > file.Size)
        Fail("unexpected end of file");
    if (compression == 1) {
        // Allocated only after the whole table is known to lie within the file, so a false height
        // or channel count cannot ask for more memory than the file's size.
        counts.resize(size_t(rows * entry));
        ReadAll(file, layout.DataAt + 2, counts.data(), qint64(counts.size()));
    }
    qint64 coded = compression == 0 ? rows * rowBytes : 0;
    // The sum stops once it passes the file's size, which is enough for the check below to fail
    // and keeps it from growing further.
    for (qint64 r = 0; compression == 1 && r < rows && coded <= file.Size; ++r)
        coded += rowSize(r);
    if (start + coded > file.Size)
        Fail("unexpected end of file");
    // PackBits makes at most 64 bytes of each.
    if (compression == 1 && !DataCanHold(width * height * planes * bytes, coded, 64.0))
        throw EInvalidGraphic(TooLittleDataText(width, height, coded));

    // Per pixel, the planes at their stored depth plus 4 bytes of the final picture, since both
    // exist at once: 8-bit Lab with alpha counts 4 + 4 = 8.
    BeforeWholePicture(PictureBytes(width, height, planes * bytes + 4));
    std::vector<std::vector<uchar>> plane;
    try {
        plane.assign(size_t(planes), std::vector<uchar>(size_t(width * height * bytes)));
    } catch (const std::bad_alloc &) {
        Fail("out of memory");
    }
    {
        TFileReader reader(file);
        if (!reader.Seek(start))
            Fail("unexpected end of file");
        std::vector<uchar> row;
        for (qint64 r = 0; r < rows; ++r) {
            // At a height of 100, row 250 is row 50 of plane 2.
            uchar *out = plane[size_t(r / height)].data() + (r % height) * rowBytes;
            const qint64 n = rowSize(r);
            if (compression == 0) {
                if (reader.Read(out, n) != n)
                    Fail("unexpected end of file");
                continue;
            }
            row.resize(size_t(n));
            if (reader.Read(row.data(), n) != n)
                Fail("unexpected end of file");
            if (!UnpackBits(row.data(), qsizetype(n), out, qsizetype(rowBytes)))
                Fail("damaged pixel data");
        }
    }

    QImage pixels = NewDecodedPicture(int(width), int(height), QImage::Format_ARGB32);
    if (pixels.isNull())
        Fail("out of memory");
    const int max = bytes == 2 ? 65535 : 255;
    const auto sample = [&](int p, qint64 i) -> int {
        const uchar *s = plane[size_t(p)].data() + i * bytes;
        return bytes == 2 ? int(Be16(s)) : s[0];
    };
    // Rounds to the nearest 8-bit value: 65535 gives 255 and 32768 gives 128. The largest product
    // is under 17 million, well within an int.
    const auto to8 = [&](int v) { return bytes == 2 ? (v * 255 + 32767) / 65535 : v; };
    const TColourConversionPtr lab =
        layout.Mode == PsdLabMode ? LabConversion(bytes == 2 ? TColourLayout::Lab16 : TColourLayout::Lab8) : nullptr;
    if (layout.Mode == PsdLabMode && !lab)
        Fail("no conversion of its colours");
    std::vector<uchar> labRow(size_t(width * 3 * bytes));
    for (qint64 y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(pixels.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            const qint64 i = y * width + x;
            // Without alpha every pixel counts as fully opaque, so Unmatted returns the samples
            // unchanged.
            const int a = alpha ? sample(colours, i) : max;
            if (layout.Mode == PsdLabMode) {
                // L*'s white is its largest value, a*'s and b*'s their middle.
                const int white[3] = {max, bytes == 2 ? 0x8080 : 128, bytes == 2 ? 0x8080 : 128};
                // The three planes are interleaved into one row, as the conversion takes them.
                // 16-bit values, big-endian in the planes, are written in the machine's own order.
                for (int k = 0; k < 3; ++k) {
                    const int v = Unmatted(sample(k, i), a, white[k], max);
                    if (bytes == 2)
                        reinterpret_cast<quint16 *>(labRow.data())[x * 3 + k] = quint16(v);
                    else
                        labRow[size_t(x * 3 + k)] = uchar(v);
                }
            } else if (colours == 1) {
                const int v = to8(Unmatted(sample(0, i), a, max, max));
                row[x] = qRgba(v, v, v, to8(a));
            } else {
                row[x] = qRgba(to8(Unmatted(sample(0, i), a, max, max)), to8(Unmatted(sample(1, i), a, max, max)),
                               to8(Unmatted(sample(2, i), a, max, max)), to8(a));
            }
        }
        // Lab colours are converted a row at a time from their full depth. The conversion is given
        // no alpha, so the alpha is put into the top byte afterwards.
        if (lab) {
            ConvertRow(*lab, labRow.data(), row, int(width));
            if (alpha)
                for (qint64 x = 0; x < width; ++x)
                    row[x] = (row[x] & 0x00ffffffu) | quint32(to8(sample(colours, y * width + x))) << 24;
        }
    }
    // Frees the planes before the steps that work on the finished picture; the alpha samples above
    // were their last use.
    plane.clear();
    // The embedded profile is applied to the 8-bit pixels, after the white is taken out. Lab
    // pixels skip it, having gone through their own conversion; grey ones hold the same value in
    // red, green and blue, hence their own layout.
    if (!lab && !layout.Icc.isEmpty())
        ConvertPixels(ConversionFromIcc(layout.Icc, colours == 1 ? TColourLayout::GreyInRgb : TColourLayout::Rgb).get(),
                      pixels);
    // Turned upright last, because the loops above index pixels by the stored width and height,
    // which a quarter turn would swap.
    return FinishPixels(Upright(std::move(pixels), layout.Orientation));
}

} // namespace GraphicsDetail
