// A Photoshop file's merged (flattened) picture, read by the program itself
// rather than by MagickCore, for the files MagickCore reads wrong or refuses:
//   - CIE L*a*b* files, whose colours go through lcms2 (white D50, as the
//     format defines them) and whose partly transparent pixels are un-matted
//     from the white in L*a*b* terms (MagickCore un-mattes a* and b* from
//     their largest value, not from their neutral one);
//   - grey files whose merged picture has a transparency channel (MagickCore
//     takes their transparency from elsewhere);
//   - files of more channels than MagickCore accepts (56): its header check
//     refuses them for their channel count alone, although their merged
//     picture is an ordinary one; the channels past the colours and the
//     transparency (saved selections, spot colours) are ignored here.
// Only what a merged picture needs is read: the header, the ICC profile and
// the EXIF orientation among the image resources, the sign of the layer
// count (negative: the first channel past the colours is the merged
// picture's transparency), and the image data, raw or PackBits, 8 or 16
// bits a sample. Every length is checked against the file before it is
// used, and the pixels are allocated only once the data is known to be
// able to hold them.
#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

struct TPictureFile;

namespace GraphicsDetail {

// What the header and the sections before the image data say.
struct TPsdLayout
{
    int Version = 1;        // 1: PSD, 2: PSB (large document)
    int Channels = 0;       // in the file
    int Width = 0, Height = 0;
    int Depth = 8;          // bits a sample
    int Mode = 0;           // colour mode: 1 grey, 3 RGB, 4 CMYK, 9 Lab ...
    bool Transparent = false; // the first channel past the colours is the merged picture's transparency
    QByteArray Icc;         // image resource 1039, when there is one
    int Orientation = 1;    // EXIF's, from image resource 1058
    qint64 DataAt = 0;      // the image data: its compression word
};

enum { PsdGreyMode = 1, PsdRgbMode = 3, PsdCmykMode = 4, PsdLabMode = 9 };
// The most channels MagickCore reads.
inline constexpr int MagickMaxPsdChannels = 56;

// Reads the layout. Throws EInvalidGraphic ("Invalid PSD file: ...").
TPsdLayout ReadPsdLayout(const TPictureFile &file);

// True when the picture is read here rather than by MagickCore (see above).
bool ReadByOurselves(const TPsdLayout &layout);

// The picture (upright, in the program's pixel formats), for a layout that
// ReadByOurselves accepts. Throws EInvalidGraphic.
QImage ReadPsdMerged(const TPictureFile &file, const TPsdLayout &layout);

// Un-matting: the stored sample of a pixel of `alpha` (0..max) that was
// blended over `white`, given back as it was before; alpha 0 gives 0.
int Unmatted(int stored, int alpha, int white, int max);

// PackBits: decodes `in` into exactly `out.size()` bytes; false when the
// codes run out first. Codes past a full row are ignored.
bool UnpackBits(const uchar *in, qsizetype inSize, uchar *out, qsizetype outSize);

} // namespace GraphicsDetail
