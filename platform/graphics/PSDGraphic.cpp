// Photoshop files through MagickCore: the merged image, upright by its EXIF
// orientation (see ReadWithMagick).
//
// ImageMagick 6.9.11 asks at least three channels of every colour mode but
// grey, CMYK and Lab, so it refuses the ordinary indexed-colour files (one
// channel of palette indices) and multichannel files of one or two channels.
// Its grey path reads them right: it takes the colour-mode data as the
// palette whenever a file has one, and a second channel as grey's alpha. So
// such a file is read with its header's colour mode amended to grey; the
// pixels that come back are the palette's colours (indexed), or the first
// channel's grey, the second channel being another ink, not transparency
// (multichannel).
//
// Lab files, grey files with a transparent merged picture and files of more
// channels than MagickCore takes are read by the program itself
// (PSDMerged.h says why).
#include "platform/graphics/PSDGraphic.h"

#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/MagickSupport.h"
#include "platform/graphics/PSDMerged.h"

using namespace GraphicsDetail;

namespace {

constexpr int ColourModeAt = 24; // the header's colour mode, 16 bits big-endian
enum { IndexedMode = 2, GreyMode = 1, MultichannelMode = 7 };

} // namespace

void TPSDGraphic::LoadFromFile(const TPictureFile &file, QSize)
{
    {
        // A file whose sections cannot be walked is left to MagickCore, and
        // its messages.
        TPsdLayout layout;
        bool walked = true;
        try {
            layout = ReadPsdLayout(file);
        } catch (const EInvalidGraphic &) {
            walked = false;
        }
        if (walked && ReadByOurselves(layout)) {
            SetImage(ReadPsdMerged(file, layout));
            return;
        }
    }
    MagickRequest request{"PSD", "PSD", true};
    uchar header[26];
    if (ReadAt(file, 0, header, sizeof header) == qint64(sizeof header) && header[ColourModeAt] == 0) {
        const int channels = header[12] << 8 | header[13];
        const int mode = header[ColourModeAt + 1];
        if ((mode == IndexedMode && channels == 1) || (mode == MultichannelMode && (channels == 1 || channels == 2))) {
            // The amended copy is held in memory: no larger than the largest
            // picture allowed could need (two 16-bit channels), with room
            // for layers.
            const qint64 rows = qint64(header[14]) << 24 | header[15] << 16 | header[16] << 8 | header[17];
            const qint64 columns = qint64(header[18]) << 24 | header[19] << 16 | header[20] << 8 | header[21];
            if (file.Size > MaxDecodePixels * 4 + (qint64(64) << 20))
                throw EInvalidGraphic(TooLargeText(columns, rows));
            QByteArray contents(file.Size, Qt::Uninitialized);
            if (ReadAt(file, 0, contents.data(), file.Size) != file.Size)
                throw EInvalidGraphic(QStringLiteral("Invalid PSD file: unable to read image data."));
            contents[ColourModeAt + 1] = char(GreyMode);
            request.contents = std::move(contents);
            request.storedColours = mode == IndexedMode;
            request.opaque = mode == MultichannelMode;
        }
    }
    SetImage(ReadWithMagick(file, request));
}
