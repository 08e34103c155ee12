// Slideshow keys: the time from each navigation key (F1 to F6) to the first
// transition step, for a folder of 12-megapixel JPEG pictures, with the
// key's slide made ahead and without, with the decoders in the sandbox's
// helpers and then inside the program; and the program's peak resident
// memory, its helpers' peaks, and what the program and its helpers hold
// together with each shared page counted once.
//
//   bench_slideshow [folder]     (default: bench/data/slideshow, generated if absent;
//                                 at least 12 pictures: bench/data/grid of bench/grid.sh)
//   bash bench/slideshow.sh      (the same, then on 200-megapixel pictures)
//   QT_SCALE_FACTOR=2 bash bench/slideshow.sh   (on a screen of device pixel ratio 2)
#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/controls/FileCtrl.h"
#include "slideshow/Diapositives.h"
#include "slideshow/ImageSlider.h"
#include "platform/sandbox/ContainerRoute.h"
#include "platform/sandbox/DecoderPool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int PictureCount = 12;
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


double ThreadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct TKey
{
    const char *name;
    void (TDiapoForm::*handler)();
    int from; // the position the key is pressed at, in a list of 12 or more
};

const TKey Keys[] = {
    {"F1  Premier", &TDiapoForm::Premier1Click, 6},  {"F2  Precedent", &TDiapoForm::Prcdent1Click, 6},
    {"F3  Suivant", &TDiapoForm::Suivant1Click, 6},  {"F4  Dernier", &TDiapoForm::Dernier1Click, 6},
    {"F5  Reculer", &TDiapoForm::Reculer1Click, 6},  {"F6  Avancer", &TDiapoForm::Avancer1Click, 6},
};

void Settle(TDiapoForm &form)
{
    while (form.Image1->TimerEnabled())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    form.WaitForPrefetch();
}

// One key press, until the slide's first transition step has been drawn;
// with the thread's processor time.
double Press(TDiapoForm &form, const TKey &key, double &cpu)
{
    QElapsedTimer clock;
    clock.start();
    const double start = ThreadMilliseconds();
    (form.*key.handler)();
    while (form.Image1->StepCounter() < 1)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    cpu = ThreadMilliseconds() - start;
    return clock.nsecsElapsed() / 1e6;
}

struct TFigures
{
    double median = 0, cpu = 0;
    int hits = 0, presses = 0;
};

// The key pressed `rounds` times, each time from its position (or the one
// before it, in turn, so that the file cache does not always serve the same
// picture), the slides of that position made ahead first or not at all.
TFigures Measure(TDiapoForm &form, const TKey &key, bool ahead, int rounds)
{
    form.PrefetchEnabled = ahead;
    std::vector<double> times, cpus;
    const int hits = form.PrefetchHits();
    for (int round = 0; round < rounds; ++round) {
        form.FileListBox1->SetItemIndex(key.from - round % 2);
        form.FileListBox1Click();
        Settle(form);
        double cpu = 0;
        times.push_back(Press(form, key, cpu));
        cpus.push_back(cpu);
        Settle(form);
    }
    TFigures f;
    f.median = Median(times);
    f.cpu = Median(cpus);
    f.hits = form.PrefetchHits() - hits;
    f.presses = rounds;
    return f;
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A figure in kB from a /proc file of that process ("VmHWM:" of status, "Pss:"
// of smaps_rollup); 0 when it cannot be read.
long ProcKiB(const QString &pid, const char *file, const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The sum of the running helpers' peak resident memory (each one's own peak,
// so at least what they held at once; the libraries' pages they share are
// counted in each).
long HelpersPeakResidentKiB()
{
    long sum = 0;
    for (const pid_t pid : Sandbox::TDecoderPool::Instance().HelperPids())
        sum += ProcKiB(QString::number(pid), "status", "VmHWM:");
    return sum;
}

// The program's and its helpers' proportional set size now: each shared page
// counted once in all.
long ProportionalKiB()
{
    long sum = ProcKiB(QStringLiteral("self"), "smaps_rollup", "Pss:");
    for (const pid_t pid : Sandbox::TDecoderPool::Instance().HelperPids())
        sum += ProcKiB(QString::number(pid), "smaps_rollup", "Pss:");
    return sum;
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
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                              : QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/data/slideshow");
    folder = QFileInfo(folder).absoluteFilePath();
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
    const int count = form->FileListBox1->Count();
    std::printf("%d pictures in %s, %d threads\n", count, qPrintable(folder), QThread::idealThreadCount());
    if (count < 12) {
        std::fprintf(stderr, "need at least twelve pictures\n");
        return 1;
    }
    const int rounds = 5;
    for (const TKey &key : Keys)
        Measure(*form, key, true, 1); // warm-up: file cache, decoders, thread pool
    std::printf("key -> first transition step, 1024 x 768 slide at device pixel ratio %g, medians of %d presses"
                " (processor time of the window's thread in brackets):\n", form->Image1->devicePixelRatio(), rounds);
    std::printf("%-14s %-26s %-26s %-26s %-26s\n", "key", "sandboxed, made ahead", "sandboxed, not made ahead",
                "in-process, made ahead", "in-process, not made ahead");
    double worstAhead = 0;
    // The sandboxed figures first, for the memory the program alone takes.
    std::vector<std::vector<TFigures>> sandboxed;
    for (const TKey &key : Keys)
        sandboxed.push_back({Measure(*form, key, true, rounds), Measure(*form, key, false, rounds)});
    const long sandboxedPeak = PeakResidentKiB();
    const long helpersPeak = HelpersPeakResidentKiB();
    const long proportional = ProportionalKiB();
    int k = 0;
    for (const TKey &key : Keys) {
        std::vector<TFigures> row = sandboxed[k++];
        setenv("VORTANE_DECODE_IN_PROCESS", "1", 1);
        row.push_back(Measure(*form, key, true, rounds));
        row.push_back(Measure(*form, key, false, rounds));
        unsetenv("VORTANE_DECODE_IN_PROCESS");
        char cells[4][64];
        for (int i = 0; i < 4; ++i)
            std::snprintf(cells[i], sizeof cells[i], "%7.2f ms (%6.2f)%s", row[i].median, row[i].cpu,
                          i % 2 == 0 && row[i].hits < row[i].presses ? " miss" : "");
        std::printf("%-14s %-26s %-26s %-26s %-26s\n", key.name, cells[0], cells[1], cells[2], cells[3]);
        worstAhead = std::max({worstAhead, row[0].median, row[2].median});
    }
    std::printf("program's peak resident memory: %.1f MiB sandboxed (its helpers' peaks: %.1f MiB in all; the"
                " program and its helpers after the sandboxed runs, shared pages counted once: %.1f MiB), %.1f MiB"
                " with the in-process runs\n",
                sandboxedPeak / 1024.0, helpersPeak / 1024.0, proportional / 1024.0, PeakResidentKiB() / 1024.0);

    form->hide();
    form->WaitForPrefetch();
    delete form;
    DiapoForm = nullptr;
    delete main;
    PrincipalForm = nullptr;
    return worstAhead < 10.0 ? 0 : 2;
}
