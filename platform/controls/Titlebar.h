// A non-visual component that shows or hides its owner window's title bar.
#pragma once

#include <QObject>

class QWidget;

class TTitlebar : public QObject
{
    Q_OBJECT
public:
    explicit TTitlebar(QWidget *owner);

    bool Visible() const { return FVisible; }
    // Hiding acts only on an ordinary window or dialog that still has its
    // title bar: it becomes a frameless dialog. The window's client area keeps
    // its size, so its outer height shrinks by the title bar's height, which
    // RemovedHeight() then reports.
    void SetVisible(bool visible);

    int RemovedHeight() const { return FRemovedHeight; }

private:
    QWidget *FOwner = nullptr;
    bool FVisible = true;
    int FRemovedHeight = 0;
};
