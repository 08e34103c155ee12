// The transition image control: holds one picture and reveals it in steps,
// driven by its own timer.
#pragma once

#include "platform/graphics/Graphics.h"

#include <QWidget>

#include <functional>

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

class TImageSlider : public QWidget
{
    Q_OBJECT
public:
    explicit TImageSlider(QWidget *owner = nullptr);
    ~TImageSlider() override;

    TPicture &Picture() { return FPicture; }
    void SetPicture(const TPicture &picture); // copies

    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool value) { FIncrementalDisplay = value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

    int Interval() const { return FInterval; }
    void SetInterval(int value);
    int Steps() const { return FSteps; }
    void SetSteps(int value) { FSteps = value; }
    TMagnaType TransformType() const { return FTransformType; }
    void SetTransformType(TMagnaType value) { FTransformType = value; }

    int StepCounter() const { return FStepCounter; }
    bool TimerEnabled() const;

    void StartTransition();
    QRect PlacementRect() const;

    std::function<void(TImageSlider *)> OnFinished;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Step();
    void PictureChanged();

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
};
