// The transition image control: holds one picture and reveals it in steps,
// driven by its own timer.
//
// Every step draws straight over what the control's area shows, without
// erasing first, so the parts a step does not cover keep what was shown
// before. The control keeps the image of what its area shows (ScreenImage(),
// in the screen's device pixels: the geometry of a step is in logical pixels,
// its drawing lands on the device pixels between the mapped edges);
// a step draws over that image and shows it at once, while a paint that is not
// a step (exposure, a changed picture, ...) starts that part again from what
// the parent paints there and draws the current state on it.
#pragma once

#include "platform/graphics/Graphics.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QTimer;

enum TMagnaType : quint8 {
    mtWipe,
    mtWipeLeft,
    mtWipeRight,
    mtWipeUp,
    mtWipeDown,
    mtTurnLeft,
    mtTurnRight,
    mtTurnUp,
    mtTurnDown,
    mtClear,
    mtWipeDownRight,
    mtWipeDownLeft,
    mtWipeUpRight,
    mtWipeUpLeft,
};

// Stage of a picture's loading, as reported to OnProgress.
enum TProgressStage : quint8 { psStarting, psRunning, psEnding };

class TImageSlider : public QWidget
{
    Q_OBJECT
public:
    explicit TImageSlider(QWidget *owner = nullptr);
    ~TImageSlider() override;

    // The picture shown. Changing it through this reference repaints the
    // control (the transition state is kept).
    TPicture &Picture() { return FPicture; }
    void SetPicture(const TPicture &picture); // copies

    // Only the clear kind uses Center, Stretch and Proportional. Setting one
    // of them, or Transparent, to its current value does nothing.
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);
    bool Transparent() const { return FTransparent; } // stored only
    void SetTransparent(bool value);
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool value) { FIncrementalDisplay = value; }
    // With AutoSize on, each change to a picture of positive size resizes the
    // control to the picture, keeping its top-left corner.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

    // Milliseconds between steps, kept within 1..1000; applies to the step
    // timer at once.
    int Interval() const { return FInterval; }
    void SetInterval(int value);
    // Steps of one transition; not checked (below 1 nothing is ever drawn).
    int Steps() const { return FSteps; }
    void SetSteps(int value) { FSteps = value; }
    // The transition kind; stored only, the next paint uses it.
    TMagnaType TransformType() const { return FTransformType; }
    void SetTransformType(TMagnaType value) { FTransformType = value; }

    int StepCounter() const { return FStepCounter; }
    bool TimerEnabled() const;
    QTimer *StepTimer() const { return FTimer; }

    // Replays the transition from its start: counter 0, first step after
    // 1 ms. Does not repaint: call it after assigning the new picture.
    void StartTransition();
    // Where the clear kind places the picture within the control.
    QRect PlacementRect() const;

    // One step of the transition: the step timer's tick.
    void StepTimerTimer();

    // Relay of a picture's loading progress: with IncrementalDisplay on and
    // redrawNow set, the control repaints at once; then OnProgress hears of it.
    // The picture container decodes in one go and reports no progress, so only
    // a loader that does report calls this.
    void PictureProgress(TProgressStage stage, int percentDone, bool redrawNow, const QRect &rect,
                         const QString &message);

    // What the control's area shows (or will show once the widget is shown).
    const QImage &ScreenImage() const;

    // The picture's size while AutoSize is on.
    QSize sizeHint() const override;

    // The context menu. With autoPopup it opens at the mouse by itself unless
    // OnContextPopup handles the request; without, only OnContextPopup acts.
    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *menu, bool autoPopup = true);

    // Called once per transition, after its last step has been drawn and the
    // step timer switched off.
    std::function<void(TImageSlider *)> OnFinished;
    std::function<void(TImageSlider *sender, TProgressStage stage, int percentDone, bool redrawNow,
                       const QRect &rect, const QString &message)>
        OnProgress;

    // The mouse, in the control's coordinates. OnContextPopup receives
    // (-1, -1) when the keyboard asked for the menu; setting handled stops the
    // menu from opening by itself.
    std::function<void(TImageSlider *sender)> OnClick;
    std::function<void(TImageSlider *sender)> OnDblClick;
    std::function<void(TImageSlider *sender, QPoint mousePos, bool &handled)> OnContextPopup;
    using TMouseEvent =
        std::function<void(TImageSlider *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Step();
    void SetTimerPeriod(int milliseconds);
    void PictureChanged();
    // Makes ScreenImage() the control's size; true when it had to be made anew.
    bool EnsureScreen();
    // Starts the given part of ScreenImage() again from the parent's
    // background and draws the current state over it.
    void Refresh(const QRegion &region);
    void PaintBackground(QPainter &painter, const QRegion &region) const;
    // One drawing of the picture, in device pixels (a painter on
    // DevicePixelView of the screen image).
    struct TDeviceDraw
    {
        QImage Image;
        QRect Target;
        bool Smooth = false;
    };
    // The drawing of the current state by the transition's geometry, and the
    // logical part of the control it covers; false when nothing is drawn.
    bool StateDraw(TDeviceDraw &draw, QRect &logical) const;
    static void Apply(QPainter &painter, const TDeviceDraw &draw);
    // Gives the screen image the steps shown straight from the picture.
    void SyncScreen() const;

    TPicture FPicture;
    QTimer *FTimer = nullptr;
    bool FCenter = true;
    bool FStretch = false;
    bool FProportional = true;
    bool FTransparent = false;
    bool FIncrementalDisplay = false;
    bool FAutoSize = false;
    int FInterval = 1;
    int FSteps = 10;
    TMagnaType FTransformType = mtWipeLeft;
    int FStepCounter = 0;

    QPointer<QMenu> FPopupMenu;
    bool FAutoPopup = true;
    bool FPressedLeft = false;

    mutable QImage FScreen;
    // Steps shown but not yet drawn on FScreen, in order.
    mutable std::vector<TDeviceDraw> FPending;
    bool FDirectStep = false;    // the step under way is shown from the picture
    QRect FShownStep;            // the part the step under way repaints
    bool FRefreshPending = true; // a paint that starts from the background is due
    bool FStepPaint = false;     // the paint under way shows a step
};
