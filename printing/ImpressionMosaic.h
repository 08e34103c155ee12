// The thumbnail-sheet report: the folder's pictures, 24 to an A4 page.
#pragma once

#include <QWidget>

class TQuickReportMosaic : public QWidget
{
    Q_OBJECT
public:
    explicit TQuickReportMosaic(QWidget *parent = nullptr);

    void Preview();
    void Print();
};

extern TQuickReportMosaic *QuickReportMosaic;
