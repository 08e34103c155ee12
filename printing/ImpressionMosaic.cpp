#include "printing/ImpressionMosaic.h"

TQuickReportMosaic *QuickReportMosaic = nullptr;

TQuickReportMosaic::TQuickReportMosaic(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral(" Aperçu avant impression"));
    hide();
}

void TQuickReportMosaic::Preview() {}
void TQuickReportMosaic::Print() {}
