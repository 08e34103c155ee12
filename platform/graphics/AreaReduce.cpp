#include "platform/graphics/AreaReduce.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int WeightOne = 1 << AreaWeightBits;
// Fractional bits kept between the passes: a level times 128 stays below
// 32768 (the 16-bit lanes are signed), and a sum of them times the weights
// below 2^31.
constexpr int KeptBits = 7;
constexpr int FirstShift = AreaWeightBits - KeptBits;
constexpr int SecondShift = AreaWeightBits + KeptBits;

// The source pixels one output pixel of an axis covers, with their weights in
// 1/16384; always an even number of them (a last one of weight 0 is added),
// as the SIMD code takes them two at a time.
struct TAxis
{
    std::vector<int> First; // per output pixel: its first tap in Index/Weight
    std::vector<int> Count;
    std::vector<int> Index;
    std::vector<int16_t> Weight;
    std::vector<int32_t> Pair; // per pair of taps: both weights in one word, the first low
    // The pairs again, for the pass along the rows: where each tap's pixel
    // starts in a row of four 16-bit lanes a pixel, and the weights.
    struct TTaps
    {
        int32_t First, Second, Weights;
    };
    std::vector<TTaps> Taps;
    std::vector<int> TapsEnd; // per output pixel: one past its last pair in Taps
};

// Output pixel i covers [i * from, (i + 1) * from) and source pixel j covers
// [j * to, (j + 1) * to), in units of 1 / (from * to) of the axis. Each weight
// is the rounded running sum minus the one before: they add up to exactly
// 16384 and each is within 1/16384 of the exact share.
TAxis MakeAxis(int from, int to)
{
    TAxis axis;
    axis.First.resize(size_t(to));
    axis.Count.resize(size_t(to));
    for (int i = 0; i < to; ++i) {
        const qint64 begin = qint64(i) * from, end = qint64(i + 1) * from;
        const int j0 = int(begin / to), j1 = int((end - 1) / to);
        axis.First[size_t(i)] = int(axis.Index.size());
        qint64 covered = 0;
        int given = 0;
        for (int j = j0; j <= j1; ++j) {
            const qint64 lo = std::max(begin, qint64(j) * to), hi = std::min(end, qint64(j + 1) * to);
            covered += hi - lo;
            const int upTo = int((covered * WeightOne * 2 + from) / (2 * qint64(from)));
            axis.Index.push_back(j);
            axis.Weight.push_back(int16_t(upTo - given));
            given = upTo;
        }
        if ((j1 - j0 + 1) % 2 != 0) {
            axis.Index.push_back(j1);
            axis.Weight.push_back(0);
        }
        axis.Count[size_t(i)] = int(axis.Index.size()) - axis.First[size_t(i)];
    }
    for (size_t t = 0; t < axis.Weight.size(); t += 2) {
        axis.Pair.push_back(int32_t(uint32_t(uint16_t(axis.Weight[t])) | (uint32_t(uint16_t(axis.Weight[t + 1])) << 16)));
        axis.Taps.push_back({axis.Index[t] * 4, axis.Index[t + 1] * 4, axis.Pair.back()});
    }
    for (int i = 0; i < to; ++i)
        axis.TapsEnd.push_back((axis.First[size_t(i)] + axis.Count[size_t(i)]) / 2);
    return axis;
}

// One output row of the first pass: the source rows' bytes (four to a pixel)
// weighted and summed, kept with FirstShift fewer bits.
void ColumnsPortable(const uchar *const *rows, const int16_t *weights, int taps, int bytes, int16_t *out)
{
    for (int k = 0; k < bytes; ++k) {
        int32_t sum = 0;
        for (int t = 0; t < taps; ++t)
            sum += int32_t(rows[t][k]) * weights[t];
        out[k] = int16_t((sum + (1 << (FirstShift - 1))) >> FirstShift);
    }
}

// One output pixel of the second pass, as 0xAARRGGBB.
inline quint32 PixelPortable(const int16_t *row, const int *index, const int16_t *weights, int taps)
{
    quint32 pixel = 0;
    for (int c = 0; c < 4; ++c) {
        int32_t sum = 0;
        for (int t = 0; t < taps; ++t)
            sum += int32_t(row[index[t] * 4 + c]) * weights[t];
        int v = (sum + (1 << (SecondShift - 1))) >> SecondShift;
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        pixel |= quint32(v) << (8 * c);
    }
    return pixel;
}

#if defined(__SSE2__)
void ColumnsSse2(const uchar *const *rows, const int16_t *weights, const int32_t *pairs, int taps, int bytes,
                 int16_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << (FirstShift - 1));
    int k = 0;
    for (; k + 16 <= bytes; k += 16) {
        __m128i s0 = half, s1 = half, s2 = half, s3 = half;
        for (int t = 0; t < taps; t += 2) {
            const __m128i w = _mm_set1_epi32(pairs[t / 2]);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t] + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t + 1] + k));
            const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
            const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), w));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), w));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), w));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), w));
        }
        s0 = _mm_srai_epi32(s0, FirstShift);
        s1 = _mm_srai_epi32(s1, FirstShift);
        s2 = _mm_srai_epi32(s2, FirstShift);
        s3 = _mm_srai_epi32(s3, FirstShift);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm_packs_epi32(s0, s1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k + 8), _mm_packs_epi32(s2, s3));
    }
    if (k < bytes) {
        const uchar *rest[64];
        std::vector<const uchar *> many;
        const uchar **shifted = rest;
        if (taps > 64) {
            many.resize(size_t(taps));
            shifted = many.data();
        }
        for (int t = 0; t < taps; ++t)
            shifted[t] = rows[t] + k;
        ColumnsPortable(shifted, weights, taps, bytes - k, out + k);
    }
}

inline __m128i SumSse2(const int16_t *row, const TAxis::TTaps *taps, const TAxis::TTaps *end)
{
    __m128i sum = _mm_set1_epi32(1 << (SecondShift - 1));
    for (; taps < end; ++taps) {
        const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + taps->First));
        const __m128i q = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + taps->Second));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(p, q), _mm_set1_epi32(taps->Weights)));
    }
    return _mm_srai_epi32(sum, SecondShift);
}

// One output row of the second pass, two pixels at a time.
void RowSse2(const int16_t *row, const TAxis &across, int width, uchar *to)
{
    const TAxis::TTaps *taps = across.Taps.data();
    const int *end = across.TapsEnd.data();
    int x = 0, at = 0;
    for (; x + 2 <= width; x += 2, to += 6) {
        const __m128i a = SumSse2(row, taps + at, taps + end[x]);
        const __m128i b = SumSse2(row, taps + end[x], taps + end[x + 1]);
        at = end[x + 1];
        const __m128i words = _mm_packs_epi32(a, b);
        const quint64 two = quint64(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
        // Format_RGB32 keeps blue in the lowest byte; RGB888 is R, G, B.
        to[0] = uchar(two >> 16);
        to[1] = uchar(two >> 8);
        to[2] = uchar(two);
        to[3] = uchar(two >> 48);
        to[4] = uchar(two >> 40);
        to[5] = uchar(two >> 32);
    }
    if (x < width) {
        const __m128i a = SumSse2(row, taps + at, taps + end[x]);
        const __m128i words = _mm_packs_epi32(a, a);
        const quint32 pixel = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        to[0] = uchar(pixel >> 16);
        to[1] = uchar(pixel >> 8);
        to[2] = uchar(pixel);
    }
}
#endif

template <bool Simd>
QImage Reduce(const QImage &source, QSize size)
{
    if (!AreaReduces(source, size))
        return QImage();
    const int width = size.width(), height = size.height();
    QImage out(width, height, QImage::Format_RGB888);
    if (out.isNull())
        return QImage();
    const TAxis across = MakeAxis(source.width(), width);
    const TAxis down = MakeAxis(source.height(), height);
    const int bytes = source.width() * 4;
    std::vector<int16_t> row(size_t(bytes) + 8);
    std::vector<const uchar *> rows;
    for (int y = 0; y < height; ++y) {
        const int first = down.First[size_t(y)], taps = down.Count[size_t(y)];
        rows.resize(size_t(taps));
        for (int t = 0; t < taps; ++t)
            rows[size_t(t)] = source.constScanLine(down.Index[size_t(first + t)]);
#if defined(__SSE2__)
        if (Simd)
            ColumnsSse2(rows.data(), down.Weight.data() + first, down.Pair.data() + first / 2, taps, bytes,
                        row.data());
        else
#endif
            ColumnsPortable(rows.data(), down.Weight.data() + first, taps, bytes, row.data());

        uchar *to = out.scanLine(y);
#if defined(__SSE2__)
        if (Simd) {
            RowSse2(row.data(), across, width, to);
            continue;
        }
#endif
        for (int x = 0; x < width; ++x, to += 3) {
            const int at = across.First[size_t(x)];
            const quint32 pixel =
                PixelPortable(row.data(), across.Index.data() + at, across.Weight.data() + at, across.Count[size_t(x)]);
            // Format_RGB32 keeps blue in the lowest byte; RGB888 is R, G, B.
            to[0] = uchar(pixel >> 16);
            to[1] = uchar(pixel >> 8);
            to[2] = uchar(pixel);
        }
    }
    return out;
}

} // namespace

bool AreaReduces(const QImage &source, QSize size)
{
    constexpr int MaxSide = 1 << 16;
    return source.format() == QImage::Format_RGB32 && !size.isEmpty() && size.width() <= source.width()
           && size.height() <= source.height() && source.width() <= MaxSide && source.height() <= MaxSide;
}

QImage AreaReduce(const QImage &source, QSize size)
{
    return Reduce<true>(source, size);
}

namespace AreaReduceDetail {
QImage AreaReducePortable(const QImage &source, QSize size)
{
    return Reduce<false>(source, size);
}
} // namespace AreaReduceDetail
