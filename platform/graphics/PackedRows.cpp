#include "platform/graphics/PackedRows.h"

#define ZSTD_STATIC_LINKING_ONLY // ZSTD_createDCtx_advanced, stable since zstd 1.3
#include <zstd.h>

#include <sys/mman.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A decoding context's memory comes straight from the system and goes back
// to it when the context is freed, rather than staying in the heap of the
// thread that used it; its size is kept before it.
constexpr size_t MappedHeader = 16;

void *MapMemory(void *, size_t size)
{
    void *p = ::mmap(nullptr, size + MappedHeader, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    *static_cast<size_t *>(p) = size + MappedHeader;
    return static_cast<char *>(p) + MappedHeader;
}

void UnmapMemory(void *, void *address)
{
    if (!address)
        return;
    char *start = static_cast<char *>(address) - MappedHeader;
    ::munmap(start, *reinterpret_cast<size_t *>(start));
}

struct TFreeDecoder
{
    void operator()(ZSTD_DCtx *context) const { ZSTD_freeDCtx(context); }
};

thread_local std::unique_ptr<ZSTD_DCtx, TFreeDecoder> ThreadDecoder;

// One decoding context a thread, until ReleaseUnpackContext: making one
// costs about what unpacking a cell's rows does.
ZSTD_DCtx *Decoder()
{
    if (!ThreadDecoder)
        ThreadDecoder.reset(ZSTD_createDCtx_advanced(ZSTD_customMem{MapMemory, UnmapMemory, nullptr}));
    return ThreadDecoder.get();
}

// One row of left differences (3 bytes a pixel, red first) summed back into
// the screen's 32-bit pixels, whose bytes lie before the ones still to be
// read (see UnpackRowsInto). The pixel on the left is kept in registers:
// through memory, each byte would wait for the one stored three before it.
void SumRowInto(const uchar *p, QRgb *q, size_t width, size_t from, uchar r, uchar g, uchar b)
{
    for (size_t x = from; x < width; ++x) {
        r = static_cast<uchar>(r + p[3 * x]);
        g = static_cast<uchar>(g + p[3 * x + 1]);
        b = static_cast<uchar>(b + p[3 * x + 2]);
        q[x] = qRgb(r, g, b);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same four pixels at a time, each channel summed in its own byte: the
// four spread into 32 bits by one shuffle, each added to those on its left
// in two steps, then the last pixel of the group before added to all.
__attribute__((target("ssse3"))) void SumRowIntoSsse3(const uchar *p, QRgb *q, size_t width)
{
    const __m128i spread = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    __m128i before = _mm_setzero_si128();
    size_t x = 0;
    // 16 bytes read for 12: the last pixels of the row go one at a time,
    // so that no read passes the row's end.
    for (; x + 6 <= width; x += 4) {
        __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 3 * x)), spread);
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
        v = _mm_or_si128(_mm_add_epi8(v, before), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q + x), v);
        before = _mm_shuffle_epi32(v, 0xff);
    }
    const QRgb last = x ? q[x - 1] : 0;
    SumRowInto(p, q, width, x, uchar(qRed(last)), uchar(qGreen(last)), uchar(qBlue(last)));
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

void ReleaseUnpackContext()
{
    ThreadDecoder.reset();
}

QByteArray PackRows(const QImage &picture, int level)
{
    if (picture.isNull())
        return QByteArray();
    const QImage pixels = picture.format() == QImage::Format_RGB888 ? picture
                                                                    : picture.convertToFormat(QImage::Format_RGB888);
    if (pixels.isNull())
        return QByteArray();
    const size_t row = size_t(pixels.width()) * 3;
    std::vector<unsigned char> told(row * size_t(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *p = pixels.constScanLine(y);
        unsigned char *q = told.data() + row * size_t(y);
        std::memcpy(q, p, 3);
        for (size_t x = 3; x < row; ++x)
            q[x] = static_cast<unsigned char>(p[x] - p[x - 3]);
    }
    QByteArray out(qsizetype(ZSTD_compressBound(told.size())), Qt::Uninitialized);
    const size_t n = ZSTD_compress(out.data(), size_t(out.size()), told.data(), told.size(), level);
    if (ZSTD_isError(n))
        return QByteArray();
    out.truncate(qsizetype(n));
    return out;
}

bool UnpackRowsInto(const char *bytes, qsizetype length, QImage &picture)
{
    const QImage::Format format = picture.format();
    if (!bytes || length <= 0 || picture.isNull() || (format != QImage::Format_RGB888 && format != QImage::Format_RGB32))
        return false;
    const size_t width = size_t(picture.width()), height = size_t(picture.height());
    const size_t row = width * 3;
    const size_t total = row * height;
    // The frame must say it holds exactly this picture's bytes.
    if (ZSTD_getFrameContentSize(bytes, size_t(length)) != total)
        return false;
    ZSTD_DCtx *context = Decoder();
    if (!context)
        return false;
    // Into the picture's own memory, no second buffer of its size: for 24
    // bits at its start, each row then moved to its place, the last first
    // (an image pads such rows to 4 bytes); for 32 bits at its end, each
    // pixel then spread forward, never over one not yet read.
    uchar *bits = picture.bits();
    const size_t line = size_t(picture.bytesPerLine());
    const bool wide = format == QImage::Format_RGB32;
    uchar *into = wide ? bits + line * height - total : bits;
    const size_t n = ZSTD_decompressDCtx(context, into, total, bytes, size_t(length));
    if (ZSTD_isError(n) || n != total)
        return false;
    if (wide) {
#if defined(__x86_64__) || defined(__i386__)
        const bool fast = HasSsse3();
#else
        const bool fast = false;
#endif
        for (size_t y = 0; y < height; ++y) {
            const uchar *p = into + row * y;
            auto *q = reinterpret_cast<QRgb *>(bits + line * y);
#if defined(__x86_64__) || defined(__i386__)
            if (fast) {
                SumRowIntoSsse3(p, q, width);
                continue;
            }
#endif
            SumRowInto(p, q, width, 0, 0, 0, 0);
        }
        return true;
    }
    for (size_t y = height - 1; y > 0 && line != row; --y)
        std::memmove(bits + line * y, bits + row * y, row);
    for (size_t y = 0; y < height; ++y) {
        uchar *q = bits + line * y;
        uchar r = 0, g = 0, b = 0;
        for (size_t x = 0; x < row; x += 3) {
            r = static_cast<uchar>(r + q[x]);
            g = static_cast<uchar>(g + q[x + 1]);
            b = static_cast<uchar>(b + q[x + 2]);
            q[x] = r;
            q[x + 1] = g;
            q[x + 2] = b;
        }
    }
    return true;
}

QImage UnpackRows(const char *bytes, qsizetype length, QSize size)
{
    if (!bytes || length <= 0 || size.isEmpty())
        return QImage();
    // A frame of another size is refused before the picture is made.
    if (ZSTD_getFrameContentSize(bytes, size_t(length)) != size_t(size.width()) * 3 * size_t(size.height()))
        return QImage();
    QImage picture(size, QImage::Format_RGB888);
    return UnpackRowsInto(bytes, length, picture) ? picture : QImage();
}
