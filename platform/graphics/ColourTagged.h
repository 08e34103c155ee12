// Whether a picture file says what its colours are (an ICC profile, or a
// colour space of its format that is not sRGB), from its headers alone,
// without decoding it: the decoders then convert its colours (see
// ColourProfile.h), and what was made of it before they did is stale.
#pragma once

#include <QString>

// True when the file at path carries a colour profile its decoder applies,
// or one it may apply (a profile the decoder later finds unusable still
// counts). Reads at most a few headers: the JPEG markers before the picture
// data, the PNG chunks before it, a TIFF's first directory, a Photoshop
// file's image resources, a BMP's header, a GIF's blocks before its first
// frame. False for a file that cannot be read, and for the formats that
// carry none.
bool CarriesColourProfile(const QString &path);
