#include "platform/graphics/AreaReduce.h"

#include "platform/system/ParallelParts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define AREA_REDUCE_AVX2 1
#endif

namespace {

constexpr int WeightOne = 1 << AreaWeightBits;
// The least source pixels a band of rows on a thread of its own is given.
constexpr qint64 BandSourcePixels = 1 << 20;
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
    // The pairs once more, for the pass along the rows eight pixels at a
    // time: pixels x and x + 4 of each eight side by side, each given as many
    // pairs as the pixel of the eight with the most (the others' last ones of
    // weight 0).
    // A pair is read as the eight lanes from its first tap's pixel on: that
    // pixel and the next, the second tap being the next one or of weight 0.
    struct TWidePair
    {
        int32_t Low, High;    // where pixels x and x + 4 read their pair
        int32_t Weights[8];   // x's pair of weights four times, then x + 4's
    };
    std::vector<int> WidePairs;  // per eight pixels: pairs per pixel
    std::vector<TWidePair> Wide; // per eight pixels, per x of the first four, per pair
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
    for (int x = 0; x + 8 <= to; x += 8) {
        int most = 0;
        for (int i = x; i < x + 8; ++i)
            most = std::max(most, axis.Count[size_t(i)] / 2);
        axis.WidePairs.push_back(most);
        for (int i = x; i < x + 4; ++i)
            for (int k = 0; k < most; ++k) {
                TAxis::TWidePair wide;
                const auto side = [&](int pixel, int32_t &at, int32_t *weights) {
                    const int pairs = axis.Count[size_t(pixel)] / 2, first = axis.First[size_t(pixel)] / 2;
                    const TAxis::TTaps &taps = axis.Taps[size_t(first + std::min(k, pairs - 1))];
                    at = taps.First;
                    for (int lane = 0; lane < 4; ++lane)
                        weights[lane] = k < pairs ? taps.Weights : 0;
                };
                side(i, wide.Low, wide.Weights);
                side(i + 4, wide.High, wide.Weights + 4);
                axis.Wide.push_back(wide);
            }
    }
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

// Calls pass with the rows from their byte k on: the end of a row that the
// SIMD code leaves to narrower code.
template <typename Pass>
void FromByte(const uchar *const *rows, int taps, int k, Pass pass)
{
    const uchar *few[64];
    std::vector<const uchar *> many;
    const uchar **shifted = few;
    if (taps > 64) {
        many.resize(size_t(taps));
        shifted = many.data();
    }
    for (int t = 0; t < taps; ++t)
        shifted[t] = rows[t] + k;
    pass(shifted);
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
    if (k < bytes)
        FromByte(rows, taps, k, [&](const uchar *const *rest) {
            ColumnsPortable(rest, weights, taps, bytes - k, out + k);
        });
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

#if defined(AREA_REDUCE_AVX2)
// The same first pass, 32 bytes at a time. AVX2's unpacks work within each
// half of a register, so the two halves of the sums are put back in order
// before they are stored.
__attribute__((target("avx2"))) void ColumnsAvx2(const uchar *const *rows, const int16_t *weights,
                                                 const int32_t *pairs, int taps, int bytes, int16_t *out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(1 << (FirstShift - 1));
    int k = 0;
    for (; k + 32 <= bytes; k += 32) {
        __m256i s0 = half, s1 = half, s2 = half, s3 = half;
        for (int t = 0; t < taps; t += 2) {
            const __m256i w = _mm256_set1_epi32(pairs[t / 2]);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[t] + k));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[t + 1] + k));
            const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
            const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), w));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), w));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), w));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), w));
        }
        // Bytes 0-7 | 16-23 and 8-15 | 24-31 of the 32.
        const __m256i low = _mm256_packs_epi32(_mm256_srai_epi32(s0, FirstShift), _mm256_srai_epi32(s1, FirstShift));
        const __m256i high = _mm256_packs_epi32(_mm256_srai_epi32(s2, FirstShift), _mm256_srai_epi32(s3, FirstShift));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k + 16), _mm256_permute2x128_si256(low, high, 0x31));
    }
    if (k < bytes)
        FromByte(rows, taps, k, [&](const uchar *const *rest) {
            ColumnsSse2(rest, weights, pairs, taps, bytes - k, out + k);
        });
}

__attribute__((target("avx2"))) inline __m128i SumAvx2(const int16_t *row, const TAxis::TTaps *taps,
                                                       const TAxis::TTaps *end)
{
    __m128i sum = _mm_set1_epi32(1 << (SecondShift - 1));
    for (; taps < end; ++taps) {
        const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + taps->First));
        const __m128i q = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + taps->Second));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(p, q), _mm_set1_epi32(taps->Weights)));
    }
    return _mm_srai_epi32(sum, SecondShift);
}

// One pair of taps of pixels x and x + 4, weighted.
__attribute__((target("avx2"))) inline __m256i WideTerm(const int16_t *row, const TAxis::TWidePair &pair,
                                                        __m256i interleave)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + pair.Low));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + pair.High));
    const __m256i both = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), interleave);
    return _mm256_madd_epi16(both, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pair.Weights)));
}

// The second pass eight pixels at a time (pixels x and x + 4 of each eight
// side by side in one register), then four at a time and one at a time; the
// bytes are put in R, G, B order by one shuffle.
__attribute__((target("avx2"))) void RowAvx2(const int16_t *row, const TAxis &across, int width, uchar *to)
{
    const TAxis::TTaps *taps = across.Taps.data();
    const int *end = across.TapsEnd.data();
    // Format_RGB32 keeps blue in the lowest byte; RGB888 is R, G, B.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i order2 = _mm256_broadcastsi128_si256(order);
    // A pair's two pixels, lanes 0-3 and 4-7, interleaved lane by lane.
    const __m256i interleave = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
    const __m256i half = _mm256_set1_epi32(1 << (SecondShift - 1));
    const int *groupPairs = across.WidePairs.data();
    const TAxis::TWidePair *wide = across.Wide.data();
    int x = 0;
    for (; x + 8 <= width; x += 8, to += 24) {
        const int pairs = *groupPairs++;
        __m256i r[4];
        if (pairs == 1) {
            // Each pixel over two source pixels at most, as in most cells.
            for (int i = 0; i < 4; ++i)
                r[i] = _mm256_srai_epi32(_mm256_add_epi32(half, WideTerm(row, wide[i], interleave)), SecondShift);
            wide += 4;
        } else {
            for (int i = 0; i < 4; ++i) {
                __m256i sum = half;
                for (int k = 0; k < pairs; ++k, ++wide)
                    sum = _mm256_add_epi32(sum, WideTerm(row, *wide, interleave));
                r[i] = _mm256_srai_epi32(sum, SecondShift);
            }
        }
        // Pixels x to x + 3 in the low half, x + 4 to x + 7 in the high one.
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
        const __m256i rgb = _mm256_shuffle_epi8(bytes, order2);
        // Sixteen bytes each, the last four of the first written again by the
        // second, and of the second by the pixels after it when there are.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm256_castsi256_si128(rgb));
        const __m128i second = _mm256_extracti128_si256(rgb, 1);
        if (x + 10 <= width) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 12), second);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to + 12), second);
            const quint32 last = quint32(_mm_cvtsi128_si32(_mm_srli_si128(second, 8)));
            std::memcpy(to + 20, &last, 4);
        }
    }
    int at = x > 0 ? end[x - 1] : 0;
    for (; x + 4 <= width; x += 4, to += 12) {
        const __m128i a = SumAvx2(row, taps + at, taps + end[x]);
        const __m128i b = SumAvx2(row, taps + end[x], taps + end[x + 1]);
        const __m128i c = SumAvx2(row, taps + end[x + 1], taps + end[x + 2]);
        const __m128i d = SumAvx2(row, taps + end[x + 2], taps + end[x + 3]);
        at = end[x + 3];
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        const __m128i rgb = _mm_shuffle_epi8(bytes, order);
        if (x + 6 <= width) {
            // Sixteen bytes: the last four are the next pixels', written
            // again with them.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), rgb);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to), rgb);
            const quint32 last = quint32(_mm_cvtsi128_si32(_mm_srli_si128(rgb, 8)));
            std::memcpy(to + 8, &last, 4);
        }
    }
    for (; x < width; ++x, to += 3) {
        const __m128i a = SumAvx2(row, taps + at, taps + end[x]);
        at = end[x];
        const __m128i words = _mm_packs_epi32(a, a);
        const quint32 pixel = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        to[0] = uchar(pixel >> 16);
        to[1] = uchar(pixel >> 8);
        to[2] = uchar(pixel);
    }
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The axes of the last reduction made on this thread, made again only for
// another size: a folder's pictures mostly share theirs.
const TAxis &AxisFor(int from, int to, bool across)
{
    struct TKept
    {
        int From = -1, To = -1;
        TAxis Axis;
    };
    thread_local TKept kept[2];
    TKept &k = kept[across ? 0 : 1];
    if (k.From != from || k.To != to) {
        k.Axis = MakeAxis(from, to);
        k.From = from;
        k.To = to;
    }
    return k.Axis;
}

enum class TCode { Portable, Sse2, Avx2 };

// Output rows [from, to) of the reduction into out.
template <TCode Code>
void ReduceRows(const QImage &source, const TAxis &across, const TAxis &down, QImage &out, int first, int last)
{
    const int width = out.width();
    const int bytes = source.width() * 4;
    std::vector<int16_t> row(size_t(bytes) + 8);
    std::vector<const uchar *> rows;
    for (int y = first; y < last; ++y) {
        const int tap = down.First[size_t(y)], taps = down.Count[size_t(y)];
        rows.resize(size_t(taps));
        for (int t = 0; t < taps; ++t)
            rows[size_t(t)] = source.constScanLine(down.Index[size_t(tap + t)]);
        uchar *to = out.scanLine(y);
#if defined(AREA_REDUCE_AVX2)
        if constexpr (Code == TCode::Avx2) {
            ColumnsAvx2(rows.data(), down.Weight.data() + tap, down.Pair.data() + tap / 2, taps, bytes,
                        row.data());
            RowAvx2(row.data(), across, width, to);
            continue;
        }
#endif
#if defined(__SSE2__)
        if constexpr (Code != TCode::Portable) {
            ColumnsSse2(rows.data(), down.Weight.data() + tap, down.Pair.data() + tap / 2, taps, bytes,
                        row.data());
            RowSse2(row.data(), across, width, to);
            continue;
        }
#endif
        ColumnsPortable(rows.data(), down.Weight.data() + tap, taps, bytes, row.data());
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
}

// Each output row depends on its own source rows alone: a large picture is
// reduced in bands of rows on several threads (a slide of a 12-megapixel
// photograph on a screen of ratio 2, about 12 ms on one core), with the
// same result.
template <TCode Code>
QImage Reduce(const QImage &source, QSize size, bool inBands)
{
    if (!AreaReduces(source, size))
        return QImage();
    QImage out(size.width(), size.height(), QImage::Format_RGB888);
    if (out.isNull())
        return QImage();
    // This thread's axes, only read by the bands' threads.
    const TAxis &across = AxisFor(source.width(), size.width(), true);
    const TAxis &down = AxisFor(source.height(), size.height(), false);
    const int height = size.height();
    const size_t bands = inBands ? std::min(PartsFor(qint64(source.width()) * source.height(), BandSourcePixels),
                                            size_t(height))
                                 : 1;
    RunInParts(bands, [&](size_t band) {
        ReduceRows<Code>(source, across, down, out, int(qint64(height) * qint64(band) / qint64(bands)),
                         int(qint64(height) * qint64(band + 1) / qint64(bands)));
    });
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
#if defined(AREA_REDUCE_AVX2)
    if (HasAvx2())
        return Reduce<TCode::Avx2>(source, size, true);
#endif
    return Reduce<TCode::Sse2>(source, size, true);
}

namespace AreaReduceDetail {
QImage AreaReducePortable(const QImage &source, QSize size)
{
    return Reduce<TCode::Portable>(source, size, false);
}

QImage AreaReduceSse2(const QImage &source, QSize size)
{
    return Reduce<TCode::Sse2>(source, size, false);
}
} // namespace AreaReduceDetail
