// The single-picture report: one picture on one A4 page.
#pragma once

#include <QWidget>

class TPicture;

class TQuickReportImage : public QWidget
{
    Q_OBJECT
public:
    explicit TQuickReportImage(QWidget *parent = nullptr);

    // Copies the picture into the report's picture box and prints the report
    // straight to its printer.
    void PrintPicture(const TPicture &picture);
};

extern TQuickReportImage *QuickReportImage;
