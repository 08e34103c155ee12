// The program's decoders, one adapter per format, registered by extension;
// those of the decoder table (DecoderTable.h) by what they say of themselves,
// the table loaded on their first decode.
#include "platform/graphics/StandardFormats.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/ModuleGraphic.h"
#include "platform/graphics/PNGObject.h"

#include <QImageReader>

namespace {

// Builds the factory handed to the registry: a lambda without captures that makes a new T on the
// heap at each call, so T needs a default constructor and no two pictures share a decoder object
// made here.
template <class T>
TPicture::Factory Make()
{
    return [] { return std::make_unique<T>(); };
}

// A decoder of the decoder table (DecoderTable.h), which is loaded on the
// first decode: the grid lists and sorts the files, and the program asks what
// a decoder says of its pictures, before that.
TPicture::Factory Module(const char *extension, bool photographic = false, TGraphic::TErrors errors = {})
{
    return [=] { return std::make_unique<TModuleGraphic>(extension, photographic, errors); };
}

} // namespace

void RegisterStandardFileFormats()
{
    // Qt's readers (BMP here) refuse pictures beyond an allocation limit of
    // their own; make it the program's limit, 4 bytes a pixel.
    QImageReader::setAllocationLimit(int(MaxDecodePixels * 4 / (1024 * 1024)) + 1);

    TPicture::RegisterFileFormat(QStringLiteral("bmp"), QStringLiteral("Bitmaps"), Make<TBitmap>());
    TPicture::RegisterFileFormat(QStringLiteral("gif"), QStringLiteral("CompuServe GIF Image"),
                                 Module("gif", false, {TGraphic::TErrors::GIF, false}));
    TPicture::RegisterFileFormat(QStringLiteral("jpg"), QStringLiteral("JPEG Image File"),
                                 Module("jpg", true, {TGraphic::TErrors::JPEG, true}));
    TPicture::RegisterFileFormat(QStringLiteral("pcd"), QStringLiteral("Kodak Photo-CD images"), Module("pcd", true));
    TPicture::RegisterFileFormat(QStringLiteral("pcx"), QStringLiteral("ZSoft Paintbrush images"), Module("pcx"));
    TPicture::RegisterFileFormat(QStringLiteral("png"), QStringLiteral("Portable Network Graphics"), Make<TPNGObject>());
    TPicture::RegisterFileFormat(QStringLiteral("psd"), QStringLiteral("Photoshop images"), Module("psd"));
    TPicture::RegisterFileFormat(QStringLiteral("tga"), QStringLiteral("Truevision images"), Module("tga"));
    TPicture::RegisterFileFormat(QStringLiteral("tif"), QStringLiteral("TIFF images"), Module("tif"));
}
