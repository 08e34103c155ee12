// Provisional decoders on Qt's image readers, until each format has its own
// adapter on its library.
#include "platform/graphics/StandardFormats.h"

#include "platform/graphics/Graphics.h"

#include <QImageReader>

namespace {

class TQtReaderGraphic : public TGraphicClone<TQtReaderGraphic>
{
public:
    void LoadFromFile(const QString &fileName, QSize) override
    {
        QImageReader reader(fileName);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            throw EInvalidGraphic(QStringLiteral("Invalid picture file."));
        SetImage(std::move(image));
    }
};

} // namespace

void TBitmap::LoadFromFile(const QString &fileName, QSize)
{
    QImageReader reader(fileName, "bmp");
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Image bitmap incorrecte"));
    SetImage(std::move(image));
}

void RegisterStandardFileFormats()
{
    TPicture::RegisterFileFormat(QStringLiteral("bmp"), QStringLiteral("Bitmaps"),
                                 [] { return std::make_unique<TBitmap>(); });
    for (const char *ext : {"gif", "jpg", "pcd", "pcx", "png", "psd", "tga", "tif"})
        TPicture::RegisterFileFormat(QString::fromLatin1(ext), QString(),
                                     [] { return std::make_unique<TQtReaderGraphic>(); });
}
