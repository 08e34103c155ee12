/*
 * Works out where a report's detail bands fall on the paper and turns those positions into device
 * pixels. QRDetailPlace builds on the bands that fit in a column and on the column width, and
 * QRPageCount asks it where the last band lands. The resulting place shifts a control's rectangle
 * onto the paper, ready for QRDeviceRect. No state is kept, so results agree only when the same
 * page, band height and footer height are passed throughout.
 */
#include "platform/report/QRLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int QRTenths(double millimetres)
{
    return int(std::lround(millimetres * 10.0));
}

int QRColumnWidth(const TQRPageSetup &page)
{
    // A column count below 1 is taken as 1, which avoids dividing by zero. The division drops the
    // remainder: 1900 tenths in 3 columns gives 633 each.
    const int columns = std::max(1, page.Columns);
    return (page.PaperWidth - page.LeftMargin - page.RightMargin) / columns;
}

namespace {

// Space left for a band whose top would be at position, down to the footer.
int SpaceLeft(const TQRPageSetup &page, int footerHeight, int position)
{
    return page.PaperLength - page.BottomMargin - footerHeight - position;
}

} // namespace

int QRBandsPerColumn(const TQRPageSetup &page, int bandHeight, int footerHeight)
{
    if (bandHeight <= 0)
        return 1; // a band without height never fills a column; treat it as one
    int count = 1;
    // Top of the next band. On the default page with bands of 500 and a footer of 100, it goes
    // from 600 to 2600, where only 170 is left, so 5 bands fit.
    int position = page.TopMargin + bandHeight;
    while (SpaceLeft(page, footerHeight, position) >= bandHeight) {
        ++count;
        position += bandHeight;
    }
    return count;
}

TQRBandPlace QRDetailPlace(const TQRPageSetup &page, int bandHeight, int footerHeight, int index)
{
    const int perColumn = QRBandsPerColumn(page, bandHeight, footerHeight);
    const int columns = std::max(1, page.Columns);
    const int perPage = perColumn * columns;
    TQRBandPlace place;
    // Bands run down a column, then on to the next column, then the next page. With 5 per column
    // and 2 columns, index 17 is page 2, column 1, row 2.
    place.Page = index / perPage + 1;
    place.Column = (index % perPage) / perColumn;
    place.Row = (index % perPage) % perColumn;
    place.Left = page.LeftMargin + QRColumnWidth(page) * place.Column;
    place.Top = page.TopMargin + bandHeight * place.Row;
    return place;
}

int QRPageCount(const TQRPageSetup &page, int bandHeight, int footerHeight, int detailCount)
{
    if (detailCount <= 0)
        return 0;
    return QRDetailPlace(page, bandHeight, footerHeight, detailCount - 1).Page;
}

int QRFooterTop(const TQRPageSetup &page, int footerHeight)
{
    return page.PaperLength - page.BottomMargin - footerHeight;
}

QRectF QRPaperRect(const TQRBandPlace &place, const QRectF &inBand)
{
    return inBand.translated(place.Left, place.Top);
}

QRect QRDeviceRect(const QRectF &tenths, double dpi)
{
    const double scale = dpi / 254.0;
    const int left = int(std::lround(tenths.left() * scale));
    const int top = int(std::lround(tenths.top() * scale));
    // Rounding the far edge itself, not the width, makes touching rectangles share an edge, though
    // equal widths may differ by a pixel.
    const int right = int(std::lround((tenths.left() + tenths.width()) * scale));
    const int bottom = int(std::lround((tenths.top() + tenths.height()) * scale));
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

TQRPicturePlacement QRPlacePicture(const QRect &box, QSize picture, QSize design, bool center,
                                   bool stretch, double screenPPI, double dpi)
{
    TQRPicturePlacement result;
    if (picture.isEmpty()) {
        result.How = TQRPicturePlacement::FillWhite;
        result.Target = box;
        return result;
    }
    const int pw = picture.width();
    const int ph = picture.height();
    const int L = box.left();
    const int T = box.top();
    const int W = box.width();
    const int H = box.height();

    // Even with stretch set, a picture no larger than the design size both ways is drawn at
    // natural size.
    if (stretch && (pw > design.width() || ph > design.height())) {
        result.How = TQRPicturePlacement::Stretched;
        // An empty box would divide by zero below.
        if (pw <= 0 || ph <= 0 || W <= 0 || H <= 0) {
            result.Target = box;
        } else if (double(pw) / W > double(ph) / H) {
            // Relatively wider: full width, height in proportion, centred vertically.
            // The product is taken in 64 bits so that large boxes at high
            // resolutions cannot overflow.
            const int h = int(std::int64_t(ph) * W / pw);
            const int d = (H - h) / 2;
            result.Target = QRect(L, T + d, W, h);
        } else {
            const int w = int(std::int64_t(pw) * H / ph);
            const int d = (W - w) / 2;
            result.Target = QRect(L + d, T, w, H);
        }
        return result;
    }

    // Natural size: each picture pixel is 1/PPI inch; halves round to even.
    result.How = TQRPicturePlacement::Natural;
    const double perTenth = dpi / 254.0;
    // 96 pixels at 96 PPI become 254 tenths, or 300 pixels at 300 dpi.
    const int w = int(std::nearbyint(pw / screenPPI * 254.0 * perTenth));
    const int h = int(std::nearbyint(ph / screenPPI * 254.0 * perTenth));
    int x = L;
    int y = T;
    if (center) {
        // Negative when the picture is wider than the box, so it overhangs both sides and needs
        // the clip.
        x += (W - w) / 2;
        y += (H - h) / 2;
    }
    result.Target = QRect(x, y, w, h);
    result.Clip = true;
    return result;
}

double QRPictureDpi(double deviceDpi)
{
    return std::min(deviceDpi, QRMaxPictureDpi);
}

QSize QRPictureSize(QSize deviceSize, double deviceDpi)
{
    if (deviceSize.isEmpty() || deviceDpi <= QRMaxPictureDpi)
        return deviceSize;
    // The margin keeps exact quotients (1712 at 1200 dpi is 428) from
    // dropping a pixel to rounding.
    const double scale = QRMaxPictureDpi / deviceDpi;
    // At 1200 dpi, 3 pixels scale to 0.75, which is raised to 1.
    auto side = [scale](int pixels) { return std::max(1, int(std::floor(pixels * scale + 1e-9))); };
    return QSize(side(deviceSize.width()), side(deviceSize.height()));
}
