/*
 * Reads a picture file through its open descriptor, bounds the sizes and data a picture claims,
 * and brings decoded pixels to one of two 32-bit formats and the right way up. ReadAt and
 * TFileReader both rest on pread, so they neither use nor move the descriptor's own offset.
 * OpenStream is the exception: its stream shares that offset with the owner's descriptor.
 */
#include "platform/graphics/DecodeSupport.h"

#include "platform/graphics/Graphics.h"

#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace GraphicsDetail {

namespace {

// A count below n means the end of the file was reached. An error gives -1 even when earlier
// rounds read something.
qint64 ReadFully(int fd, qint64 offset, void *out, qint64 n)
{
    auto *p = static_cast<char *>(out);
    qint64 done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, p + done, size_t(n - done), off_t(offset + done));
        // A signal may interrupt the read before it transfers anything; the same range is then
        // asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

qint64 ReadAt(const TPictureFile &file, qint64 offset, void *out, qint64 n)
{
    return ReadFully(file.Descriptor, offset, out, n);
}

std::FILE *OpenStream(const TPictureFile &file)
{
    // fclose on the stream closes its descriptor, so it gets a duplicate and the owner's stays
    // open.
    const int fd = ::fcntl(file.Descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // The duplicate shares the offset: both start from the beginning.
    std::FILE *stream = ::lseek(fd, 0, SEEK_SET) == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!stream)
        ::close(fd);
    else // larger reads than stdio's default 4 KiB, as a file opened by name gets
        std::setvbuf(stream, nullptr, _IOFBF, size_t(64) << 10);
    return stream;
}

// Keeps the descriptor's number, not a duplicate: the file must stay open while the reader is in
// use.
TFileReader::TFileReader(const TPictureFile &file)
    : FDescriptor(file.Descriptor), FSize(file.Size), FBuffer(size_t(64) << 10)
{
}

// FPos moves only past bytes delivered, so after an error partway the caller gets the short count
// and the next call retries from there.
qint64 TFileReader::Read(void *out, qint64 n)
{
    auto *p = static_cast<char *>(out);
    qint64 done = 0;
    while (done < n) {
        // Negative or zero once FPos is past the buffer; after a seek to before it, the sum is
        // positive but meaningless, hence the second test. With 65536 bytes buffered from 0, a
        // read of 100 at 65500 takes 36 here, then 64 after a refill.
        const qint64 inBuffer = FBufferAt + FBuffered - FPos;
        if (inBuffer > 0 && FPos >= FBufferAt) {
            const qint64 take = std::min(inBuffer, n - done);
            std::memcpy(p + done, FBuffer.data() + (FPos - FBufferAt), size_t(take));
            done += take;
            FPos += take;
            continue;
        }
        // Large reads go straight to the caller.
        if (n - done >= qint64(FBuffer.size())) {
            const qint64 got = ReadFully(FDescriptor, FPos, p + done, n - done);
            if (got < 0)
                return done > 0 ? done : -1;
            done += got;
            FPos += got;
            break;
        }
        const qint64 got = ReadFully(FDescriptor, FPos, FBuffer.data(), qint64(FBuffer.size()));
        if (got < 0)
            return done > 0 ? done : -1;
        FBufferAt = FPos;
        FBuffered = got;
        if (got == 0)
            break;
    }
    return done;
}

// Touches neither file nor buffer: a position past the end is accepted, and the next Read there
// returns 0.
bool TFileReader::Seek(qint64 position)
{
    if (position < 0)
        return false;
    FPos = position;
    return true;
}

// Each side is bounded before the multiplication, so huge claimed sides never reach it.
bool SizeAllowed(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= MaxDecodePixels && height <= MaxDecodePixels
        && width * height <= MaxDecodePixels;
}

// At 8 pixels a byte, 1000 bytes allow 8000 pixels on top of SmallPictureCost; a negative byte
// count is taken as 0.
bool DataCanHold(qint64 pixels, qint64 dataBytes, double pixelsPerByte)
{
    if (pixels <= SmallPictureCost)
        return true;
    return double(pixels) <= double(std::max<qint64>(dataBytes, 0)) * pixelsPerByte + double(SmallPictureCost);
}

QString TooLittleDataText(qint64 width, qint64 height, qint64 dataBytes)
{
    return QStringLiteral("Damaged picture: %1 x %2 pixels claimed by only %3 bytes of data")
        .arg(width).arg(height).arg(dataBytes);
}

QString TooLargeText(qint64 width, qint64 height)
{
    return QStringLiteral("Picture too large: %1 x %2 pixels (at most %3 megapixels)")
        .arg(width).arg(height).arg(MaxDecodePixels / 1'000'000);
}

QString TooLargeTextFr(qint64 width, qint64 height)
{
    return QStringLiteral("Image trop grande : %1 x %2 pixels (au plus %3 mégapixels)")
        .arg(width).arg(height).arg(MaxDecodePixels / 1'000'000);
}

// Gives RGB32 when every pixel is opaque, even if the format has alpha, and premultiplied ARGB32
// otherwise. A null image comes back as it is.
QImage FinishPixels(QImage image)
{
    if (image.isNull())
        return image;
    if (image.hasAlphaChannel()) {
        if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
            image.convertTo(QImage::Format_ARGB32);
        bool opaque = true;
        for (int y = 0; y < image.height() && opaque; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
        }
        if (!opaque) {
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
            return image;
        }
    }
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

bool OrientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QSize UprightSize(QSize stored, int orientation)
{
    return OrientationSwapsSides(orientation) ? stored.transposed() : stored;
}

QImage Upright(QImage stored, int orientation)
{
    switch (orientation) {
    case 2: // mirrored left to right
        return stored.mirrored(true, false);
    case 3: // upside down
        return stored.mirrored(true, true);
    case 4: // mirrored top to bottom
        return stored.mirrored(false, true);
    case 5: // transposed: row 0 is the left side, column 0 the top
        // In a 3 x 2 picture, the pixel at (2, 0) is rotated to (1, 2), then mirrored to (0, 2): x
        // and y swapped.
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: // turned left: rotate 90 degrees clockwise
        return stored.transformed(QTransform().rotate(90));
    case 7: // transversed
        return stored.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8: // turned right: rotate 90 degrees counter-clockwise
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}

} // namespace GraphicsDetail
