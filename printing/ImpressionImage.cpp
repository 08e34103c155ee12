/*
 * Builds a fixed one-picture layout once, then prints different pictures by refilling the same box
 * before each run.
 */
#include "printing/ImpressionImage.h"

TQuickReportImage *QuickReportImage = nullptr;

TQuickReportImage::TQuickReportImage(QWidget *parent)
    : TQuickRep(parent)
{
    ReportTitle = QStringLiteral(" Aperçu avant impression");
    setWindowTitle(ReportTitle);
    Page.Columns = 1;

    QRBand1 = AddBand(TQRBandType::rbDetail, 275.96, 189.97);
    QRImage1 = QRBand1->AddImage();
    QRImage1->SetBounds(10.32, 11.64, 169.33, 254.00, QSize(640, 960));
    QRImage1->Center = true;
    QRImage1->Stretch = true;
    QRImage1->AutoSize = false;
    PageFooterBand1 = AddBand(TQRBandType::rbPageFooter, 13.23, 189.97);
}

void TQuickReportImage::PrintPicture(const TPicture &picture)
{
    if (Running())
        return;
    // One box serves every run, so it is refilled only after the check above has found none in
    // progress.
    QRImage1->Picture.Assign(picture);
    Print();
}
