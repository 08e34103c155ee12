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
};

// Starts MagickCore for the process (once; later calls return at once).
void StartMagick();

// The file's picture in the program's pixel formats. Throws EInvalidGraphic
// with an English message.
QImage ReadWithMagick(const TPictureFile &file, const MagickRequest &request);

} // namespace GraphicsDetail
