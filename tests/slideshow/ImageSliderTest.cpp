#include "slideshow/ImageSlider.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DisplayProfile.h"

#include "TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QColor LeftColour(0, 0, 160);
const QColor RightColour(0, 160, 0);

// A parent that paints something that depends on the position: one colour
// left of x = 60, another right of it.
class TBackdrop : public QWidget
{
public:
    TBackdrop() { resize(240, 160); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, 60, height(), LeftColour);
        painter.fillRect(60, 0, width() - 60, height(), RightColour);
    }
};

// Counts the paint events a widget receives.
class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget *w) { w->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// A graphic of another kind than the bitmap, and one derived from it.
class TOtherGraphic : public TGraphicClone<TOtherGraphic>
{
public:
    explicit TOtherGraphic(const QImage &image) { SetImage(image); }
    void LoadFromFile(const TPictureFile &, QSize) override {}
};
class TDerivedBitmap : public TGraphicClone<TDerivedBitmap, TBitmap>
{
public:
    explicit TDerivedBitmap(int w, int h) { SetSize(w, h); }
};

// A picture of one colour, or split into a left and a right colour.
TPicture Bitmap(int w, int h, QColor left, QColor right = QColor())
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(left);
    if (right.isValid()) {
        QPainter painter(&image);
        painter.fillRect(w / 2, 0, w - w / 2, h, right);
    }
    TPicture picture;
    picture.SetGraphic(std::make_unique<TBitmap>(image));
    return picture;
}

// The slider on its parent, shown on the (offscreen) screen.
struct SliderOnScreen
{
    TBackdrop parent;
    TImageSlider *slider = new TImageSlider(&parent);
    TPaintCounter *paints = new TPaintCounter(slider);

    SliderOnScreen()
    {
        slider->setGeometry(40, 30, 100, 60); // straddles the backdrop's colour border at x = 60
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        Settle();
    }
    ~SliderOnScreen() { delete paints; }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Settles while a test takes the steps by hand: the step timer's ticks
    // are dropped meanwhile. A transition's first tick is due 1 ms after its
    // start, so on a busy machine it lands in any event processing.
    void SettleWithoutTicks() const
    {
        const QSignalBlocker quiet(slider->StepTimer());
        Settle();
    }

    // What the screen shows in the slider's area, in device pixels.
    QImage Shown() const { return GrabShown(&parent, slider->geometry()); }
    // What the parent shows at a slider-relative point.
    static QColor Backdrop(int x) { return x + 40 < 60 ? LeftColour : RightColour; }

    // Plays a whole transition by direct steps.
    void Play(int steps)
    {
        slider->SetSteps(steps);
        slider->StartTransition();
        for (int i = 0; i < steps; ++i)
            slider->StepTimerTimer();
    }
};

// Logical pixel (x, y), every device pixel of it alike.
QColor At(const QImage &image, int x, int y) { return LogicalPixel(image, x, y); }

} // namespace

TEST(ImageSlider, ValuesAfterConstruction)
{
    TImageSlider slider;
    EXPECT_EQ(slider.size(), QSize(105, 105));
    EXPECT_TRUE(slider.Center());
    EXPECT_TRUE(slider.Proportional());
    EXPECT_FALSE(slider.Stretch());
    EXPECT_FALSE(slider.Transparent());
    EXPECT_FALSE(slider.IncrementalDisplay());
    EXPECT_FALSE(slider.AutoSize());
    EXPECT_EQ(slider.Interval(), 1);
    EXPECT_EQ(slider.Steps(), 10);
    EXPECT_EQ(slider.TransformType(), mtWipeLeft);
    EXPECT_EQ(slider.StepCounter(), 0);
    EXPECT_FALSE(slider.TimerEnabled());
    EXPECT_EQ(slider.StepTimer()->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(slider.Picture().Empty());
    EXPECT_FALSE(slider.OnFinished);
    EXPECT_EQ(int(mtWipe), 0);
    EXPECT_EQ(int(mtClear), 9);
    EXPECT_EQ(int(mtWipeUpLeft), 13);
}

TEST(ImageSlider, StartTransitionAndSteps)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetInterval(7);
    slider.SetSteps(3);
    s.paints->Count = 0;

    slider.StartTransition();
    EXPECT_EQ(slider.StepCounter(), 0);
    EXPECT_TRUE(slider.TimerEnabled());
    EXPECT_EQ(slider.StepTimer()->interval(), 1);
    s.SettleWithoutTicks();
    EXPECT_EQ(s.paints->Count, 0) << "starting does not repaint";

    int finished = 0;
    slider.OnFinished = [&](TImageSlider *sender) {
        EXPECT_EQ(sender, &slider);
        EXPECT_FALSE(slider.TimerEnabled()) << "the timer goes off before OnFinished";
        EXPECT_EQ(slider.StepCounter(), 3);
        ++finished;
    };
    slider.StepTimerTimer();
    EXPECT_EQ(slider.StepCounter(), 1);
    EXPECT_EQ(slider.StepTimer()->interval(), 7);
    slider.StepTimerTimer();
    EXPECT_EQ(finished, 0);
    slider.StepTimerTimer();
    EXPECT_EQ(finished, 1);
    // A further tick (the timer is off) finishes nothing again.
    slider.StepTimerTimer();
    EXPECT_EQ(finished, 1);

    // The interval reaches a running timer at once.
    slider.StartTransition();
    slider.SetInterval(40);
    EXPECT_EQ(slider.StepTimer()->interval(), 40);
    EXPECT_TRUE(slider.TimerEnabled());
}

TEST(ImageSlider, TimerPlaysTheTransitionToItsEnd)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetPicture(Bitmap(100, 60, Qt::red));
    slider.SetSteps(4);
    int finished = 0;
    slider.OnFinished = [&](TImageSlider *) { ++finished; };
    slider.StartTransition();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 30000));
    QTest::qWait(20);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(slider.StepCounter(), 4);
    EXPECT_FALSE(slider.TimerEnabled());
    EXPECT_EQ(At(s.Shown(), 50, 30), QColor(Qt::red));
}

// On a screen with a colour profile, the slide is shown in its colours; the
// picture itself stays sRGB (for the clipboard and the print).
TEST(ImageSlider, SlidesAreShownInTheDisplaysProfile)
{
    // Red and green swapped: sRGB's red is the screen's green.
    SetDisplayProfile(GraphicsDetail::IccFromPrimaries({0.3127, 0.3290, 0.30, 0.60, 0.64, 0.33, 0.15, 0.06}, 2.2));
    ASSERT_TRUE(HasDisplayProfile());
    struct Reset
    {
        ~Reset() { SetDisplayProfile(QByteArray()); }
    } reset;
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetPicture(Bitmap(100, 60, Qt::red));
    s.Play(4);
    const QColor shown = At(s.Shown(), 50, 30);
    EXPECT_LT(shown.red(), 60);
    EXPECT_GT(shown.green(), 200);
    EXPECT_EQ(QColor(slider.Picture().Graphic()->Image().pixel(50, 30)), QColor(Qt::red));
}

TEST(ImageSlider, StepsBelowOneDrawNothingAndFinishAtTheFirstStep)
{
    for (const int steps : {0, -2}) {
        SliderOnScreen s;
        s.slider->SetPicture(Bitmap(100, 60, Qt::red));
        int finished = 0;
        s.slider->OnFinished = [&](TImageSlider *) { ++finished; };
        s.slider->SetSteps(steps);
        s.slider->StartTransition();
        s.slider->StepTimerTimer();
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(s.slider->TimerEnabled());
        s.Settle();
        const QImage shown = s.Shown();
        EXPECT_EQ(At(shown, 5, 5), s.Backdrop(5));
        EXPECT_EQ(At(shown, 90, 50), s.Backdrop(90));
    }
}

// A wipe's step draws over what is shown without erasing: with a picture
// smaller than the control, the earlier positions stay visible beside it.
TEST(ImageSlider, StepLeavesWhatItDoesNotCover)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetPicture(Bitmap(50, 30, Qt::red, Qt::yellow)); // red 0..24, yellow 25..49
    slider.SetSteps(2);
    slider.StartTransition();
    s.SettleWithoutTicks();

    slider.StepTimerTimer(); // p = 0.5: at (25, 0)
    QImage shown = s.Shown();
    EXPECT_EQ(At(shown, 10, 10), s.Backdrop(10));
    EXPECT_EQ(At(shown, 30, 10), QColor(Qt::red));
    EXPECT_EQ(At(shown, 60, 10), QColor(Qt::yellow));
    EXPECT_EQ(At(shown, 80, 10), s.Backdrop(80));
    EXPECT_EQ(At(shown, 60, 40), s.Backdrop(60));

    slider.StepTimerTimer(); // p = 1: at (0, 0)
    shown = s.Shown();
    EXPECT_EQ(At(shown, 10, 10), QColor(Qt::red));
    EXPECT_EQ(At(shown, 30, 10), QColor(Qt::yellow));
    EXPECT_EQ(At(shown, 60, 10), QColor(Qt::yellow)) << "the first step's pixels stay";
    EXPECT_EQ(At(shown, 80, 10), s.Backdrop(80));
    EXPECT_EQ(shown, slider.ScreenImage());

    // An exposure of a part starts only that part again.
    slider.update(QRect(15, 0, 45, 60));
    s.Settle();
    shown = s.Shown();
    EXPECT_EQ(At(shown, 10, 10), QColor(Qt::red));
    EXPECT_EQ(At(shown, 17, 45), s.Backdrop(17));
    EXPECT_EQ(At(shown, 22, 45), s.Backdrop(22));
    EXPECT_EQ(At(shown, 55, 10), s.Backdrop(55));
    EXPECT_EQ(At(shown, 65, 10), QColor(Qt::yellow));
    EXPECT_EQ(shown, slider.ScreenImage());

    // A repaint from the paint cycle starts again from the background and
    // draws the final state alone.
    slider.update();
    s.Settle();
    shown = s.Shown();
    EXPECT_EQ(At(shown, 10, 10), QColor(Qt::red));
    EXPECT_EQ(At(shown, 30, 10), QColor(Qt::yellow));
    EXPECT_EQ(At(shown, 60, 10), s.Backdrop(60));
}

// The turn kinds leave what lies beyond the growing part, even when the
// picture covers the whole control.
TEST(ImageSlider, TurnStepKeepsTheEarlierPicture)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetPicture(Bitmap(100, 60, Qt::red));
    s.Play(1);
    slider.Picture().Assign(Bitmap(100, 60, Qt::blue).Graphic());
    slider.SetTransformType(mtTurnRight);
    slider.SetSteps(4);
    slider.StartTransition();
    slider.StepTimerTimer(); // the pending repaint shows the background first
    slider.StepTimerTimer(); // stretch into (0, 0, 50, 60)
    QImage shown = s.Shown();
    EXPECT_EQ(At(shown, 40, 30), QColor(Qt::blue));
    EXPECT_EQ(At(shown, 70, 30), s.Backdrop(70));
    // A picture that covers the control goes from the picture straight to the
    // screen; the screen image follows, and a part exposed now starts again
    // from the background.
    EXPECT_EQ(shown, slider.ScreenImage());
    slider.StepTimerTimer(); // (0, 0, 75, 60)
    slider.update(QRect(60, 0, 40, 30));
    s.SettleWithoutTicks();
    shown = s.Shown();
    EXPECT_EQ(shown, slider.ScreenImage());
    EXPECT_EQ(At(shown, 70, 10), QColor(Qt::blue));
    EXPECT_EQ(At(shown, 80, 10), s.Backdrop(80)) << "redrawn from the background and the state";
    EXPECT_EQ(At(shown, 80, 40), s.Backdrop(80));

    // Without a picture change, a replay draws over the last picture shown.
    slider.SetSteps(2);
    slider.StartTransition();
    slider.Picture().Graphic(); // no change
    s.paints->Count = 0;
    slider.StepTimerTimer();
    EXPECT_EQ(s.paints->Count, 1);
    EXPECT_EQ(At(s.Shown(), 85, 30), s.Backdrop(85));
    EXPECT_EQ(At(s.Shown(), 70, 30), QColor(Qt::blue)) << "left from the earlier step";
    EXPECT_EQ(At(s.Shown(), 20, 30), QColor(Qt::blue));
}

TEST(ImageSlider, RepaintBeforeTheFirstStepShowsOnlyTheBackground)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetPicture(Bitmap(100, 60, Qt::red));
    s.Play(3);
    EXPECT_EQ(At(s.Shown(), 50, 30), QColor(Qt::red));

    slider.StartTransition();
    slider.repaint();
    const QImage shown = s.Shown();
    for (const QPoint p : {QPoint(0, 0), QPoint(19, 30), QPoint(20, 30), QPoint(99, 59)})
        EXPECT_EQ(At(shown, p.x(), p.y()), s.Backdrop(p.x())) << p.x() << "," << p.y();

    // The new picture of the slideshow: the paint cycle clears the area
    // before the first step.
    slider.SetPicture(Bitmap(100, 60, Qt::blue));
    slider.StartTransition();
    s.SettleWithoutTicks();
    EXPECT_EQ(At(s.Shown(), 50, 30), s.Backdrop(50));
}

TEST(ImageSlider, FinishedControlRepaintsItsFinalDrawing)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetTransformType(mtWipe);
    slider.SetPicture(Bitmap(100, 60, Qt::red));
    s.Play(5);
    slider.update();
    s.Settle();
    QImage shown = s.Shown();
    EXPECT_EQ(At(shown, 50, 0), s.Backdrop(50)) << "mtWipe leaves the top row";
    EXPECT_EQ(At(shown, 50, 1), QColor(Qt::red));
    EXPECT_EQ(At(shown, 50, 59), QColor(Qt::red));

    // A new picture in the finished state shows at once at its final place.
    slider.SetPicture(Bitmap(100, 60, Qt::blue));
    s.Settle();
    EXPECT_EQ(At(s.Shown(), 50, 30), QColor(Qt::blue));
    EXPECT_EQ(slider.StepCounter(), 5);

    // Steps lowered below the counter: p = 5, the wipe lands beyond the control.
    slider.SetTransformType(mtWipeLeft);
    slider.SetSteps(1);
    slider.update();
    s.Settle();
    shown = s.Shown();
    EXPECT_EQ(At(shown, 50, 30), s.Backdrop(50));
    EXPECT_EQ(At(shown, 10, 30), s.Backdrop(10));
}

TEST(ImageSlider, SettingsThatDoNotRepaint)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetPicture(Bitmap(100, 60, Qt::red, Qt::blue));
    s.Play(2);
    s.Settle();
    s.paints->Count = 0;

    slider.SetTransformType(mtWipeRight);
    slider.SetCenter(true);
    slider.SetProportional(true);
    slider.SetStretch(false);
    slider.SetTransparent(false);
    slider.SetSteps(4); // p = 0.5 from now on
    s.Settle();
    EXPECT_EQ(s.paints->Count, 0);

    // The next paint uses the new kind: mtWipeRight at (-50, 0).
    slider.update();
    s.Settle();
    EXPECT_EQ(s.paints->Count, 1);
    const QImage shown = s.Shown();
    EXPECT_EQ(At(shown, 10, 30), QColor(Qt::blue));
    EXPECT_EQ(At(shown, 70, 30), s.Backdrop(70));
}

TEST(ImageSlider, ChangedSettingsRepaint)
{
    const std::function<void(TImageSlider &)> changes[] = {
        [](TImageSlider &sl) { sl.SetCenter(false); },
        [](TImageSlider &sl) { sl.SetProportional(false); },
        [](TImageSlider &sl) { sl.SetStretch(true); },
        [](TImageSlider &sl) { sl.SetTransparent(true); },
    };
    for (const auto &change : changes) {
        SliderOnScreen s;
        s.paints->Count = 0;
        change(*s.slider);
        s.Settle();
        EXPECT_EQ(s.paints->Count, 1);
    }
}

TEST(ImageSlider, ClearKindPlacesThePicture)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    slider.SetTransformType(mtClear);
    slider.SetPicture(Bitmap(20, 10, Qt::red));
    slider.SetSteps(10);
    slider.StartTransition();
    slider.StepTimerTimer(); // whole picture from the first step on
    QImage shown = s.Shown();
    EXPECT_EQ(slider.PlacementRect(), QRect(40, 25, 20, 10));
    EXPECT_EQ(At(shown, 40, 25), QColor(Qt::red));
    EXPECT_EQ(At(shown, 59, 34), QColor(Qt::red));
    EXPECT_EQ(At(shown, 39, 25), s.Backdrop(39));
    EXPECT_EQ(At(shown, 60, 35), s.Backdrop(60));

    slider.SetStretch(true); // grows to (0, 5, 100, 50), aspect kept
    s.SettleWithoutTicks();
    EXPECT_EQ(slider.PlacementRect(), QRect(0, 5, 100, 50));
    shown = s.Shown();
    EXPECT_EQ(At(shown, 0, 5), QColor(Qt::red));
    EXPECT_EQ(At(shown, 99, 54), QColor(Qt::red));
    EXPECT_EQ(At(shown, 50, 4), s.Backdrop(50));
}

TEST(ImageSlider, OpaqueMarkOnlyForABitmapOfTheControlsSize)
{
    TImageSlider slider;
    slider.resize(100, 60);
    const auto opaque = [&] { return slider.testAttribute(Qt::WA_OpaquePaintEvent); };
    EXPECT_FALSE(opaque());
    slider.SetPicture(Bitmap(100, 60, Qt::red));
    EXPECT_TRUE(opaque());
    slider.SetPicture(Bitmap(100, 61, Qt::red));
    EXPECT_FALSE(opaque());
    slider.Picture().SetGraphic(std::make_unique<TDerivedBitmap>(100, 60));
    EXPECT_TRUE(opaque());
    QImage image(100, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    slider.Picture().SetGraphic(std::make_unique<TOtherGraphic>(image));
    EXPECT_FALSE(opaque());
    slider.Picture().Clear();
    EXPECT_FALSE(opaque());
}

TEST(ImageSlider, AutoSizeFollowsThePicture)
{
    TImageSlider slider;
    slider.move(7, 9);
    slider.SetAutoSize(true);
    EXPECT_EQ(slider.size(), QSize(105, 105)) << "no picture: no resize";
    slider.SetPicture(Bitmap(30, 20, Qt::red));
    EXPECT_EQ(slider.geometry(), QRect(7, 9, 30, 20));
    EXPECT_EQ(slider.sizeHint(), QSize(30, 20));
    EXPECT_TRUE(slider.testAttribute(Qt::WA_OpaquePaintEvent)) << "compared with the new size";
    slider.Picture().Clear();
    EXPECT_EQ(slider.geometry(), QRect(7, 9, 30, 20));

    TImageSlider fixed;
    fixed.SetPicture(Bitmap(30, 20, Qt::red));
    EXPECT_EQ(fixed.size(), QSize(105, 105));
    fixed.SetAutoSize(true);
    EXPECT_EQ(fixed.size(), QSize(30, 20));
}

TEST(ImageSlider, ProgressIsRelayedAfterTheIncrementalRepaint)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    int relayed = 0, paintsSeen = -1;
    slider.OnProgress = [&](TImageSlider *sender, TProgressStage stage, int percent, bool redrawNow, const QRect &r,
                            const QString &message) {
        EXPECT_EQ(sender, &slider);
        EXPECT_EQ(stage, psRunning);
        EXPECT_EQ(percent, 40);
        EXPECT_TRUE(redrawNow);
        EXPECT_EQ(r, QRect(1, 2, 3, 4));
        EXPECT_EQ(message, QStringLiteral("x"));
        paintsSeen = s.paints->Count;
        ++relayed;
    };
    s.paints->Count = 0;
    slider.PictureProgress(psRunning, 40, true, QRect(1, 2, 3, 4), QStringLiteral("x"));
    EXPECT_EQ(relayed, 1);
    EXPECT_EQ(paintsSeen, 0) << "no repaint without IncrementalDisplay";

    slider.SetIncrementalDisplay(true);
    slider.PictureProgress(psRunning, 40, true, QRect(1, 2, 3, 4), QStringLiteral("x"));
    EXPECT_EQ(relayed, 2);
    EXPECT_EQ(paintsSeen, 1);
}

TEST(ImageSlider, MouseAndContextPopup)
{
    SliderOnScreen s;
    TImageSlider &slider = *s.slider;
    int clicks = 0, downs = 0;
    QPoint popupAt;
    bool handle = true;
    slider.OnClick = [&](TImageSlider *sender) { EXPECT_EQ(sender, &slider); ++clicks; };
    slider.OnMouseDown = [&](TImageSlider *, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        EXPECT_EQ(button, Qt::LeftButton);
        EXPECT_EQ(QPoint(x, y), QPoint(10, 20));
        ++downs;
    };
    slider.OnContextPopup = [&](TImageSlider *, QPoint mousePos, bool &handled) {
        popupAt = mousePos;
        handled = handle;
    };
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 1);

    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    slider.SetPopupMenu(&menu, true);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(30, 40), slider.mapToGlobal(QPoint(30, 40)));
    QApplication::sendEvent(&slider, &request);
    EXPECT_EQ(popupAt, QPoint(30, 40));
    EXPECT_FALSE(menu.isVisible()) << "handled by OnContextPopup";
    handle = false;
    QApplication::sendEvent(&slider, &request);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}
