#include "platform/graphics/RowReduce.h"

#include <algorithm>
#include <cmath>
#include <cstring>

QSize RowReductionSize(QSize full, QSize shownWithin)
{
    if (!shownWithin.isValid() || shownWithin.isEmpty() || full.isEmpty())
        return full;
    const QSize fitted = full.scaled(shownWithin, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QSize kept(std::min<qint64>(full.width(), qint64(fitted.width()) * RowReductionMargin),
                     std::min<qint64>(full.height(), qint64(fitted.height()) * RowReductionMargin));
    // Less than twice smaller: not worth a pass of its own.
    if (qint64(kept.width()) * 2 > full.width() && qint64(kept.height()) * 2 > full.height())
        return full;
    return kept;
}

namespace {

// Source pixel (or row) i covers [i, i + 1) of the picture, that is
// [i * scale, (i + 1) * scale) of the result (scale at most 1): within one
// result pixel, or across the border of two. The first of them, and the share
// of the source pixel that goes to it (the rest goes to the next).
struct TSplit
{
    int First;
    float Share;
};

TSplit Split(int i, double scale, int resultSide)
{
    const double from = i * scale, to = (i + 1) * scale;
    const int first = std::min(int(from), resultSide - 1);
    return {first, to <= first + 1 ? 1.f : float((first + 1 - from) / scale)};
}

} // namespace

QImage ReducedForShowing(const QImage &picture, QSize shownWithin)
{
    const QImage::Format format = picture.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return picture;
    const QSize size = RowReductionSize(picture.size(), shownWithin);
    if (size == picture.size())
        return picture;
    const bool alpha = format != QImage::Format_RGB32;
    TRowReducer reducer(picture.width(), picture.height(), size, alpha,
                        format == QImage::Format_ARGB32_Premultiplied);
    if (!reducer.Valid())
        return picture;
    const size_t row = size_t(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(reducer.Row(), picture.constScanLine(y), row);
        reducer.Push();
    }
    return reducer.Take();
}

TRowReducer::TRowReducer(int width, int height, QSize size, bool alpha, bool premultiplied)
    : FWidth(width), FHeight(height), FAlpha(alpha), FPremultiplied(alpha && premultiplied)
{
    if (width <= 0 || height <= 0)
        return;
    size = size.boundedTo(QSize(width, height)).expandedTo(QSize(1, 1));
    FReduces = size != QSize(width, height);
    FResult = QImage(FReduces ? size : QSize(width, height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (FResult.isNull() || !FReduces)
        return;
    try {
        FLine.resize(size_t(width) * 4);
        FColumn.resize(size_t(width));
        FShare.resize(size_t(width));
        FLineSums.assign(size_t(size.width()) * 4, 0.f);
        FSums[0].assign(size_t(size.width()) * 4, 0.f);
        FSums[1].assign(size_t(size.width()) * 4, 0.f);
    } catch (const std::bad_alloc &) {
        FResult = QImage();
        return;
    }
    const double scale = double(size.width()) / width;
    for (int x = 0; x < width; ++x) {
        const TSplit split = Split(x, scale, size.width());
        FColumn[size_t(x)] = split.First;
        FShare[size_t(x)] = split.Share;
    }
}

uchar *TRowReducer::Row()
{
    if (!FReduces)
        return FResult.scanLine(std::min(FRow, FHeight - 1));
    return FLine.data();
}

void TRowReducer::Push()
{
    if (FRow >= FHeight)
        return;
    const int y = FRow++;
    if (!FReduces)
        return;
    const int h = FResult.height();
    // Along the row: each pixel's share to its result column, the rest to
    // the next one.
    std::fill(FLineSums.begin(), FLineSums.end(), 0.f);
    const auto *p = reinterpret_cast<const QRgb *>(FLine.data());
    float *line = FLineSums.data();
    for (int x = 0; x < FWidth; ++x) {
        const QRgb c = FAlpha && !FPremultiplied ? qPremultiply(p[x]) : p[x];
        const float v[4] = {float(qBlue(c)), float(qGreen(c)), float(qRed(c)), FAlpha ? float(qAlpha(c)) : 255.f};
        float *at = line + size_t(FColumn[size_t(x)]) * 4;
        const float share = FShare[size_t(x)];
        if (share >= 1.f) {
            for (int i = 0; i < 4; ++i)
                at[i] += v[i];
        } else {
            for (int i = 0; i < 4; ++i) {
                at[i] += v[i] * share;
                at[i + 4] += v[i] * (1.f - share);
            }
        }
    }
    // Down the columns: the row's share to its result row, the rest to the
    // next one, which is then complete.
    const auto [row, share] = Split(y, double(h) / FHeight, h);
    EmitRowsBefore(row); // rows with nothing more to come
    for (size_t i = 0; i < FLineSums.size(); ++i) {
        FSums[0][i] += FLineSums[i] * share;
        if (share < 1.f)
            FSums[1][i] += FLineSums[i] * (1.f - share);
    }
    if (FRow == FHeight)
        EmitRowsBefore(h);
}

void TRowReducer::EmitRowsBefore(int row)
{
    for (; FSumsRow < row; ++FSumsRow) {
        EmitRow(FSumsRow);
        std::swap(FSums[0], FSums[1]);
        std::fill(FSums[1].begin(), FSums[1].end(), 0.f);
    }
}

void TRowReducer::EmitRow(int y)
{
    // Each result pixel covers (width / w) x (height / h) source pixels.
    const float area = float(double(FWidth) / FResult.width() * (double(FHeight) / FResult.height()));
    const auto level = [area](float sum) { return std::clamp(int(std::lround(sum / area)), 0, 255); };
    auto *out = reinterpret_cast<QRgb *>(FResult.scanLine(y));
    const float *s = FSums[0].data();
    for (int x = 0; x < FResult.width(); ++x, s += 4) {
        const int a = FAlpha ? level(s[3]) : 255;
        const int r = std::min(level(s[2]), a), g = std::min(level(s[1]), a), b = std::min(level(s[0]), a);
        out[x] = qRgba(r, g, b, a);
    }
}

QImage TRowReducer::Take()
{
    if (FAlpha && FReduces) {
        // The means are premultiplied ones.
        FResult.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        if (!FPremultiplied)
            FResult.convertTo(QImage::Format_ARGB32);
    }
    return std::move(FResult);
}
