// A non-visual component that keeps a control centred on its reference: its
// parent, or for a top-level window the window that owns it.
#pragma once

#include "platform/system/Exception.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Raised when the control to centre is a child window of a multiple-document
// area, which the component cannot place.
class EssNotMdiChild : public Exception
{
public:
    EssNotMdiChild();
};

class TssCentreControl : public QObject
{
    Q_OBJECT
public:
    // A widget owner becomes the control to centre (without centring yet).
    explicit TssCentreControl(QObject *owner = nullptr);

    QWidget *Control() const { return FControl; }
    // Stores the control and centres it. A window that is a child of a
    // multiple-document area is refused with EssNotMdiChild and not stored.
    void SetControl(QWidget *control);

    // Called after each centring, with the component.
    std::function<void(TssCentreControl *)> OnCentre;

    // Moves the control to the centre of its reference rectangle.
    void Centre();

    // While loading, Centre() does nothing; Loaded() ends it, takes the owner
    // as the control when none was set, and centres.
    void BeginLoading() { FLoading = true; }
    void Loaded();
    bool Loading() const { return FLoading; }

    // The widget Centre() measures against, or nullptr for the screen.
    QWidget *Reference() const;

    // True for a window placed in a multiple-document area (a QMdiSubWindow,
    // or the widget it holds).
    static bool IsMdiChild(const QWidget *widget);

private:
    QPointer<QWidget> FControl;
    bool FLoading = false;
};
