// Decoding through ImageMagick's MagickCore library, for the formats that
// have no library of their own here (PCX, PSD, Targa, Photo CD).
#pragma once

#include <QImage>
#include <QString>

struct TPictureFile;

namespace GraphicsDetail {

struct MagickRequest
{
    const char *coder;        // ImageMagick's coder, always named: "PCX", "PSD", "TGA", "PCD"
    const char *kind;         // the format's name in messages
    bool firstSceneOnly;      // ask the coder for its first image only
    int scene = -1;           // when 0 or more, ask the coder for that image (a Photo CD's resolution)
    // When the format itself bounds its pictures (a Photo CD's resolutions
    // are fixed), the most pixels one can hold: the header is then not read
    // on its own first, which for some coders costs a whole decode.
    qint64 mostPixels = 0;
    // Fix-ups of the adapter on what the coder gives, where the adapter
    // knows better (each adapter says why):
    int orientation = 0;      // EXIF orientation of the stored picture; 0: as the coder says
    bool opaque = false;      // the coder's alpha is not transparency: the picture is opaque
    bool storedColours = false; // the pixels are the colours to show, whatever colour space the coder names
    QByteArray contents{};    // when not empty, read in place of the file: its bytes amended
};

// Starts MagickCore for the process (once; later calls return at once).
void StartMagick();

// The file's picture in the program's pixel formats. Throws EInvalidGraphic
// with an English message.
QImage ReadWithMagick(const TPictureFile &file, const MagickRequest &request);

} // namespace GraphicsDetail
