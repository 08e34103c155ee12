/*
 * Keeps one loan of memory per thread, which NewDecodedPicture spends on the first picture that
 * fits, falling back to QImage's own allocation.
 */
#include "platform/graphics/LentPixels.h"

#include "platform/graphics/DecodeSupport.h"

#include <climits>

namespace {

struct TLoan
{
    uchar *Data = nullptr;
    qint64 Bytes = 0;
    bool Taken = false;
};

thread_local TLoan Loan;

} // namespace

TLentPixels::TLentPixels(uchar *data, qint64 bytes)
    : FOuterData(Loan.Data), FOuterBytes(Loan.Bytes), FOuterTaken(Loan.Taken)
{
    Loan = TLoan{data, data ? bytes : 0, false};
}

TLentPixels::~TLentPixels()
{
    // Taken comes back too, so an outer loan already spent is not handed out twice.
    Loan = TLoan{FOuterData, FOuterBytes, FOuterTaken};
}

namespace GraphicsDetail {

QImage NewDecodedPicture(int width, int height, QImage::Format format)
{
    if (Loan.Data && !Loan.Taken && width > 0 && height > 0) {
        // Rows 32-bit aligned, as QImage makes them.
        const int depth = QImage::toPixelFormat(format).bitsPerPixel();
        // A row of 3 pixels at 24 bits is 72 bits, rounded up to 12 bytes.
        const qint64 bytesPerLine = (qint64(width) * depth + 31) / 32 * 4;
        // The INT_MAX bound keeps the product within qint64.
        if (depth > 0 && bytesPerLine <= qint64(INT_MAX) && bytesPerLine * height <= Loan.Bytes) {
            Loan.Taken = true;
            return QImage(Loan.Data, width, height, qsizetype(bytesPerLine), format);
        }
    }
    return QImage(width, height, format);
}

} // namespace GraphicsDetail
