// What the program reads of a picture's EXIF block, on libexif (a decoding
// library: its code goes with the decoders, see DecoderTable.h).
#pragma once

#include <QtGlobal>

#include <cstddef>

namespace GraphicsDetail {

// The orientation (1..8) an EXIF block gives: data is the block as a JPEG's
// APP1 segment holds it ("Exif\0\0" then a TIFF structure) or the TIFF
// structure alone (as Photoshop's image resources hold it); 1 when it gives
// none.
int ExifOrientation(const uchar *data, size_t size);
// What the program reads of an EXIF block (as ExifOrientation takes it): the
// orientation (1..8), and whether it names the picture's colours Adobe RGB
// (1998) by the camera file rule.
struct TExifFacts
{
    int Orientation = 1;
    bool AdobeRGB = false;
};
TExifFacts ReadExif(const uchar *data, size_t size);

} // namespace GraphicsDetail
