// Where the report engine puts things: the band flow over pages and columns,
// the conversion of paper positions to device pixels, and the rule that
// places a picture in its box. Pure functions: the engine's drawing only
// follows what they say.
//
// Paper lengths are kept in tenths of a millimetre. Band positions are whole
// tenths; the controls inside a band may sit at fractions of a tenth.
#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

// A length in millimetres rounded to whole tenths of a millimetre.
int QRTenths(double millimetres);

// The page as the band flow sees it, in tenths of a millimetre.
struct TQRPageSetup
{
    int PaperWidth = 2100;
    int PaperLength = 2970;
    int TopMargin = 100;
    int BottomMargin = 100;
    int LeftMargin = 100;
    int RightMargin = 100;
    int Columns = 1;
};

// Width of one column: the printable width shared out in whole tenths.
int QRColumnWidth(const TQRPageSetup &page);

// How many detail bands of bandHeight one column takes above a page footer of
// footerHeight (all in tenths). The band at the top of a column is always
// placed; each further one needs the space left below the current position,
// down to the footer, to be at least the band's height.
int QRBandsPerColumn(const TQRPageSetup &page, int bandHeight, int footerHeight);

// Where the detail band number index (from 0) of a report lands.
struct TQRBandPlace
{
    int Page = 0;   // from 1
    int Column = 0; // from 0
    int Row = 0;    // from 0, within the column
    int Left = 0;   // band's top-left corner on the paper, tenths of a mm
    int Top = 0;
    bool operator==(const TQRBandPlace &) const = default;
};
TQRBandPlace QRDetailPlace(const TQRPageSetup &page, int bandHeight, int footerHeight, int index);

// Pages a report of detailCount detail bands fills (0 for none).
int QRPageCount(const TQRPageSetup &page, int bandHeight, int footerHeight, int detailCount);

// Top of the page footer on the paper, in tenths.
int QRFooterTop(const TQRPageSetup &page, int footerHeight);

// A control's rectangle on the paper (tenths) from its band's place and its
// own rectangle within the band (tenths).
QRectF QRPaperRect(const TQRBandPlace &place, const QRectF &inBand);

// A paper rectangle in tenths of a millimetre turned into device pixels at
// dpi dots per inch; each edge is rounded to the nearest pixel.
QRect QRDeviceRect(const QRectF &tenths, double dpi);

// Placing a picture in its box.
struct TQRPicturePlacement
{
    enum Kind { FillWhite, Stretched, Natural };
    Kind How = FillWhite;
    QRect Target; // device pixels, right and bottom exclusive (width = R - L)
    bool Clip = false; // natural size: drawing is clipped to the box
};

// box: the box on the device (L, T, R, B as left, top, left+width, top+height);
// picture: the picture's full pixel size (empty for no picture); design: the
// box's size in screen pixels; screenPPI: screen pixels per inch; dpi: the
// device's dots per inch.
TQRPicturePlacement QRPlacePicture(const QRect &box, QSize picture, QSize design, bool center,
                                   bool stretch, double screenPPI, double dpi);

// The pictures' own resolution on the device. A picture is sent to a printer
// with no more pixels than it needs at 300 pixels per inch over the place it
// is drawn in, or the device's resolution where that is lower: more is not
// seen on paper and only makes the job large and slow.
inline constexpr double QRMaxPictureDpi = 300;
double QRPictureDpi(double deviceDpi);

// The largest pixel size a picture drawn over deviceSize device pixels of a
// device of deviceDpi is sent with: the place at QRPictureDpi, each side
// truncated (never more than 300 pixels per inch), at least 1.
QSize QRPictureSize(QSize deviceSize, double deviceDpi);
