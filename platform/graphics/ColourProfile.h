// Colour management of decoded pictures, on lcms2: the pixels of a picture
// that carries a colour profile (an embedded ICC profile, or a colour space
// its format describes by primaries and gamma) converted into sRGB.
//
// A conversion is built once for each distinct profile and pixel layout,
// found again by a hash of the profile's bytes, and shared by every picture
// and thread of the process. A profile lcms2 cannot read, or whose colour
// space is not the picture's, gives no conversion: the picture is then shown
// as one without a profile. Pictures without a profile take no conversion.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QtGlobal>

#include <memory>

namespace GraphicsDetail {

// How the pixels handed to a conversion are laid out.
enum class TColourLayout
{
    Rgb,          // QImage 32-bit pixels (RGB32, ARGB32 or ARGB32_Premultiplied)
    GreyInRgb,    // the same, grey (the three channels equal)
    Cmyk8,        // 4 bytes a pixel, 0 = no ink
    Cmyk8Inverted,// 4 bytes a pixel, 255 = no ink (Adobe's JPEG files)
    Cmyk16,       // 4 native 16-bit samples a pixel, 0 = no ink
    Lab8,         // 3 bytes a pixel: L* 0..255 for 0..100, a* and b* 128 = 0
    Lab16,        // 3 native 16-bit samples a pixel: L* 0..65535, a* and b* 0x8080 = 0
    LabDouble,    // 3 doubles a pixel: L* (0 to 100), a*, b*
};

class TColourConversion;
using TColourConversionPtr = std::shared_ptr<const TColourConversion>;

// The conversion of pixels described by the ICC profile `icc` into sRGB;
// null when the profile is damaged, unsupported or of another colour space
// than the layout's. The conversion uses the rendering intent the profile's
// header names (perceptual where it names none), without black-point
// compensation.
TColourConversionPtr ConversionFromIcc(QByteArrayView icc, TColourLayout layout);

// The conversion of CIE L*a*b* pixels (white D50, a Lab layout) into sRGB;
// null for another layout. Rendering intent perceptual. lcms2's own Lab
// profile.
TColourConversionPtr LabConversion(TColourLayout layout);

// The conversion of sRGB pixels (the Rgb layout) into the colour space of
// the display profile `icc`; null when the profile is damaged, unsupported
// or not an RGB one. Rendering intent as above, the display profile's.
TColourConversionPtr ConversionFromSRGB(QByteArrayView icc);

// A colour space given by its white point and primaries (CIE xy) and a pure
// power curve (value = encoded ^ gamma), as PNG's gAMA and cHRM chunks and a
// calibrated BMP header give one.
struct TPrimaries
{
    double WhiteX, WhiteY, RedX, RedY, GreenX, GreenY, BlueX, BlueY;
};
inline constexpr TPrimaries SRGBPrimaries{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
// True when the primaries are sRGB's, to the precision the formats store.
bool SameAsSRGB(const TPrimaries &p);
TColourConversionPtr ConversionFromPrimaries(const TPrimaries &primaries, double gamma, TColourLayout layout);
// Adobe RGB (1998), made from its primaries and gamma: what a camera file
// with no profile means by EXIF's interoperability index "R03".
TColourConversionPtr AdobeRGBConversion(TColourLayout layout);

// The ICC profile (bytes) of a colour space described as above, for tests
// and tools; empty when it cannot be made.
QByteArray IccFromPrimaries(const TPrimaries &primaries, double gamma);

// Converts the pixels of image (Rgb or GreyInRgb layouts: a 32-bit QImage)
// in place, alpha kept. A null conversion, or one of a CMYK layout, leaves
// them as they are.
void ConvertPixels(const TColourConversion *conversion, QImage &image);
// Whether the conversion takes 32-bit pixels in place (the Rgb and GreyInRgb
// layouts), as ConvertPixels and ConvertRowsInPlace do.
bool ConvertsInPlace(const TColourConversion &conversion);
// Converts `rows` rows of `width` 32-bit pixels of the Rgb or GreyInRgb
// layouts in place, the first at `first`, each `stride` bytes after the last.
void ConvertRowsInPlace(const TColourConversion &conversion, uchar *first, qsizetype stride, int width, int rows);
// The least pixels a part of a conversion on a thread of its own is given:
// the cost of the thread (about 0.1 ms) is then a few per cent of its work.
// A grid's picture, decoded at an eighth, is converted on one thread.
inline constexpr qint64 ConversionBandPixels = 512 * 1024;
// Converts `count` pixels of a CMYK or Lab layout into opaque 32-bit pixels.
void ConvertRow(const TColourConversion &conversion, const void *in, QRgb *out, int count);

// How many distinct conversions have been built in this process (tests).
int ConversionsBuilt();

} // namespace GraphicsDetail
