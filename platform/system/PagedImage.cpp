/*
 * Builds QImages over anonymous private mappings, with Unmap as the cleanup function that Qt runs
 * when the last image sharing the pixels goes. Small pictures and failed mappings fall back to
 * QImage's own allocation, so callers handle one type either way.
 */
#include "platform/system/PagedImage.h"

#include <sys/mman.h>

#include <cstring>
#include <limits>

namespace {

struct TMapping
{
    void *Address;
    size_t Length;
};

void Unmap(void *info)
{
    auto *mapping = static_cast<TMapping *>(info);
    ::munmap(mapping->Address, mapping->Length);
    delete mapping;
}

} // namespace

QImage PagedImage(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows on 4 bytes, as QImage lays them out itself.
    const qint64 line = ((qint64(size.width()) * depth + 31) >> 5) << 2;
    // A 300 x 300 picture at 32 bits has rows of 1200 bytes, 360000 in all: above the limit of
    // 262144, so it gets a mapping.
    const qint64 bytes = line * size.height();
    if (depth <= 0 || line > std::numeric_limits<int>::max() || bytes < PagedLeastBytes)
        return QImage(size, format);
    void *address = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return QImage(size, format);
    auto *mapping = new TMapping{address, size_t(bytes)};
    QImage picture(static_cast<uchar *>(address), size.width(), size.height(), qsizetype(line), format, Unmap,
                   mapping);
    // A null image has not taken over the pages, so they are released here.
    if (picture.isNull())
        Unmap(mapping);
    return picture;
}

QImage PagedCopy(const QImage &picture)
{
    if (picture.sizeInBytes() < PagedLeastBytes)
        return picture.copy();
    QImage copy = PagedImage(picture.size(), picture.format());
    if (copy.isNull())
        return picture.copy();
    // Row lengths may differ between the two; only the bytes both have are copied.
    const qsizetype line = std::min(copy.bytesPerLine(), picture.bytesPerLine());
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(copy.scanLine(y), picture.constScanLine(y), size_t(line));
    copy.setColorTable(picture.colorTable());
    copy.setDevicePixelRatio(picture.devicePixelRatio());
    copy.setDotsPerMeterX(picture.dotsPerMeterX());
    copy.setDotsPerMeterY(picture.dotsPerMeterY());
    return copy;
}
