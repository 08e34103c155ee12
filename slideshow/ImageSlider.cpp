#include "slideshow/ImageSlider.h"

#include "platform/controls/Application.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/DisplayProfile.h"
#include "platform/system/ReleaseInBackground.h"
#include "slideshow/SliderGeometry.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

TImageSlider::TImageSlider(QWidget *owner)
    : QWidget(owner)
{
    resize(105, 105);
    FTimer = new QTimer(this);
    // Short periods must hold: 5 ms means 5 ms, not the coarse timer's slack.
    FTimer->setTimerType(Qt::PreciseTimer);
    FTimer->setInterval(FInterval);
    connect(FTimer, &QTimer::timeout, this, [this] { Guarded([this] { StepTimerTimer(); }); });
    FPicture.OnChange = [this] { PictureChanged(); };
}

TImageSlider::~TImageSlider()
{
    FTimer->stop();
    FPicture.OnChange = nullptr;
}

void TImageSlider::SetPicture(const TPicture &picture) { FPicture.Assign(picture); }

void TImageSlider::SetCenter(bool value)
{
    if (value != FCenter) {
        FCenter = value;
        PictureChanged();
    }
}

void TImageSlider::SetStretch(bool value)
{
    if (value != FStretch) {
        FStretch = value;
        PictureChanged();
    }
}

void TImageSlider::SetProportional(bool value)
{
    if (value != FProportional) {
        FProportional = value;
        PictureChanged();
    }
}

void TImageSlider::SetTransparent(bool value)
{
    if (value != FTransparent) {
        FTransparent = value;
        PictureChanged();
    }
}

void TImageSlider::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    if (FAutoSize && FPicture.Width() > 0 && FPicture.Height() > 0)
        resize(FPicture.Width(), FPicture.Height());
}

void TImageSlider::SetInterval(int value)
{
    FInterval = ClampInterval(value);
    SetTimerPeriod(FInterval);
}

void TImageSlider::SetTimerPeriod(int milliseconds)
{
    // Setting the period it already has leaves a running timer on its
    // schedule; a new period restarts it from now.
    if (FTimer->interval() != milliseconds)
        FTimer->setInterval(milliseconds);
}

bool TImageSlider::TimerEnabled() const { return FTimer->isActive(); }

void TImageSlider::StartTransition()
{
    FStepCounter = 0;
    FTimer->start(1);
}

QRect TImageSlider::PlacementRect() const
{
    return ::PlacementRect(FPicture.Width(), FPicture.Height(), width(), height(), FStretch, FProportional, FCenter);
}

QSize TImageSlider::sizeHint() const
{
    if (!FAutoSize)
        return QWidget::sizeHint();
    return QSize(FPicture.Width(), FPicture.Height());
}

void TImageSlider::StepTimerTimer()
{
    Step();
}

void TImageSlider::Step()
{
    SetTimerPeriod(FInterval);
    // A repaint that is due comes before the step, as it would on screen.
    const bool refreshed = EnsureScreen() || FRefreshPending;
    if (refreshed)
        Refresh(rect());
    ++FStepCounter;

    TDeviceDraw draw;
    QRect drawn;
    if (StateDraw(draw, drawn)) {
        // The control covers its area with an opaque picture (the slideshow's
        // slides): nothing is erased under a repaint, so the step goes from
        // the picture straight to the screen, and the screen image takes the
        // drawing when it is next needed. Otherwise the step is drawn on the
        // screen image, which is then shown.
        FDirectStep = !refreshed && testAttribute(Qt::WA_OpaquePaintEvent) && !draw.Image.hasAlphaChannel();
        if (FDirectStep) {
            const QRect bounds = FScreen.rect();
            const QRect covers = draw.Target & bounds;
            std::erase_if(FPending, [&](const TDeviceDraw &d) { return covers.contains(d.Target & bounds); });
            if (FPending.size() >= 8) // steps that do not cover each other, with nothing reading the image
                SyncScreen();
            FPending.push_back(draw);
        } else {
            SyncScreen();
            QImage pixels = DevicePixelView(FScreen);
            QPainter painter(&pixels);
            Apply(painter, draw);
        }
    }
    // A logical pixel to spare: where the control's device origin is not a
    // whole device pixel (fractional ratios), the toolkit's rounding of the
    // part to repaint may differ by a device pixel from the part drawn.
    const QRect shown = refreshed ? rect() : drawn.adjusted(-1, -1, 1, 1) & rect();
    if (!shown.isEmpty()) {
        FStepPaint = true;
        FShownStep = shown;
        repaint(shown);
        FStepPaint = false;
    }
    FDirectStep = false;

    if (FTimer->isActive() && FStepCounter >= FSteps) {
        FTimer->stop();
        if (OnFinished)
            OnFinished(this);
    }
}

void TImageSlider::PictureChanged()
{
    const int w = FPicture.Width();
    const int h = FPicture.Height();
    if (FAutoSize && w > 0 && h > 0)
        setGeometry(x(), y(), w, h);
    // The picture covers the whole control only when it is a bitmap of
    // exactly the control's size: then the parent need not paint behind it.
    const TGraphic *graphic = FPicture.Graphic();
    const bool opaque = dynamic_cast<const TBitmap *>(graphic) && graphic->Width() == width()
                        && graphic->Height() == height();
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    FRefreshPending = true;
    update();
}

void TImageSlider::PictureProgress(TProgressStage stage, int percentDone, bool redrawNow, const QRect &rect,
                                   const QString &message)
{
    if (FIncrementalDisplay && redrawNow) {
        FRefreshPending = true;
        repaint();
    }
    if (OnProgress)
        OnProgress(this, stage, percentDone, redrawNow, rect, message);
}

void TImageSlider::resizeEvent(QResizeEvent *event)
{
    FRefreshPending = true;
    QWidget::resizeEvent(event);
}

const QImage &TImageSlider::ScreenImage() const
{
    SyncScreen();
    return FScreen;
}

bool TImageSlider::EnsureScreen()
{
    const qreal ratio = devicePixelRatio();
    const QSize pixels = DeviceSize(size(), ratio);
    if (FScreen.size() == pixels && FScreen.devicePixelRatio() == ratio)
        return false;
    if (!FPending.empty())
        ReleaseInBackground(FPending);
    FScreen = QImage(pixels, QImage::Format_RGB32);
    FScreen.setDevicePixelRatio(ratio);
    FRefreshPending = true;
    return true;
}

void TImageSlider::SyncScreen() const
{
    if (FPending.empty())
        return;
    QImage pixels = DevicePixelView(FScreen);
    QPainter painter(&pixels);
    for (const TDeviceDraw &draw : FPending)
        Apply(painter, draw);
    FPending.clear();
}

void TImageSlider::Refresh(const QRegion &region)
{
    const QRegion part = region & rect();
    if (part.isEmpty())
        return;
    // The whole of what can be seen: a part outside the window, or hidden
    // under another child, is drawn when it is exposed. (QRegion::contains
    // (QRect) answers whether they overlap.)
    const bool whole = ((visibleRegion() & rect()) - part).isEmpty();
    if (whole && !FPending.empty())
        ReleaseInBackground(FPending); // all of it is drawn again; the last slide's pixels may go with it
    else
        SyncScreen();
    {
        QPainter painter(&FScreen);
        painter.setClipRegion(part);
        PaintBackground(painter, part);
    }
    TDeviceDraw draw;
    QRect drawn;
    if (StateDraw(draw, drawn)) {
        QImage pixels = DevicePixelView(FScreen);
        QPainter painter(&pixels);
        painter.setClipRegion(DeviceRegion(part, FScreen.devicePixelRatio()));
        Apply(painter, draw);
    }
    if (whole)
        FRefreshPending = false;
}

void TImageSlider::PaintBackground(QPainter &painter, const QRegion &region) const
{
    QWidget *parent = parentWidget();
    if (!parent || isWindow()) {
        painter.fillRect(rect(), palette().brush(backgroundRole()));
        return;
    }
    // What the parent paints behind the control: its background and its own
    // drawing, without its other children.
    parent->render(&painter, region.boundingRect().topLeft(), region.translated(pos()),
                   QWidget::DrawWindowBackground);
}

bool TImageSlider::StateDraw(TDeviceDraw &draw, QRect &logical) const
{
    if (FPicture.Empty())
        return false;
    const TGraphic *graphic = FPicture.Graphic();
    const TSliderDrawing drawing = SliderDrawing(FTransformType, FPicture.Width(), FPicture.Height(), FStepCounter,
                                                 FSteps, FTransformType == mtClear ? PlacementRect() : QRect());
    if (drawing.Kind == TSliderDrawing::sdNothing || drawing.Rect.isEmpty())
        return false;
    // The geometry is in logical pixels; the picture goes to the device
    // pixels between its edges. A picture made at the device size (the
    // slideshow's slides) is copied as it is; one at its logical size is
    // enlarged as the toolkit does on such a screen.
    // In the screen's colours (the picture itself stays sRGB).
    draw.Image = ToDisplay(graphic->Image());
    draw.Target = DeviceRect(drawing.Rect, FScreen.devicePixelRatio());
    // The stretched kinds use the toolkit's default scaling, fast enough for
    // a step; a picture decoded at a reduced size is drawn smooth, as it would
    // be at its own size.
    draw.Smooth = drawing.Kind == TSliderDrawing::sdDrawAt && draw.Image.size() != draw.Target.size()
                  && draw.Image.size() != QSize(FPicture.Width(), FPicture.Height());
    logical = drawing.Rect & rect();
    return true;
}

void TImageSlider::Apply(QPainter &painter, const TDeviceDraw &draw)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform, draw.Smooth);
    painter.drawImage(QRectF(draw.Target), draw.Image, QRectF(draw.Image.rect()));
}

void TImageSlider::paintEvent(QPaintEvent *event)
{
    Guarded([&] {
        const bool fresh = EnsureScreen();
        QPainter painter(this);
        const qreal ratio = FScreen.devicePixelRatio();
        if (FDirectStep && !fresh && FShownStep.contains(event->region().boundingRect())) {
            // The step's drawing, from the picture; around it the screen
            // shows what it showed.
            const TDeviceDraw &step = FPending.back();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, step.Smooth);
            painter.drawImage(LogicalRectF(step.Target, ratio), step.Image, QRectF(step.Image.rect()));
            return;
        }
        if (!FStepPaint || fresh)
            Refresh(event->region());
        else
            SyncScreen();
        // The image holds what the whole area shows: each part is copied with
        // a logical pixel to spare around it, so that however the toolkit
        // rounds the edges of the part it repaints, no device pixel of it is
        // left out.
        for (const QRect &r : event->region()) {
            const QRect source = DeviceRect(r.adjusted(-1, -1, 1, 1) & rect(), ratio);
            painter.drawImage(LogicalRectF(source, ratio), FScreen, source);
        }
    });
}

// --------------------------------------------------------------------------- mouse

QMenu *TImageSlider::PopupMenu() const { return FPopupMenu; }

void TImageSlider::SetPopupMenu(QMenu *menu, bool autoPopup)
{
    FPopupMenu = menu;
    FAutoPopup = autoPopup;
}

void TImageSlider::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        FPressedLeft = true;
    if (OnMouseDown)
        Guarded([&] { OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y()); });
}

void TImageSlider::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (OnMouseMove)
        Guarded([&] { OnMouseMove(this, Qt::NoButton, event->modifiers(), at.x(), at.y()); });
}

void TImageSlider::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const bool click = event->button() == Qt::LeftButton && FPressedLeft && rect().contains(at);
    if (event->button() == Qt::LeftButton)
        FPressedLeft = false;
    if (click && OnClick)
        Guarded([&] { OnClick(this); });
    if (OnMouseUp)
        Guarded([&] { OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y()); });
}

void TImageSlider::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnDblClick)
        Guarded([&] { OnDblClick(this); });
    mousePressEvent(event);
}

void TImageSlider::contextMenuEvent(QContextMenuEvent *event)
{
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    bool handled = false;
    if (OnContextPopup)
        Guarded([&] { OnContextPopup(this, fromKeyboard ? QPoint(-1, -1) : event->pos(), handled); });
    if (!handled && FPopupMenu && FAutoPopup)
        FPopupMenu->popup(fromKeyboard ? mapToGlobal(rect().center()) : event->globalPos());
    event->accept();
}
