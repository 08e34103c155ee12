// PCX files through MagickCore.
//
// ImageMagick 6.9.11 shows a 1-bit, one-plane file as the negative it is not
// (0 bits white, 1 bits black) and ignores the header's palette for it. A
// 0 bit is the header palette's first colour and a 1 bit its second; when
// those two are the same (most writers leave the palette zero), 0 is black
// and 1 white. The pixels MagickCore gives (black and white only) are
// mapped to those colours here.
#include "platform/graphics/PCXGraphic.h"

#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/MagickSupport.h"

using namespace GraphicsDetail;

void TPCXGraphic::LoadFromFile(const TPictureFile &file, QSize)
{
    QImage image = ReadWithMagick(file, {"PCX", "PCX", true});
    // Bits a pixel at 3, the 16-colour palette at 16, planes at 65.
    uchar header[66];
    if (ReadAt(file, 0, header, sizeof header) == qint64(sizeof header) && header[3] == 1 && header[65] == 1) {
        QRgb zero = qRgb(header[16], header[17], header[18]), one = qRgb(header[19], header[20], header[21]);
        if (zero == one) {
            zero = qRgb(0, 0, 0);
            one = qRgb(255, 255, 255);
        }
        for (int y = 0; y < image.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = (line[x] & 0xffffff) == 0xffffff ? zero : one;
        }
    }
    SetImage(std::move(image));
}
