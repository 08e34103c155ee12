// Pictures to and from PNG bytes in memory, on libpng: the thumbnail cache's
// entries and the cell pictures they carry. 8 bits a channel, RGB, or RGBA
// for pictures with an alpha channel; no interlacing.
#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

struct TPngText
{
    const char *Key;
    QByteArray Value;
};

// How the picture data is compressed. Level: zlib's 0-9, or -1 for the
// library's default; Filters: PNG_FILTER_* flags ORed, or -1 for the
// library's default choice; Strategy: zlib's, or -1 for the library's.
struct TPngSettings
{
    int Level = -1;
    int Filters = -1;
    int Strategy = -1;
};

// One ancillary chunk of the caller's own, written before the picture data.
struct TPngChunk
{
    char Name[5] = {};
    QByteArray Data;
};

// The PNG of `image` with `texts` (uncompressed tEXt chunks) and `chunks`;
// empty when the image is null or cannot be written.
QByteArray EncodePng(const QImage &image, const std::vector<TPngText> &texts = {},
                     const TPngSettings &settings = {}, const std::vector<TPngChunk> &chunks = {});

// The picture of PNG bytes, in Format_RGB888 (opaque pictures) or
// Format_ARGB32; null when the bytes are no PNG, are damaged, or the picture
// is larger than maxSide a side. With `checked`, the bytes come from a
// container whose own check sums already covered them: those of the PNG's
// chunks and of its compressed data are not computed again (damage then
// shows as a wrong picture or a failure, never more).
QImage DecodePng(const QByteArray &bytes, int maxSide = 4096, bool checked = false);
