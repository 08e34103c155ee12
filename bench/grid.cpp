// Opens a folder in the main window exactly as the open command does (the
// folder picker answered by the seam) on Qt's offscreen platform, and prints
// the wall time, the pictures per second and the peak memory.
//
//   bench_grid FOLDER [REPEATS]
//
// The last line is machine-readable:
//   grid pictures=N seconds=S pictures_per_second=P peak_kib=K baseline_kib=B
#include "app/Pincipal.h"
#include "app/Vignettes.h"
#include "platform/controls/Application.h"
#include "platform/controls/EStatusBar.h"
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/DecoderPool.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [REPEATS]\n", argv[0]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    const QString folder = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    auto *form = new TPrincipalForm;
    PrincipalForm = form;
    form->show();
    form->FolderPickerHook = [&](const QString &, QString &picked) {
        picked = folder;
        return true;
    };
    // Drawn once, as the window is on screen before anything is opened.
    form->grab();
    // The decoders set up as at the program's start-up, the sandbox's helpers
    // started (none when VORTANE_DECODE_IN_PROCESS is set).
    PrepareDecoders();
    Sandbox::TDecoderPool::Instance().WaitForStarts();
    const long baseline = PeakKiB();

    double best = 0;
    for (int run = 0; run < repeats; ++run) {
        const auto start = std::chrono::steady_clock::now();
        form->Image17Click();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best)
            best = seconds;
    }

    const size_t n = form->Thumbnails.size();
    int failed = 0;
    for (const TThumbnail *cell : form->Thumbnails)
        failed += cell->Failed;
    std::printf("%s\n", qPrintable(form->EStatusBar1->SimpleText()));
    std::printf("%zu pictures (%d failed) in %.3f s (best of %d): %.1f pictures/s, peak memory %.1f MiB "
                "(%.1f MiB before the open)\n",
                n, failed, best, repeats, best > 0 ? double(n) / best : 0.0, PeakKiB() / 1024.0,
                baseline / 1024.0);
    std::printf("grid pictures=%zu seconds=%.4f pictures_per_second=%.1f peak_kib=%ld baseline_kib=%ld\n", n, best,
                best > 0 ? double(n) / best : 0.0, PeakKiB(), baseline);
    std::fflush(stdout);

    delete form;
    PrincipalForm = nullptr;
    return 0;
}
