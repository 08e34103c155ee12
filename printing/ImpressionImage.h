// The single-picture report: one picture on one A4 page.
#pragma once

#include "platform/report/QuickRpt.h"

class TPicture;

class TQuickReportImage : public TQuickRep
{
    Q_OBJECT
public:
    explicit TQuickReportImage(QWidget *parent = nullptr);

    TQRBand *QRBand1 = nullptr;          // detail band
    TQRImageAdapter *QRImage1 = nullptr; // the picture box
    TQRBand *PageFooterBand1 = nullptr;  // page footer band

    // Copies the picture into the report's picture box and prints the report
    // straight to its printer. Ignored while the report is printing.
    void PrintPicture(const TPicture &picture);
};

extern TQuickReportImage *QuickReportImage;
