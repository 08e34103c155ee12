// Thumbnail-sheet benchmark: wall time and peak memory to print the sheet of
// a folder of photo-like 4000 x 3000 JPEG files into a PDF file at 300 dpi
// through the thumbnail-sheet report, side by side with GraphicsMagick's
// montage of the same files.
//
//   bench_sheet [--generate] [--count N] [--dpi D] [--no-gm] [--preview] DATA_DIR OUT_DIR
//
// With --preview, the report produces its preview pages (without showing the
// window) instead of printing, and gm is not run.
// With --generate, writes the pictures into DATA_DIR first when they are not
// there (and does nothing else). The report runs first in a child process of
// its own, so that each figure is that program's own peak memory.
#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/controls/FileCtrl.h"
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/DecoderPool.h"
#include "printing/ImpressionMosaic.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// A picture with the structure of a photograph: smooth light, shapes with
// soft edges and fine grain, so that it decodes like one.
QImage PhotoLike(int seed, int width, int height)
{
    QRandomGenerator rng(quint32(seed) * 7919u + 17u);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsv(rng.bounded(360), 80 + rng.bounded(100), 230));
    sky.setColorAt(1, QColor::fromHsv(rng.bounded(360), 120 + rng.bounded(100), 90));
    p.fillRect(image.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        const int r = 100 + rng.bounded(900);
        const QPointF c(rng.bounded(width), rng.bounded(height));
        QRadialGradient g(c, r);
        QColor col = QColor::fromHsv(rng.bounded(360), rng.bounded(255), 60 + rng.bounded(190));
        g.setColorAt(0, col);
        col.setAlpha(0);
        g.setColorAt(1, col);
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, r, r * (0.5 + rng.bounded(1.0)));
    }
    p.end();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(rng.bounded(17)) - 8;
            const QRgb v = line[x];
            line[x] = qRgb(qBound(0, qRed(v) + n, 255), qBound(0, qGreen(v) + n, 255), qBound(0, qBlue(v) + n, 255));
        }
    }
    return image;
}

QStringList Pictures(const QString &dir, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QDir(dir).filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    return names;
}

int Generate(const QString &dir, int count)
{
    QDir().mkpath(dir);
    QStringList missing;
    for (const QString &name : Pictures(dir, count))
        if (!QFileInfo::exists(name))
            missing << name;
    if (missing.isEmpty())
        return 0;
    std::printf("writing %lld photo-like 4000 x 3000 JPEG files into %s\n", qlonglong(missing.size()), qPrintable(dir));
    std::fflush(stdout);
    QtConcurrent::blockingMap(missing, [](const QString &name) {
        const int seed = QFileInfo(name).baseName().mid(5).toInt();
        PhotoLike(seed, 4000, 3000).save(name, "JPEG", 90);
    });
    return 0;
}

double Seconds(const timeval &t)
{
    return t.tv_sec + t.tv_usec / 1e6;
}

struct ChildRun
{
    double wall = 0;
    double cpu = 0;
    long peakKiB = 0;
    int status = -1;
    double reportSeconds = 0; // the report's own time, as the child wrote it
};

double ReportSeconds(const QString &pdf)
{
    double seconds = 0;
    if (std::FILE *f = std::fopen((pdf + QStringLiteral(".seconds")).toLocal8Bit().constData(), "r")) {
        if (std::fscanf(f, "%lf", &seconds) != 1)
            seconds = 0;
        std::fclose(f);
    }
    return seconds;
}

// Runs a program and measures its wall time, processor time and peak memory.
ChildRun RunChild(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wall = clock.nsecsElapsed() / 1e9;
    run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The sheet through the report, in this process.
int PrintSheet(int argc, char **argv, const QString &dataDir, const QString &pdf, int dpi, bool preview)
{
    TApplication app(argc, argv);
    PrincipalForm = new TPrincipalForm;
    QuickReportMosaic = new TQuickReportMosaic(PrincipalForm);
    PrincipalForm->EditREPERTOIRE->setText(dataDir);
    PrincipalForm->FileListBox1->SetDirectory(dataDir);
    QuickReportMosaic->PrinterSettings.OutputFileName = pdf;
    QuickReportMosaic->PrinterSettings.Resolution = dpi;
    // The decoders set up as at the program's start-up, the sandbox's helpers
    // started (none when VORTANE_DECODE_IN_PROCESS is set).
    PrepareDecoders();
    Sandbox::TDecoderPool::Instance().WaitForStarts();
    QElapsedTimer clock;
    clock.start();
    try {
        if (preview) {
            TQRPageStore pages;
            if (const std::exception_ptr error = QuickReportMosaic->ProduceInto(pages))
                std::rethrow_exception(error);
        } else {
            QuickReportMosaic->Print();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(TApplication::ExceptionText(e)));
        return 1;
    }
    std::printf("report: %d files, %d pages in %.3f s\n", PrincipalForm->FileListBox1->Count(),
                QuickReportMosaic->LastPageCount(), clock.nsecsElapsed() / 1e9);
    // The report's own time, for the parent's sandboxed / in-process figure.
    if (std::FILE *f = std::fopen((pdf + QStringLiteral(".seconds")).toLocal8Bit().constData(), "w")) {
        std::fprintf(f, "%.6f\n", clock.nsecsElapsed() / 1e9);
        std::fclose(f);
    }
    delete QuickReportMosaic;
    delete PrincipalForm;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bool generate = false, gm = true, child = false, preview = false;
    int count = 100, dpi = 300;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--generate") generate = true;
        else if (a == "--no-gm") gm = false;
        else if (a == "--child") child = true;
        else if (a == "--preview") { preview = true; gm = false; }
        else if (a == "--count" && i + 1 < argc) count = std::atoi(argv[++i]);
        else if (a == "--dpi" && i + 1 < argc) dpi = std::atoi(argv[++i]);
        else rest.push_back(a);
    }
    if (rest.size() < (generate ? 1u : 2u)) {
        std::fprintf(stderr, "usage: bench_sheet [--generate] [--count N] [--dpi D] [--no-gm] DATA_DIR OUT_DIR\n");
        return 2;
    }
    const QString dataDir = QDir(QString::fromStdString(rest[0])).absolutePath();
    if (generate)
        return Generate(dataDir, count);
    const QString outDir = QDir(QString::fromStdString(rest[1])).absolutePath();
    QDir().mkpath(outDir);
    const QString ourPdf = outDir + QStringLiteral("/report-sheet.pdf");
    if (child) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return PrintSheet(argc, argv, dataDir, ourPdf, dpi, preview);
    }

    std::printf("thumbnail sheet of %d photos of 4000 x 3000 %s\n", count,
                preview ? "into the preview's pages" : qPrintable(QStringLiteral("at %1 dpi").arg(dpi)));
    std::fflush(stdout);
    unsetenv("VORTANE_DECODE_IN_PROCESS"); // the report's own run decodes sandboxed
    std::vector<std::string> self = {argv[0], "--child", "--dpi", std::to_string(dpi)};
    if (preview)
        self.push_back("--preview");
    self.push_back(dataDir.toStdString());
    self.push_back(outDir.toStdString());
    ChildRun ours = RunChild(self);
    ours.reportSeconds = ReportSeconds(ourPdf);
    if (ours.status != 0) {
        std::fprintf(stderr, "the report failed\n");
        return 1;
    }
    std::printf("%-22s %9s %9s %12s\n", "", "wall s", "cpu s", "peak MiB");
    std::printf("%-22s %9.3f %9.3f %12.1f\n", "report (bench_sheet)", ours.wall, ours.cpu, ours.peakKiB / 1024.0);
    // The same report with the decoders inside the program, not in the sandbox's helpers.
    setenv("VORTANE_DECODE_IN_PROCESS", "1", 1);
    ChildRun inProcess = RunChild(self);
    unsetenv("VORTANE_DECODE_IN_PROCESS");
    inProcess.reportSeconds = ReportSeconds(ourPdf);
    if (inProcess.status != 0) {
        std::fprintf(stderr, "the report failed (in-process)\n");
        return 1;
    }
    std::printf("%-22s %9.3f %9.3f %12.1f\n", "report, in-process", inProcess.wall, inProcess.cpu,
                inProcess.peakKiB / 1024.0);
    std::printf("sandboxed / in-process, whole run: %.3f\n", ours.wall / inProcess.wall);
    std::printf("sandboxed / in-process, the report (helpers started before, as at the program's start-up): "
                "%.3f / %.3f s = %.3f (target at most 1.10)\n",
                ours.reportSeconds, inProcess.reportSeconds, ours.reportSeconds / inProcess.reportSeconds);
    if (!gm)
        return 0;
    std::vector<std::string> montage = {"gm", "montage", "-tile", "4x6", "-geometry", "137x137+5+1", "-page", "A4",
                                        "-size", "274x274"};
    for (const QString &name : Pictures(dataDir, count))
        montage.push_back(name.toStdString());
    montage.push_back((outDir + QStringLiteral("/gm-sheet.pdf")).toStdString());
    const ChildRun theirs = RunChild(montage);
    if (theirs.status != 0) {
        std::fprintf(stderr, "gm montage failed\n");
        return 1;
    }
    std::printf("%-22s %9.3f %9.3f %12.1f\n", "gm montage", theirs.wall, theirs.cpu, theirs.peakKiB / 1024.0);
    std::printf("ratio report / gm: %.3f (target at most 0.200)\n", ours.wall / theirs.wall);
    return 0;
}
