// The thumbnail-sheet report: the folder's pictures, 24 to an A4 page.
#pragma once

#include "platform/report/QuickRpt.h"

#include <memory>

class TQRPicturePrefetch;

class TQuickReportMosaic : public TQuickRep
{
    Q_OBJECT
public:
    explicit TQuickReportMosaic(QWidget *parent = nullptr);
    ~TQuickReportMosaic() override;

    TQRBand *QRBand1 = nullptr;            // detail band: one cell per picture
    TQRImageAdapter *QRImageNOM = nullptr; // the cell's picture box
    TQRBand *PageFooterBand1 = nullptr;    // page footer band

    // Index in the main window's picture file list of the next file to load.
    int FileIndex = 0;

    void QuickRepBeforePrint(TQuickRep *sender, bool &printReport);
    void QuickRepNeedData(QObject *sender, bool &moreData);

    using TQuickRep::Print;

protected:
    void RunStarted() override;
    void RunFinished() override;

private:
    std::unique_ptr<TQRPicturePrefetch> FPrefetch;
};

extern TQuickReportMosaic *QuickReportMosaic;
