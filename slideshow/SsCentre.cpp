/*
 * Centres a widget over a reference found by walking up its parents and owners, or over the screen
 * when there is none. Centre() asks Reference() for that widget, picks the rectangle to measure,
 * and moves the control. A control inside a parent is placed in that parent's coordinates; a form
 * is placed in global ones and then kept on the screen. SetControl() and Loaded() both end in
 * Centre(), which does nothing while loading.
 */
#include "slideshow/SsCentre.h"

#include "app/Pincipal.h"
#include "app/Startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>

EssNotMdiChild::EssNotMdiChild()
    : Exception(QStringLiteral("Cannot centre MDI child windows"))
{
}

namespace {

// A window of its own, or a child window of a multiple-document area; the
// other widgets are controls inside a form.
bool IsForm(const QWidget *widget)
{
    return widget && (widget->isWindow() || TssCentreControl::IsMdiChild(widget));
}

// The widget a control lies in; forms have none (the parentWidget() of a
// window is only the window that owns it).
QWidget *ParentOf(const QWidget *widget)
{
    return IsForm(widget) ? nullptr : widget->parentWidget();
}

// The program's main window.
QWidget *MainForm()
{
    return PrincipalForm;
}

QSize VirtualScreenSize()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return QSize(0, 0);
    // The width spans the whole virtual desktop, the height is the primary screen's alone.
    return QSize(primary->virtualGeometry().width(), primary->geometry().height());
}

QRect BoundsOf(const QWidget *widget)
{
    // A form is measured with its frame, matching move(), which places a window by its frame
    // corner.
    return IsForm(widget) ? widget->frameGeometry() : widget->geometry();
}

} // namespace

TssCentreControl::TssCentreControl(QObject *owner)
    : QObject(owner)
{
    if (auto *widget = qobject_cast<QWidget *>(owner))
        FControl = widget;
}

bool TssCentreControl::IsMdiChild(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QMdiSubWindow *>(widget))
        return true;
    return qobject_cast<const QMdiSubWindow *>(widget->parentWidget()) != nullptr;
}

void TssCentreControl::SetControl(QWidget *control)
{
    if (IsMdiChild(control))
        throw EssNotMdiChild();
    FControl = control;
    Centre();
}

void TssCentreControl::Loaded()
{
    // Cleared first, as Centre() would otherwise return at once.
    FLoading = false;
    if (!FControl)
        FControl = qobject_cast<QWidget *>(parent());
    Centre();
}

QWidget *TssCentreControl::Reference() const
{
    QWidget *control = FControl;
    if (!control)
        return nullptr;
    QObject *subject = control;
    for (;;) {
        if (auto *widget = qobject_cast<QWidget *>(subject)) {
            // Can only succeed on the first pass: the loop climbs on only through owners that are
            // not widgets.
            if (QWidget *parent = ParentOf(widget))
                return parent;
        }
        QObject *owner = subject->parent();
        // A window made without an owner belongs to the application.
        if (!owner && subject->isWidgetType() && static_cast<QWidget *>(subject)->isWindow())
            owner = QCoreApplication::instance();
        if (!owner)
            return nullptr;
        if (auto *widget = qobject_cast<QWidget *>(owner))
            return widget;
        if (owner == QCoreApplication::instance()) {
            QWidget *main = MainForm();
            // The main window cannot be its own reference, so it is centred on the screen.
            return main == control ? nullptr : main;
        }
        subject = owner;
    }
}

void TssCentreControl::Centre()
{
    // The QPointer turns null when the control is destroyed, so a late call ends here.
    QWidget *control = FControl;
    if (FLoading || !control)
        return;
    QWidget *reference = Reference();

    QRect area;
    // Two forms are compared by their outer frames; otherwise the reference's inner area counts.
    if (reference && IsForm(reference) && IsForm(control))
        area = reference->frameGeometry();
    else if (reference)
        area = reference->rect();
    else
        area = QRect(QPoint(0, 0), VirtualScreenSize());

    const QRect bounds = BoundsOf(control);
    QPoint at((area.width() - bounds.width()) / 2, (area.height() - bounds.height()) / 2);

    // Only a control without a parent widget needs global coordinates and the screen limits.
    if (!ParentOf(control)) {
        if (reference && IsForm(reference)) {
            at += reference->frameGeometry().topLeft();
            // A child window's position is in its area's coordinates.
            if (IsMdiChild(reference))
                if (QWidget *through = reference->parentWidget())
                    at = through->mapToGlobal(at);
        } else if (reference) {
            at = reference->mapToGlobal(at);
        }
        // The right and bottom limits come first, so a window larger than the screen still ends
        // with its corner at 0. With a screen 1920 wide, a 400 wide window at 1700 moves to 1520.
        const QSize screen = VirtualScreenSize();
        if (at.x() + bounds.width() > screen.width())
            at.setX(screen.width() - bounds.width());
        if (at.x() < 0)
            at.setX(0);
        if (at.y() + bounds.height() > screen.height())
            at.setY(screen.height() - bounds.height());
        if (at.y() < 0)
            at.setY(0);
    }
    control->move(at);
    if (OnCentre)
        OnCentre(this);
}
