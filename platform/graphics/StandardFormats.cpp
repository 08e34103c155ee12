// The program's decoders, one adapter per format, registered by extension.
#include "platform/graphics/StandardFormats.h"

#include "platform/graphics/GIFImage.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/MagickSupport.h"
#include "platform/graphics/PCDGraphic.h"
#include "platform/graphics/PCXGraphic.h"
#include "platform/graphics/PNGObject.h"
#include "platform/graphics/PSDGraphic.h"
#include "platform/graphics/TIFFGraphic.h"
#include "platform/graphics/TargaGraphic.h"

#include <QImageReader>

namespace {

template <class T>
TPicture::Factory Make()
{
    return [] { return std::make_unique<T>(); };
}

} // namespace

void RegisterStandardFileFormats()
{
    // Qt's readers (BMP here) refuse pictures beyond an allocation limit of
    // their own; make it the program's limit, 4 bytes a pixel.
    QImageReader::setAllocationLimit(int(MaxDecodePixels * 4 / (1024 * 1024)) + 1);

    TPicture::RegisterFileFormat(QStringLiteral("bmp"), QStringLiteral("Bitmaps"), Make<TBitmap>());
    TPicture::RegisterFileFormat(QStringLiteral("gif"), QStringLiteral("CompuServe GIF Image"), Make<TGIFImage>());
    TPicture::RegisterFileFormat(QStringLiteral("jpg"), QStringLiteral("JPEG Image File"), Make<TJPEGImage>());
    TPicture::RegisterFileFormat(QStringLiteral("pcd"), QStringLiteral("Kodak Photo-CD images"), Make<TPCDGraphic>());
    TPicture::RegisterFileFormat(QStringLiteral("pcx"), QStringLiteral("ZSoft Paintbrush images"), Make<TPCXGraphic>());
    TPicture::RegisterFileFormat(QStringLiteral("png"), QStringLiteral("Portable Network Graphics"), Make<TPNGObject>());
    TPicture::RegisterFileFormat(QStringLiteral("psd"), QStringLiteral("Photoshop images"), Make<TPSDGraphic>());
    TPicture::RegisterFileFormat(QStringLiteral("tga"), QStringLiteral("Truevision images"), Make<TTargaGraphic>());
    TPicture::RegisterFileFormat(QStringLiteral("tif"), QStringLiteral("TIFF images"), Make<TTIFFGraphic>());
}
