// Colour conversions on lcms2.
//
// Thread safety: the conversions are kept in one table under a mutex, and
// each is built under it, so a profile met by several threads at once is
// read by lcms2 once. A built transform is only read afterwards: lcms2's
// cmsDoTransform keeps no state of its own in it (the one-pixel cache is
// turned off), so threads share it freely. lcms2 reads profiles from memory
// and allocates with malloc: it needs nothing of the system that a decoder
// helper's seccomp policy does not already allow.
#include "platform/graphics/ColourProfile.h"

#include "platform/system/ParallelParts.h"

#include <QHash>

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace GraphicsDetail {

class TColourConversion
{
public:
    TColourConversion(cmsHTRANSFORM transform, TColourLayout layout) : FTransform(transform), FLayout(layout) {}
    ~TColourConversion() { cmsDeleteTransform(FTransform); }
    TColourConversion(const TColourConversion &) = delete;
    TColourConversion &operator=(const TColourConversion &) = delete;

    cmsHTRANSFORM Transform() const { return FTransform; }
    TColourLayout Layout() const { return FLayout; }

private:
    cmsHTRANSFORM FTransform;
    TColourLayout FLayout;
};

namespace {

// Profiles met in one process are few (a camera's, an editor's ...); past
// this many the table starts again, the conversions in use staying alive
// with the pictures that hold them.
constexpr qsizetype MaxConversions = 64;

struct Table
{
    std::mutex mutex;
    QHash<QByteArray, TColourConversionPtr> conversions; // null: the profile is ignored
    int built = 0;
};

Table &Conversions()
{
    static Table table;
    return table;
}

// QImage's 32-bit pixels as lcms2 names them: B, G, R, A bytes in memory on
// a little-endian machine, A, R, G, B on a big-endian one.
cmsUInt32Number RgbFormat()
{
    return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
}

cmsUInt32Number InputFormat(TColourLayout layout)
{
    switch (layout) {
    case TColourLayout::Rgb:
        return RgbFormat();
    case TColourLayout::GreyInRgb:
        // The blue byte (little-endian) or the alpha byte's neighbour read as
        // grey, the other three skipped: all three colour bytes are equal.
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN
                   ? (COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3))
                   : (COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3) | SWAPFIRST_SH(1));
    case TColourLayout::Cmyk8:
        return TYPE_CMYK_8;
    case TColourLayout::Cmyk8Inverted:
        return TYPE_CMYK_8_REV;
    case TColourLayout::Cmyk16:
        return TYPE_CMYK_16;
    case TColourLayout::Lab8:
        return TYPE_Lab_8;
    case TColourLayout::Lab16:
        return TYPE_Lab_16;
    case TColourLayout::LabDouble:
        return TYPE_Lab_DBL;
    }
    return 0;
}

cmsColorSpaceSignature SpaceOf(TColourLayout layout)
{
    switch (layout) {
    case TColourLayout::Rgb:
        return cmsSigRgbData;
    case TColourLayout::GreyInRgb:
        return cmsSigGrayData;
    case TColourLayout::Lab8:
    case TColourLayout::Lab16:
    case TColourLayout::LabDouble:
        return cmsSigLabData;
    default:
        return cmsSigCmykData;
    }
}

// Builds the conversion from the profile (which it closes), into sRGB, or
// from sRGB into it when toProfile; null when the profile does not fit the
// layout or lcms2 cannot link it.
TColourConversionPtr Build(cmsHPROFILE profile, TColourLayout layout, bool toProfile = false)
{
    if (!profile)
        return nullptr;
    TColourConversionPtr made;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    // lcms2's own Lab profile is an abstract one.
    const bool lab = SpaceOf(layout) == cmsSigLabData;
    const bool usable = kind == cmsSigInputClass || kind == cmsSigDisplayClass || kind == cmsSigOutputClass
                        || kind == cmsSigColorSpaceClass || (lab && kind == cmsSigAbstractClass);
    if (usable && cmsGetColorSpace(profile) == SpaceOf(layout)) {
        cmsUInt32Number intent = cmsGetHeaderRenderingIntent(profile);
        if (intent > INTENT_ABSOLUTE_COLORIMETRIC)
            intent = INTENT_PERCEPTUAL;
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (toProfile && srgb) {
            cmsHTRANSFORM transform = cmsCreateTransform(srgb, RgbFormat(), profile, RgbFormat(), intent,
                                                         cmsFLAGS_NOCACHE);
            cmsCloseProfile(srgb);
            cmsCloseProfile(profile);
            return transform ? std::make_shared<const TColourConversion>(transform, layout) : nullptr;
        }
        // A CMYK profile's conversion is not sampled into one table (lcms2's
        // optimisation): in the dark corner of the ink space, where the
        // profile's tables are steep, the sampled one was up to CIEDE2000 8
        // away from the exact conversion, even at its finest grid. Exact
        // conversion costs about 0.5 us a pixel, 2.5 times the table's:
        // CMYK pictures are few.
        // L*a*b* likewise: its sampled table was up to 15 levels off in the
        // dark and saturated corners of the sRGB cube.
        const cmsUInt32Number flags = cmsFLAGS_NOCACHE | (SpaceOf(layout) == cmsSigCmykData || lab ? cmsFLAGS_NOOPTIMIZE : 0);
        cmsHTRANSFORM transform =
            srgb ? cmsCreateTransform(profile, InputFormat(layout), srgb, RgbFormat(), intent, flags) : nullptr;
        if (srgb)
            cmsCloseProfile(srgb);
        if (transform)
            made = std::make_shared<const TColourConversion>(transform, layout);
    }
    cmsCloseProfile(profile);
    return made;
}

// The conversion kept under key, built by open() (a new profile handle or
// null) when it is not kept yet.
template <class Open>
TColourConversionPtr Find(const QByteArray &key, Open open, TColourLayout layout, bool toProfile = false)
{
    Table &table = Conversions();
    std::lock_guard lock(table.mutex);
    const auto found = table.conversions.constFind(key);
    if (found != table.conversions.cend())
        return *found;
    if (table.conversions.size() >= MaxConversions)
        table.conversions.clear();
    TColourConversionPtr made = Build(open(), layout, toProfile);
    if (made)
        ++table.built;
    table.conversions.insert(key, made);
    return made;
}

cmsHPROFILE ProfileFromPrimaries(const TPrimaries &p, double gamma)
{
    const cmsCIExyY white{p.WhiteX, p.WhiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{{p.RedX, p.RedY, 1.0}, {p.GreenX, p.GreenY, 1.0}, {p.BlueX, p.BlueY, 1.0}};
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
    if (!curve)
        return nullptr;
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

bool Plausible(const TPrimaries &p, double gamma)
{
    const double values[] = {p.WhiteX, p.WhiteY, p.RedX, p.RedY, p.GreenX, p.GreenY, p.BlueX, p.BlueY};
    for (double v : values)
        if (!(v >= 0.0 && v <= 1.0))
            return false;
    // A white point of y = 0 has no luminance; lcms2 would divide by it.
    return p.WhiteY > 0.01 && p.RedY > 0.0 && p.GreenY > 0.0 && p.BlueY > 0.0 && gamma > 0.1 && gamma < 10.0;
}

QByteArray PrimariesKey(const char *tag, const TPrimaries &p, double gamma, TColourLayout layout)
{
    QByteArray key(tag);
    key.append(char(layout));
    key.append(reinterpret_cast<const char *>(&p), sizeof p);
    key.append(reinterpret_cast<const char *>(&gamma), sizeof gamma);
    return key;
}

} // namespace

TColourConversionPtr ConversionFromIcc(QByteArrayView icc, TColourLayout layout)
{
    // The smallest profile is a 128-byte header and a tag count.
    if (icc.size() < 132 || icc.size() > (qsizetype(64) << 20))
        return nullptr;
    QByteArray key;
    key.reserve(icc.size() + 1);
    key.append(char(layout));
    key.append(icc.data(), icc.size());
    return Find(key, [&] { return cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())); }, layout);
}

TColourConversionPtr LabConversion(TColourLayout layout)
{
    if (SpaceOf(layout) != cmsSigLabData)
        return nullptr;
    QByteArray key("lab:");
    key.append(char(layout));
    return Find(key, [] { return cmsCreateLab4Profile(nullptr); }, layout);
}

TColourConversionPtr ConversionFromSRGB(QByteArrayView icc)
{
    if (icc.size() < 132 || icc.size() > (qsizetype(64) << 20))
        return nullptr;
    QByteArray key("to:");
    key.append(icc.data(), icc.size());
    return Find(key, [&] { return cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())); },
                TColourLayout::Rgb, true);
}

bool SameAsSRGB(const TPrimaries &p)
{
    const double got[] = {p.WhiteX, p.WhiteY, p.RedX, p.RedY, p.GreenX, p.GreenY, p.BlueX, p.BlueY};
    const TPrimaries &s = SRGBPrimaries;
    const double want[] = {s.WhiteX, s.WhiteY, s.RedX, s.RedY, s.GreenX, s.GreenY, s.BlueX, s.BlueY};
    for (int i = 0; i < 8; ++i)
        if (std::fabs(got[i] - want[i]) > 0.0015)
            return false;
    return true;
}

TColourConversionPtr ConversionFromPrimaries(const TPrimaries &primaries, double gamma, TColourLayout layout)
{
    if (!Plausible(primaries, gamma) || layout != TColourLayout::Rgb)
        return nullptr;
    return Find(PrimariesKey("primaries", primaries, gamma, layout),
                [&] { return ProfileFromPrimaries(primaries, gamma); }, layout);
}

TColourConversionPtr AdobeRGBConversion(TColourLayout layout)
{
    // Adobe RGB (1998): D65 white, gamma 563/256.
    static constexpr TPrimaries adobe{0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
    return ConversionFromPrimaries(adobe, 563.0 / 256.0, layout);
}

QByteArray IccFromPrimaries(const TPrimaries &primaries, double gamma)
{
    if (!Plausible(primaries, gamma))
        return {};
    cmsHPROFILE profile = ProfileFromPrimaries(primaries, gamma);
    if (!profile)
        return {};
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

void ConvertPixels(const TColourConversion *conversion, QImage &image)
{
    if (!conversion || image.isNull() || image.depth() != 32)
        return;
    if (!ConvertsInPlace(*conversion))
        return;
    // Premultiplied colours are no colours of the profile's: the conversion
    // runs on straight ones.
    const QImage::Format format = image.format();
    const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
    if (premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    else if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32)
        return;
    // lcms2 takes about 12 ns a pixel: a slide decoded at half a 12-megapixel
    // photograph's size is 35 ms on one core, so large pictures are converted
    // in bands of rows on several. (The transform is shared freely, see above.)
    const int width = image.width(), height = image.height();
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const size_t bands = PartsFor(qint64(width) * height, ConversionBandPixels);
    RunInParts(bands, [&](size_t band) {
        const int from = int(qint64(height) * qint64(band) / qint64(bands));
        const int to = int(qint64(height) * qint64(band + 1) / qint64(bands));
        ConvertRowsInPlace(*conversion, bits + from * stride, stride, width, to - from);
    });
    if (premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
}

bool ConvertsInPlace(const TColourConversion &conversion)
{
    return conversion.Layout() == TColourLayout::Rgb || conversion.Layout() == TColourLayout::GreyInRgb;
}

void ConvertRowsInPlace(const TColourConversion &conversion, uchar *first, qsizetype stride, int width, int rows)
{
    for (int y = 0; y < rows; ++y) {
        uchar *row = first + y * stride;
        cmsDoTransform(conversion.Transform(), row, row, cmsUInt32Number(width));
    }
}

void ConvertRow(const TColourConversion &conversion, const void *in, QRgb *out, int count)
{
    if (count <= 0)
        return;
    // lcms2 leaves the alpha byte of its output alone.
    for (int x = 0; x < count; ++x)
        out[x] = 0xff000000u;
    cmsDoTransform(conversion.Transform(), in, out, cmsUInt32Number(count));
}

int ConversionsBuilt()
{
    Table &table = Conversions();
    std::lock_guard lock(table.mutex);
    return table.built;
}

} // namespace GraphicsDetail
