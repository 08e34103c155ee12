// The decoders on libraries of their own (libjpeg, giflib, libtiff, libexif,
// MagickCore): JPEG, GIF, TIFF, and through MagickCore PCX, PSD, Targa and
// Photo CD. Their code is kept out of the program's executable, in a module
// it loads when it first decodes one of those formats (DecoderModule.h), so
// that starting the program loads none of those libraries; the tests, the
// benchmarks and the fuzz targets link it in. The program reaches it only
// through this table.
#pragma once

#include "platform/graphics/ExifFacts.h"

#include <memory>

class TGraphic;

struct TDecoderTable
{
    // Checked when the module is loaded: a module of another build of the
    // program is refused rather than called.
    int Version;
    int GraphicSize; // sizeof(TGraphic) as the module was built

    // A decoder of the extension (lower case, without the dot); nullptr for
    // one the table does not have.
    std::unique_ptr<TGraphic> (*Make)(const char *extension);
    // ReadExif (ExifFacts.h).
    GraphicsDetail::TExifFacts (*ReadExif)(const uchar *data, size_t size);
    // The libraries' one-time set-up, on the calling thread; run when the
    // table is first taken (DecoderModule.h).
    void (*Start)();
    // What a decoder helper loads of the libraries before its lockdown
    // forbids opening files (coder modules, Qt's GIF reader).
    void (*PrepareHelper)();
};

inline constexpr int DecoderTableVersion = 1;

// The table, by the name the module exports.
#define VORTANE_DECODER_TABLE_SYMBOL "vortane_decoder_table"
extern "C" const TDecoderTable *vortane_decoder_table();
