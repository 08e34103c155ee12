// Plays every transition kind of the transition control on a 1024 x 768
// slide and prints the median cost of one step per kind, then the wall time
// of whole 30-step transitions at a 5 ms interval (expected: about
// 1 + 29 x 5 = 146 ms). Runs on the offscreen platform unless QT_QPA_PLATFORM
// names another (e.g. xcb under a display, to include the window system).
//
// The slide is made as the slideshow makes it, in the screen's device pixels:
// on a screen of device pixel ratio 2 (the default here: QT_SCALE_FACTOR=2
// unless set) every step draws 2048 x 1536 device pixels. Targets there: a
// wipe step at most 2 ms, a turn step at most 6 ms (median).
//
// Usage: bench_slider [rounds]   (rounds of 30 steps per kind, default 10)
#include "platform/graphics/DevicePixels.h"
#include "slideshow/ImageSlider.h"
#include "slideshow/Slide.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char *const KindNames[] = {
    "mtWipe", "mtWipeLeft", "mtWipeRight", "mtWipeUp", "mtWipeDown", "mtTurnLeft", "mtTurnRight",
    "mtTurnUp", "mtTurnDown", "mtClear", "mtWipeDownRight", "mtWipeDownLeft", "mtWipeUpRight", "mtWipeUpLeft",
};

// Pixels with some detail, so that nothing is uniform.
QImage Detail(QSize size, int seed)
{
    const int w = size.width(), h = size.height();
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x + seed * 40) & 255, (y + seed * 80) & 255, ((x ^ y) + seed * 20) & 255);
    }
    return image;
}

// A w x h logical slide made in device pixels as the slideshow makes its slides.
TPicture Slide(int w, int h, int seed, qreal ratio)
{
    const QImage picture = Detail(DeviceSize(QSize(w, h), ratio), seed);
    TPicture slide;
    slide.SetGraphic(std::make_unique<TDeviceBitmap>(ComposeSlide(picture, QSize(w, h), Qt::black, ratio), QSize(w, h)));
    return slide;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("QT_SCALE_FACTOR"))
        setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QWidget window;
    window.resize(1024, 768);
    auto *slider = new TImageSlider(&window);
    slider->setFixedSize(1024, 768);
    window.show();
    QElapsedTimer exposing;
    exposing.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const qreal ratio = slider->devicePixelRatio();
    const TPicture slides[2] = {Slide(1024, 768, 0, ratio), Slide(1024, 768, 1, ratio)};
    const QSize device = slides[0].Graphic()->Image().size();

    std::printf("platform %s, slide 1024 x 768 logical, %d x %d device pixels (ratio %g), 30 steps, %d rounds per kind\n",
                qPrintable(QGuiApplication::platformName()), device.width(), device.height(), ratio, rounds);
    std::printf("%-16s %12s %12s\n", "kind", "median step", "max step");
    int picture = 0;
    double worstWipe = 0, worstTurn = 0;
    for (int kind = 0; kind < 14; ++kind) {
        slider->SetTransformType(TMagnaType(kind));
        slider->SetSteps(30);
        std::vector<double> costs;
        for (int round = 0; round < rounds; ++round) {
            slider->SetPicture(slides[picture ^= 1]);
            slider->StartTransition();
            slider->StepTimer()->stop(); // driven by hand here
            QApplication::processEvents(); // the pending repaint of the new picture
            for (int step = 0; step < 30; ++step) {
                QElapsedTimer clock;
                clock.start();
                slider->StepTimerTimer();
                costs.push_back(clock.nsecsElapsed() / 1e6);
            }
        }
        const double median = Median(costs);
        std::printf("%-16s %9.3f ms %9.3f ms\n", KindNames[kind], median,
                    *std::max_element(costs.begin(), costs.end()));
        const bool turn = kind >= mtTurnLeft && kind <= mtTurnDown;
        if (kind != mtClear)
            (turn ? worstTurn : worstWipe) = std::max(turn ? worstTurn : worstWipe, median);
    }
    std::printf("slowest median: wipe %.3f ms (target at 2048 x 1536: <= 2 ms), turn %.3f ms (<= 6 ms)\n",
                worstWipe, worstTurn);

    std::printf("\nwhole transitions by the step timer, Interval 5, Steps 30 (expected 146 ms)\n");
    slider->SetInterval(5);
    std::vector<double> all;
    for (int kind = 0; kind < 14; ++kind) {
        slider->SetTransformType(TMagnaType(kind));
        std::vector<double> walls;
        for (int round = 0; round < std::max(1, rounds / 3); ++round) {
            slider->SetPicture(slides[picture ^= 1]);
            QEventLoop loop;
            QElapsedTimer clock;
            slider->OnFinished = [&](TImageSlider *) { loop.quit(); };
            clock.start();
            slider->StartTransition();
            loop.exec();
            walls.push_back(clock.nsecsElapsed() / 1e6);
        }
        slider->OnFinished = nullptr;
        all.insert(all.end(), walls.begin(), walls.end());
        std::printf("%-16s %9.1f ms (median of %zu)\n", KindNames[kind], Median(walls), walls.size());
    }
    std::printf("all kinds        %9.1f ms median, %.1f .. %.1f ms\n", Median(all),
                *std::min_element(all.begin(), all.end()), *std::max_element(all.begin(), all.end()));
    return 0;
}
