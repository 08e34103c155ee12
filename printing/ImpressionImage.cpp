#include "printing/ImpressionImage.h"

TQuickReportImage *QuickReportImage = nullptr;

TQuickReportImage::TQuickReportImage(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral(" Aperçu avant impression"));
    hide();
}

void TQuickReportImage::PrintPicture(const TPicture &) {}
