// Each format's headers walked with a few reads at known offsets; every
// length read from the file is checked against the file's size, and each
// walk stops after a bounded number of steps.
#include "platform/graphics/ColourTagged.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/DecoderModule.h"
#include "platform/graphics/DecoderTable.h"
#include "platform/graphics/Graphics.h"

#include "platform/system/FileName.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace GraphicsDetail;

namespace {

// More blocks, chunks or markers than any header has before its picture.
constexpr int MaxSteps = 4096;

quint32 Be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint16 Be16(const uchar *p)
{
    return quint16(p[0] << 8 | p[1]);
}

quint32 Le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

bool Read(const TPictureFile &f, qint64 at, void *out, qint64 n)
{
    return at >= 0 && at + n <= f.Size && ReadAt(f, at, out, n) == n;
}

// Whether an EXIF block names Adobe RGB; true when the decoders that read it
// cannot be loaded (the decoder may then apply it, for all that is known).
bool ExifAdobeRGB(const std::vector<uchar> &exif)
{
    const TDecoderTable *decoders = OwnDecoders();
    return !decoders || decoders->ReadExif(exif.data(), exif.size()).AdobeRGB;
}

// The markers before the scan: an ICC profile, or EXIF's Adobe RGB.
bool JpegTagged(const TPictureFile &f)
{
    qint64 at = 2;
    uchar head[4];
    for (int step = 0; step < MaxSteps && Read(f, at, head, 4); ++step) {
        if (head[0] != 0xFF)
            return false;
        const int marker = head[1];
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false;
        const qint64 length = Be16(head + 2);
        if (length < 2)
            return false;
        if (marker == 0xE2 && length >= 2 + 12) {
            char name[12];
            if (Read(f, at + 4, name, 12) && std::memcmp(name, "ICC_PROFILE\0", 12) == 0)
                return true;
        } else if (marker == 0xE1 && length > 2 + 6) {
            std::vector<uchar> exif(size_t(length - 2));
            if (Read(f, at + 4, exif.data(), qint64(exif.size())) && std::memcmp(exif.data(), "Exif\0\0", 6) == 0
                && ExifAdobeRGB(exif))
                return true;
        }
        at += 2 + length;
    }
    return false;
}

// The chunks before the picture data, judged as the decoder judges them.
bool PngTagged(const TPictureFile &f)
{
    qint64 at = 8;
    uchar head[8];
    bool srgb = false, gama = false, chrm = false;
    quint32 gamma = 0;
    TPrimaries primaries = SRGBPrimaries;
    for (int step = 0; step < MaxSteps && Read(f, at, head, 8); ++step) {
        const qint64 length = Be32(head);
        const char *kind = reinterpret_cast<const char *>(head + 4);
        if (std::memcmp(kind, "IDAT", 4) == 0 || std::memcmp(kind, "IEND", 4) == 0)
            break;
        if (std::memcmp(kind, "iCCP", 4) == 0)
            return true;
        if (std::memcmp(kind, "sRGB", 4) == 0)
            srgb = true;
        uchar body[32];
        if (std::memcmp(kind, "gAMA", 4) == 0 && length == 4 && Read(f, at + 8, body, 4)) {
            gama = true;
            gamma = Be32(body);
        }
        if (std::memcmp(kind, "cHRM", 4) == 0 && length == 32 && Read(f, at + 8, body, 32)) {
            chrm = true;
            double v[8];
            for (int i = 0; i < 8; ++i)
                v[i] = Be32(body + 4 * i) / 1e5;
            primaries = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
        }
        at += 12 + length;
    }
    if (srgb || !gama || gamma == 0)
        return false;
    return !(std::abs(qint64(gamma) - 45455) <= 5 && (!chrm || SameAsSRGB(primaries)));
}

// The first directory's tags: the ICC profile's (34675), or a photometric
// interpretation (262) of CIE Lab, whose colours are converted too.
bool TiffTagged(const TPictureFile &f)
{
    uchar head[16];
    if (!Read(f, 0, head, 8))
        return false;
    const bool little = head[0] == 'I' && head[1] == 'I';
    if (!little && !(head[0] == 'M' && head[1] == 'M'))
        return false;
    const auto u16 = [little](const uchar *p) { return little ? quint16(p[0] | p[1] << 8) : Be16(p); };
    const auto u32 = [little](const uchar *p) { return little ? Le32(p) : Be32(p); };
    const auto u64 = [&](const uchar *p) {
        return little ? (quint64(u32(p + 4)) << 32 | u32(p)) : (quint64(u32(p)) << 32 | u32(p + 4));
    };
    const int version = u16(head + 2);
    const bool big = version == 43;
    if (version != 42 && !big)
        return false;
    qint64 ifd;
    qint64 count;
    if (big) {
        if (!Read(f, 0, head, 16))
            return false;
        ifd = qint64(u64(head + 8));
        uchar n[8];
        if (ifd < 0 || !Read(f, ifd, n, 8))
            return false;
        count = qint64(u64(n));
    } else {
        ifd = u32(head + 4);
        uchar n[2];
        if (!Read(f, ifd, n, 2))
            return false;
        count = u16(n);
    }
    const qint64 entryBytes = big ? 20 : 12;
    const qint64 first = ifd + (big ? 8 : 2);
    if (count <= 0 || count > MaxSteps || first + count * entryBytes > f.Size)
        return false;
    std::vector<uchar> entries(size_t(count * entryBytes));
    if (!Read(f, first, entries.data(), qint64(entries.size())))
        return false;
    for (qint64 i = 0; i < count; ++i) {
        const uchar *entry = &entries[size_t(i * entryBytes)];
        // A SHORT value is the first of the entry's value bytes.
        if (u16(entry) == 34675 || (u16(entry) == 262 && u16(entry + 2) == 3 && u16(entry + (big ? 12 : 8)) == 8))
            return true;
    }
    return false;
}

// The image resources: the ICC profile's (1039); or the colour mode, CIE
// L*a*b* (9).
bool PsdTagged(const TPictureFile &f)
{
    uchar n[4];
    if (!Read(f, 0, n, 4) || std::memcmp(n, "8BPS", 4) != 0 || !Read(f, 24, n, 2))
        return false;
    if (Be16(n) == 9)
        return true;
    if (!Read(f, 26, n, 4))
        return false;
    qint64 at = 26 + 4 + qint64(Be32(n)); // past the colour mode data
    if (!Read(f, at, n, 4))
        return false;
    const qint64 end = at + 4 + qint64(Be32(n));
    at += 4;
    uchar head[7];
    for (int step = 0; step < MaxSteps && at + 7 <= end && Read(f, at, head, 7); ++step) {
        if (std::memcmp(head, "8BIM", 4) != 0)
            return false;
        if (Be16(head + 4) == 1039)
            return true;
        // A Pascal name padded to an even length, then the size and the data
        // padded the same way.
        const qint64 nameBytes = (1 + qint64(head[6]) + 1) & ~qint64(1);
        if (!Read(f, at + 6 + nameBytes, n, 4))
            return false;
        const qint64 size = Be32(n);
        at += 6 + nameBytes + 4 + ((size + 1) & ~qint64(1));
    }
    return false;
}

// A version 4 or 5 header that gives an embedded profile or calibrated RGB.
bool BmpTagged(const TPictureFile &f)
{
    uchar h[108];
    if (!Read(f, 14, h, 4))
        return false;
    const quint32 infoSize = Le32(h);
    if ((infoSize != 108 && infoSize != 124) || !Read(f, 14, h, 108))
        return false;
    const quint32 type = Le32(h + 56);
    if (type == 0x4D424544) // 'MBED'
        return infoSize == 124;
    // Calibrated RGB counts when it gives a gamma (many writers leave it all 0).
    return type == 0 && (Le32(h + 96) | Le32(h + 100) | Le32(h + 104)) != 0;
}

// The blocks before the first frame: an ICCRGBG1012 application extension.
bool GifTagged(const TPictureFile &f)
{
    uchar screen[13];
    if (!Read(f, 0, screen, 13) || std::memcmp(screen, "GIF", 3) != 0)
        return false;
    qint64 at = 13;
    if (screen[10] & 0x80)
        at += 3 * (qint64(2) << (screen[10] & 7));
    uchar b[14];
    for (int step = 0; step < MaxSteps && Read(f, at, b, 1); ++step) {
        if (b[0] != 0x21)
            return false; // a frame, the end, or no GIF
        if (!Read(f, at + 1, b, 1))
            return false;
        const int label = b[0];
        at += 2;
        bool first = true;
        // The sub-blocks, up to the empty one.
        for (int block = 0; block < (1 << 20) && Read(f, at, b, 1); ++block) {
            const int size = b[0];
            if (size == 0)
                break;
            if (first && label == 0xFF && size == 11 && Read(f, at + 1, b, 11)
                && std::memcmp(b, "ICCRGBG1012", 11) == 0)
                return true;
            first = false;
            at += 1 + size;
        }
        ++at;
    }
    return false;
}

} // namespace

bool CarriesColourProfile(const QString &path)
{
    const QString ext = FileExtension(path).toLower();
    bool (*check)(const TPictureFile &) = nullptr;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        check = JpegTagged;
    else if (ext == QLatin1String("png"))
        check = PngTagged;
    else if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        check = TiffTagged;
    else if (ext == QLatin1String("psd"))
        check = PsdTagged;
    else if (ext == QLatin1String("bmp"))
        check = BmpTagged;
    else if (ext == QLatin1String("gif"))
        check = GifTagged;
    if (!check)
        return false;
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool tagged = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        TPictureFile file;
        file.Descriptor = fd;
        file.Size = qint64(info.st_size);
        file.Name = path;
        tagged = check(file);
    }
    ::close(fd);
    return tagged;
}
