// BMP files, through Qt's own reader.
//
// Thread safety: every load uses its own QImageReader, which is reentrant.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/DecodeSupport.h"

#include <QImageReader>

using namespace GraphicsDetail;

void TBitmap::LoadFromFile(const QString &fileName, QSize)
{
    const QString invalid = QStringLiteral("Image bitmap incorrecte");
    QImageReader reader(fileName, "bmp");
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        throw EInvalidGraphic(invalid);
    // The header is read first: a size beyond the limit is refused before
    // the pixels are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw EInvalidGraphic(invalid);
    if (!SizeAllowed(size.width(), size.height()))
        throw EInvalidGraphic(TooLargeTextFr(size.width(), size.height()));
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(invalid);
    SetImage(FinishPixels(std::move(image)));
}
