#include "slideshow/ImageSlider.h"

#include <QPainter>
#include <QTimer>

TImageSlider::TImageSlider(QWidget *owner)
    : QWidget(owner)
{
    resize(105, 105);
    FTimer = new QTimer(this);
    FTimer->setInterval(FInterval);
    connect(FTimer, &QTimer::timeout, this, [this] { Step(); });
    FPicture.OnChange = [this] { PictureChanged(); };
}

TImageSlider::~TImageSlider() = default;

void TImageSlider::SetPicture(const TPicture &picture) { FPicture.Assign(picture); }
void TImageSlider::SetCenter(bool value) { if (value != FCenter) { FCenter = value; PictureChanged(); } }
void TImageSlider::SetStretch(bool value) { if (value != FStretch) { FStretch = value; PictureChanged(); } }
void TImageSlider::SetProportional(bool value) { if (value != FProportional) { FProportional = value; PictureChanged(); } }
void TImageSlider::SetTransparent(bool value) { if (value != FTransparent) { FTransparent = value; PictureChanged(); } }
void TImageSlider::SetAutoSize(bool value) { FAutoSize = value; }
void TImageSlider::SetInterval(int value) { FInterval = qBound(1, value, 1000); FTimer->setInterval(FInterval); }
bool TImageSlider::TimerEnabled() const { return FTimer->isActive(); }

void TImageSlider::StartTransition()
{
    FStepCounter = 0;
    FTimer->start(1);
}

QRect TImageSlider::PlacementRect() const { return rect(); }

void TImageSlider::Step()
{
    FTimer->setInterval(FInterval);
    ++FStepCounter;
    update();
    if (FTimer->isActive() && FStepCounter >= FSteps) {
        FTimer->stop();
        if (OnFinished)
            OnFinished(this);
    }
}

void TImageSlider::PictureChanged() { update(); }

void TImageSlider::paintEvent(QPaintEvent *)
{
    if (FSteps < 1 || FStepCounter <= 0 || FPicture.Empty())
        return;
    QPainter painter(this);
    FPicture.Graphic()->Draw(painter, 0, 0);
}
