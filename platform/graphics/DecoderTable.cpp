/*
 * Fills in the one table through which the program reaches these decoders: a list pairs each
 * extension with a function that makes its decoder, and the exported function hands out the
 * table's address. The version and the size of TGraphic are plain data, so a loader can compare
 * them before it calls anything through the table.
 */
#include "platform/graphics/DecoderTable.h"

#include "platform/graphics/GIFImage.h"
#include "platform/graphics/GifWideCodes.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/MagickSupport.h"
#include "platform/graphics/PCDGraphic.h"
#include "platform/graphics/PCXGraphic.h"
#include "platform/graphics/PSDGraphic.h"
#include "platform/graphics/TIFFGraphic.h"
#include "platform/graphics/TargaGraphic.h"

#include <magick/MagickCore.h>

#include <cstring>
#include <ctime>

namespace {

template <class T>
std::unique_ptr<TGraphic> New()
{
    return std::make_unique<T>();
}

const struct
{
    const char *Extension;
    std::unique_ptr<TGraphic> (*Make)();
} Decoders[] = {
    {"jpg", &New<TJPEGImage>}, {"gif", &New<TGIFImage>},   {"tif", &New<TTIFFGraphic>},  {"pcx", &New<TPCXGraphic>},
    {"psd", &New<TPSDGraphic>}, {"tga", &New<TTargaGraphic>}, {"pcd", &New<TPCDGraphic>},
};

// The match is exact: "tif" makes a TTIFFGraphic, while "TIF" or "tiff" runs off the end of the
// list.
std::unique_ptr<TGraphic> Make(const char *extension)
{
    for (const auto &d : Decoders)
        if (std::strcmp(extension, d.Extension) == 0)
            return d.Make();
    return nullptr;
}

void PrepareHelper()
{
    // The time zone, which MagickCore's date properties need, is read once.
    ::tzset();
    // ImageMagick's coder modules are loaded when first asked for.
    ExceptionInfo *exception = AcquireExceptionInfo();
    // The lookup is made for its loading alone, and its result is dropped.
    for (const char *coder : {"PCX", "PSD", "TGA", "PCD"})
        GetMagickInfo(coder, exception);
    DestroyExceptionInfo(exception);
    // Qt's GIF reader, a plugin, for the frames of wide LZW codes.
    GifWideCodes::Prepare();
}

// The values are matched to TDecoderTable's fields by position, so both must keep the same order.
const TDecoderTable Table{
    DecoderTableVersion,
    int(sizeof(TGraphic)),
    &Make,
    &GraphicsDetail::ReadExif,
    &GraphicsDetail::StartMagick,
    &PrepareHelper,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const TDecoderTable *vortane_decoder_table()
{
    return &Table;
}
