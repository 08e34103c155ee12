/*
 * Parses an EXIF block with libexif and reduces it to an orientation and an Adobe RGB flag.
 * Entries are read in the block's own byte order, and one that is missing or of the wrong type or
 * size leaves its default: upright, not Adobe RGB.
 */
#include "platform/graphics/ExifFacts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <libexif/exif-data.h>

namespace GraphicsDetail {

TExifFacts ReadExif(const uchar *data, size_t size)
{
    static const uchar header[6] = {'E', 'x', 'i', 'f', 0, 0};
    // libexif takes the block with its header only.
    std::vector<uchar> withHeader;
    // The size is tested first, so that a block under 6 bytes is not compared past its end.
    if (size < 6 || std::memcmp(data, header, 6) != 0) {
        withHeader.assign(header, header + 6);
        withHeader.insert(withHeader.end(), data, data + size);
        // data now points into withHeader, which is why that vector is declared outside this
        // branch.
        data = withHeader.data();
        size = withHeader.size();
    }
    TExifFacts facts;
    ExifData *exif = exif_data_new_from_data(data, unsigned(std::min<size_t>(size, 0xffffffffu)));
    if (!exif)
        return facts;
    const ExifByteOrder order = exif_data_get_byte_order(exif);
    int orientation = 1;
    if (ExifEntry *entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION))
        if (entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
            orientation = exif_get_short(entry->data, order);
    facts.Orientation = (orientation >= 1 && orientation <= 8) ? orientation : 1;
    // The camera file rule: colour space "uncalibrated" (0xFFFF) and the
    // interoperability index "R03" mean Adobe RGB (1998).
    const ExifEntry *space = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], EXIF_TAG_COLOR_SPACE);
    const ExifEntry *index = exif_content_get_entry(exif->ifd[EXIF_IFD_INTEROPERABILITY],
                                                    EXIF_TAG_INTEROPERABILITY_INDEX);
    // Three bytes are compared, so a terminator after "R03" is neither needed nor looked at.
    facts.AdobeRGB = space && space->format == EXIF_FORMAT_SHORT && space->size >= 2
                     && exif_get_short(space->data, order) == 0xFFFF && index && index->size >= 3
                     && std::memcmp(index->data, "R03", 3) == 0;
    // The entries belong to exif, so this comes after their last use.
    exif_data_unref(exif);
    return facts;
}

int ExifOrientation(const uchar *data, size_t size)
{
    return ReadExif(data, size).Orientation;
}

} // namespace GraphicsDetail
