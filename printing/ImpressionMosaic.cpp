#include "printing/ImpressionMosaic.h"

#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/FileCtrl.h"
#include "platform/report/QRPrefetch.h"

#include <algorithm>

TQuickReportMosaic *QuickReportMosaic = nullptr;

TQuickReportMosaic::TQuickReportMosaic(QWidget *parent)
    : TQuickRep(parent)
    , FPrefetch(std::make_unique<TQRPicturePrefetch>())
{
    ReportTitle = QStringLiteral(" Aperçu avant impression");
    setWindowTitle(ReportTitle);
    Page.Columns = 4;

    QRBand1 = AddBand(TQRBandType::rbDetail, 43.13, 47.36);
    QRImageNOM = QRBand1->AddImage();
    QRImageNOM->SetBounds(5.56, 3.44, 36.25, 36.25, QSize(137, 137));
    QRImageNOM->Center = true;
    QRImageNOM->Stretch = true;
    QRImageNOM->AutoSize = false;
    // The design picture, replaced before any cell prints.
    QRImageNOM->Picture.SetGraphic(std::make_unique<TBitmap>(105, 105));
    PageFooterBand1 = AddBand(TQRBandType::rbPageFooter, 13.23, 189.97);

    BeforePrint = [this](TQuickRep *sender, bool &printReport) { QuickRepBeforePrint(sender, printReport); };
    OnNeedData = [this](QObject *sender, bool &moreData) { QuickRepNeedData(sender, moreData); };
}

TQuickReportMosaic::~TQuickReportMosaic() = default;

void TQuickReportMosaic::QuickRepBeforePrint(TQuickRep *, bool &)
{
    FileIndex = 0;
}

void TQuickReportMosaic::QuickRepNeedData(QObject *, bool &moreData)
{
    const TFileListBox *list = PrincipalForm ? PrincipalForm->FileListBox1 : nullptr;
    const int count = list ? list->Count() : 0;
    moreData = count > FileIndex;
    if (!moreData)
        return;
    // The list is read afresh at every call: the entries ahead are decoded
    // meanwhile, and taken only if they are still the same files.
    const int ahead = std::min(count, FileIndex + FPrefetch->Depth());
    for (int i = FileIndex; i < ahead; ++i)
        FPrefetch->Schedule(i, list->Item(i));
    FPrefetch->Load(FileIndex, list->Item(FileIndex), QRImageNOM->Picture);
    // Photographs may go to the printer as JPEG; other pictures keep every pixel.
    QRImageNOM->Coding = QRCodingForFile(list->Item(FileIndex));
    ++FileIndex;
}

void TQuickReportMosaic::RunStarted()
{
    // Each cell's picture is decoded at the size it is sent to the device
    // with: its box there, at the pictures' resolution.
    FPrefetch->Reset(PictureBoxSize(*QRImageNOM));
}

void TQuickReportMosaic::RunFinished()
{
    FPrefetch->Reset(QSize());
}
