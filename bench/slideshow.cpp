// Slideshow advance: the time from the advance tick to the first transition
// step, for a folder of 12-megapixel JPEG pictures, with and without the
// background decode of the next picture, with the decoders in the sandbox's
// helpers and then inside the program.
//
//   bench_slideshow [folder]     (default: bench/data/slideshow, generated if absent)
#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/controls/FileCtrl.h"
#include "slideshow/Diapositives.h"
#include "slideshow/ImageSlider.h"
#include "platform/sandbox/ContainerRoute.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int PictureCount = 8;
constexpr int PictureWidth = 4000, PictureHeight = 3000;

// Photograph-like content: smooth gradients with fine noise, so that the JPEG
// data is about as large as a camera's.
void Generate(const QString &folder)
{
    QDir().mkpath(folder);
    QRandomGenerator random(1234);
    for (int n = 0; n < PictureCount; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(n, 2, 10, QLatin1Char('0')));
        if (QFileInfo::exists(path))
            continue;
        QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
        for (int y = 0; y < PictureHeight; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < PictureWidth; ++x) {
                const int noise = int(random.bounded(24u));
                line[x] = qRgb((x * 255 / PictureWidth + n * 30 + noise) & 255,
                               (y * 255 / PictureHeight + noise) & 255,
                               ((x + y) / 30 + n * 17 + noise) & 255);
            }
        }
        if (!image.save(path, "JPG", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        std::printf("generated %s\n", qPrintable(path));
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Time spent inside the advance handler itself, per advance, and the user
// interface thread's processor time for the whole advance (which other
// programs' load on the machine does not stretch).
std::vector<double> HandlerTimes;
std::vector<double> ThreadTimes;

double ThreadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One advance tick, until the slide's first transition step has been drawn.
double Advance(TDiapoForm &form)
{
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadMilliseconds();
    form.Timer1Timer();
    HandlerTimes.push_back(clock.nsecsElapsed() / 1e6);
    while (form.Image1->StepCounter() < 1)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    ThreadTimes.push_back(ThreadMilliseconds() - cpu);
    return clock.nsecsElapsed() / 1e6;
}

std::vector<double> Run(TDiapoForm &form, bool prefetch, int passes)
{
    form.PrefetchEnabled = prefetch;
    HandlerTimes.clear();
    ThreadTimes.clear();
    std::vector<double> samples;
    for (int pass = 0; pass < passes; ++pass) {
        form.Premier1Click();
        while (form.FileListBox1->ItemIndex() < form.FileListBox1->Count() - 1) {
            // The picture stays up for a while: let its transition end and,
            // with prefetch, the next decode finish, as a 5 s period would.
            while (form.Image1->TimerEnabled())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            form.WaitForPrefetch();
            samples.push_back(Advance(form));
        }
    }
    return samples;
}

void Report(const char *name, const std::vector<double> &samples, const std::vector<double> &handler,
            const std::vector<double> &thread)
{
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    std::printf("%-18s median %8.2f ms   min %8.2f   max %8.2f   (%zu advances; in the handler: median %.2f ms;"
                " processor time of the thread: median %.2f ms)\n",
                name, Median(samples), *lo, *hi, samples.size(), Median(handler), Median(thread));
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    // Pictures decode in the sandbox's helpers, as in the program.
    Sandbox::InstallContainerRoute();
    unsetenv("VORTANE_DECODE_IN_PROCESS"); // sandboxed first, then in-process
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/data/slideshow");
    if (argc <= 1)
        Generate(folder);

    auto *main = new TPrincipalForm;
    PrincipalForm = main;
    auto *form = new TDiapoForm(main);
    DiapoForm = form;
    // The transition's own pace does not matter here, only its first step.
    form->Image1->SetSteps(30);
    form->Image1->SetInterval(1);
    main->EditREPERTOIRE->setText(folder);
    form->show();
    std::printf("%d pictures in %s, %d threads\n", form->FileListBox1->Count(), qPrintable(folder),
                QThread::idealThreadCount());
    if (form->FileListBox1->Count() < 2) {
        std::fprintf(stderr, "need at least two pictures\n");
        return 1;
    }

    Run(*form, true, 1); // warm-up: file cache, decoders, thread pool
    const std::vector<double> without = Run(*form, false, 3);
    const std::vector<double> withoutHandler = HandlerTimes, withoutThread = ThreadTimes;
    const std::vector<double> with = Run(*form, true, 3);
    const std::vector<double> withHandler = HandlerTimes, withThread = ThreadTimes;
    const QSize device = form->Image1->Picture().Empty() ? QSize() : form->Image1->Picture().Graphic()->Image().size();
    std::printf("advance tick -> first transition step, 1024 x 768 slide (%d x %d device pixels):\n",
                device.width(), device.height());
    Report("without prefetch", without, withoutHandler, withoutThread);
    Report("with prefetch", with, withHandler, withThread);
    std::printf("prefetch hits: %d\n", form->PrefetchHits());
    // The same with the decoders inside the program, not in the sandbox's helpers.
    form->WaitForPrefetch();
    setenv("VORTANE_DECODE_IN_PROCESS", "1", 1);
    Run(*form, true, 1);
    const std::vector<double> inWithout = Run(*form, false, 3);
    const std::vector<double> inWithoutHandler = HandlerTimes, inWithoutThread = ThreadTimes;
    const std::vector<double> inWith = Run(*form, true, 3);
    const std::vector<double> inWithHandler = HandlerTimes, inWithThread = ThreadTimes;
    form->WaitForPrefetch();
    unsetenv("VORTANE_DECODE_IN_PROCESS");
    Report("in-process, without", inWithout, inWithoutHandler, inWithoutThread);
    Report("in-process, with", inWith, inWithHandler, inWithThread);
    std::printf("with prefetch, sandboxed / in-process: %.2f ms / %.2f ms (target: unchanged)\n", Median(with),
                Median(inWith));

    form->hide();
    form->WaitForPrefetch();
    delete form;
    DiapoForm = nullptr;
    delete main;
    PrincipalForm = nullptr;
    return Median(with) < 15.0 ? 0 : 2;
}
