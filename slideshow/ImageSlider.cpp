#include "slideshow/ImageSlider.h"

#include "platform/controls/Application.h"
#include "platform/graphics/DevicePixels.h"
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

    QRect drawn;
    {
        QImage pixels = DevicePixelView(FScreen);
        QPainter painter(&pixels);
        drawn = PaintState(painter);
    }
    // A logical pixel to spare: where the control's device origin is not a
    // whole device pixel (fractional ratios), the toolkit's rounding of the
    // part to repaint may differ by a device pixel from the part drawn.
    const QRect shown = refreshed ? rect() : drawn.adjusted(-1, -1, 1, 1) & rect();
    if (!shown.isEmpty()) {
        FStepPaint = true;
        repaint(shown);
        FStepPaint = false;
    }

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

bool TImageSlider::EnsureScreen()
{
    const qreal ratio = devicePixelRatio();
    const QSize pixels = DeviceSize(size(), ratio);
    if (FScreen.size() == pixels && FScreen.devicePixelRatio() == ratio)
        return false;
    FScreen = QImage(pixels, QImage::Format_RGB32);
    FScreen.setDevicePixelRatio(ratio);
    FRefreshPending = true;
    return true;
}

void TImageSlider::Refresh(const QRegion &region)
{
    const QRegion part = region & rect();
    if (part.isEmpty())
        return;
    {
        QPainter painter(&FScreen);
        painter.setClipRegion(part);
        PaintBackground(painter, part);
    }
    {
        QImage pixels = DevicePixelView(FScreen);
        QPainter painter(&pixels);
        painter.setClipRegion(DeviceRegion(part, FScreen.devicePixelRatio()));
        PaintState(painter);
    }
    if (part.contains(rect()))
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

QRect TImageSlider::PaintState(QPainter &painter) const
{
    if (FPicture.Empty())
        return QRect();
    const TGraphic *graphic = FPicture.Graphic();
    const TSliderDrawing drawing = SliderDrawing(FTransformType, FPicture.Width(), FPicture.Height(), FStepCounter,
                                                 FSteps, FTransformType == mtClear ? PlacementRect() : QRect());
    if (drawing.Kind == TSliderDrawing::sdNothing || drawing.Rect.isEmpty())
        return QRect();
    // The geometry is in logical pixels; the picture goes to the device
    // pixels between its edges. A picture made at the device size (the
    // slideshow's slides) is copied as it is; one at its logical size is
    // enlarged as the toolkit does on such a screen.
    const QRect target = DeviceRect(drawing.Rect, FScreen.devicePixelRatio());
    const QImage &image = graphic->Image();
    const bool reduced = drawing.Kind == TSliderDrawing::sdDrawAt && image.size() != target.size()
                         && image.size() != QSize(FPicture.Width(), FPicture.Height());
    // The stretched kinds use the toolkit's default scaling, fast enough for
    // a step; a picture decoded at a reduced size is drawn smooth, as it would
    // be at its own size.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, reduced);
    painter.drawImage(QRectF(target), image, QRectF(image.rect()));
    return drawing.Rect & rect();
}

void TImageSlider::paintEvent(QPaintEvent *event)
{
    Guarded([&] {
        const bool fresh = EnsureScreen();
        if (!FStepPaint || fresh)
            Refresh(event->region());
        // The image holds what the whole area shows: each part is copied with
        // a logical pixel to spare around it, so that however the toolkit
        // rounds the edges of the part it repaints, no device pixel of it is
        // left out.
        QPainter painter(this);
        const qreal ratio = FScreen.devicePixelRatio();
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
