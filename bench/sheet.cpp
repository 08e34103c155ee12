// Thumbnail-sheet benchmark: wall time and peak memory to print the sheet of
// a folder of photo-like 4000 x 3000 JPEG files into a PDF file at 300 dpi
// through the thumbnail-sheet report, side by side with GraphicsMagick's
// montage of the same files.
//
//   bench_sheet [--generate] [--count N] [--dpi D] [--no-gm] [--preview]
//               [--queue NAME]... DATA_DIR OUT_DIR
//
// With --preview, the report produces its preview pages (without showing the
// window) instead of printing, and gm is not run.
// With --queue (once per queue), the same sheet is then printed on that CUPS
// queue by the main window's print command, at the printer's own resolution:
// the time from the command to the job handed to the scheduler, the job's
// size, its pictures (pdfimages: pixel sizes, colour space, pixels per inch)
// and peak memory, against the targets. The job's document is read from the
// scheduler's spool folder, $VORTANE_CUPS_SPOOL (bench/sheet.sh starts the
// tree's own scheduler, see scripts/cups.sh).
// With --generate, writes the pictures into DATA_DIR first when they are not
// there (and does nothing else). The report runs first in a child process of
// its own, so that each figure is that program's own peak memory.
#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/FileCtrl.h"
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/DecoderPool.h"
#include "printing/ImpressionMosaic.h"
#include "platform/sandbox/ContainerRoute.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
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

// The sheet through the report, in this process: into the PDF file pdf at
// dpi, or, with a queue, on that queue by the main window's print command
// (the question answered Yes). The time it took goes into timeFile.
int PrintSheet(int argc, char **argv, const QString &dataDir, const QString &pdf, int dpi, bool preview,
               const QString &queue, const QString &timeFile)
{
    TApplication app(argc, argv);
    // Pictures decode in the sandbox's helpers, as in the program.
    Sandbox::InstallContainerRoute();
    PrincipalForm = new TPrincipalForm;
    QuickReportMosaic = new TQuickReportMosaic(PrincipalForm);
    PrincipalForm->EditREPERTOIRE->setText(dataDir);
    PrincipalForm->FileListBox1->SetDirectory(dataDir);
    if (queue.isEmpty()) {
        QuickReportMosaic->PrinterSettings.OutputFileName = pdf;
        QuickReportMosaic->PrinterSettings.Resolution = dpi;
    } else {
        QuickReportMosaic->PrinterSettings.PrinterName = queue;
        MessageDlgResponder = [](QMessageBox &) { return mrYes; };
    }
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
        } else if (!queue.isEmpty()) {
            PrincipalForm->Imprimerlesvignettes1Click();
            if (!QuickReportMosaic->LastRunStartedJob()) {
                std::fprintf(stderr, "no job was started on %s\n", qPrintable(queue));
                return 1;
            }
        } else {
            QuickReportMosaic->Print();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(TApplication::ExceptionText(e)));
        return 1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("report: %d files, %d pages in %.3f s%s\n", PrincipalForm->FileListBox1->Count(),
                QuickReportMosaic->LastPageCount(), seconds,
                queue.isEmpty() ? "" : qPrintable(QStringLiteral(", handed to %1").arg(queue)));
    QFile out(timeFile);
    if (out.open(QIODevice::WriteOnly))
        out.write(QByteArray::number(seconds, 'f', 6));
    delete QuickReportMosaic;
    delete PrincipalForm;
    return 0;
}

double ReadSeconds(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll().trimmed().toDouble() : 0;
}

// What pdfimages -list says of a PDF's pictures.
struct PdfPictures
{
    int count = 0;
    QSize smallest, largest;
    QStringList colours, encodings;
    double maxPpi = 0;
    bool ok = false;
};

PdfPictures ListPictures(const QString &pdf)
{
    PdfPictures r;
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return r;
    r.ok = true;
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(QLatin1Char(' '));
        if (f.size() < 14 || f[2] != QLatin1String("image"))
            continue;
        const QSize size(f[3].toInt(), f[4].toInt());
        if (!r.count || size.width() * size.height() < r.smallest.width() * r.smallest.height())
            r.smallest = size;
        if (!r.count || size.width() * size.height() > r.largest.width() * r.largest.height())
            r.largest = size;
        ++r.count;
        if (!r.colours.contains(f[5]))
            r.colours << f[5];
        if (!r.encodings.contains(f[8]))
            r.encodings << f[8];
        r.maxPpi = std::max({r.maxPpi, f[12].toDouble(), f[13].toDouble()});
    }
    return r;
}

// The scheduler's spool files of job documents (d<job>-<n>).
QSet<QString> SpoolDocuments(const QString &spool)
{
    QSet<QString> files;
    QDirIterator it(spool, {QStringLiteral("d*")}, QDir::Files);
    while (it.hasNext())
        files.insert(it.next());
    return files;
}

// Waits (up to two minutes) until the scheduler has no job left, so that its
// filters, which turn a job into the printer's data, do not share the
// processor with the next measurement.
void WaitForIdleScheduler()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        QProcess p;
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
        if (!p.waitForFinished(10000) || p.exitCode() != 0 || p.readAllStandardOutput().trimmed().isEmpty())
            return;
        QThread::msleep(200);
    }
}

// One line of the results, and whether it meets the targets (a target that
// does not apply is given as a negative number).
bool Report(const char *what, const ChildRun &run, double seconds, double maxSeconds, const QString &file,
            double maxMB)
{
    const PdfPictures pictures = ListPictures(file);
    const double mb = QFileInfo(file).size() / 1e6;
    std::printf("%-22s %9.3f %9.3f %9.3f %12.1f %9.2f", what, seconds, run.wall, run.cpu, run.peakKiB / 1024.0, mb);
    if (pictures.ok)
        std::printf("   %d pictures, %dx%d to %dx%d, %s, %s, at most %.1f ppi", pictures.count,
                    pictures.smallest.width(), pictures.smallest.height(), pictures.largest.width(),
                    pictures.largest.height(), qPrintable(pictures.colours.join(QLatin1Char('/'))),
                    qPrintable(pictures.encodings.join(QLatin1Char('/'))), pictures.maxPpi);
    std::printf("\n");
    QStringList missed;
    if (maxSeconds >= 0 && seconds > maxSeconds)
        missed << QStringLiteral("time %1 s > %2 s").arg(seconds, 0, 'f', 3).arg(maxSeconds, 0, 'f', 3);
    if (maxMB >= 0 && mb > maxMB)
        missed << QStringLiteral("job %1 MB > %2 MB").arg(mb, 0, 'f', 2).arg(maxMB);
    if (run.peakKiB / 1024.0 > 150)
        missed << QStringLiteral("peak %1 MiB > 150 MiB").arg(run.peakKiB / 1024.0, 0, 'f', 1);
    if (!pictures.ok || pictures.colours != QStringList{QStringLiteral("rgb")})
        missed << QStringLiteral("pictures not all RGB");
    if (pictures.maxPpi > QRMaxPictureDpi + 0.5)
        missed << QStringLiteral("pictures at %1 ppi > 300").arg(pictures.maxPpi, 0, 'f', 1);
    if (!missed.isEmpty())
        std::printf("%-22s missed: %s\n", "", qPrintable(missed.join(QStringLiteral("; "))));
    return missed.isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    bool generate = false, gm = true, child = false, preview = false;
    int count = 100, dpi = 300;
    std::vector<std::string> rest;
    QStringList queues;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--generate") generate = true;
        else if (a == "--no-gm") gm = false;
        else if (a == "--child") child = true;
        else if (a == "--preview") { preview = true; gm = false; }
        else if (a == "--count" && i + 1 < argc) count = std::atoi(argv[++i]);
        else if (a == "--dpi" && i + 1 < argc) dpi = std::atoi(argv[++i]);
        else if (a == "--queue" && i + 1 < argc) queues << QString::fromLocal8Bit(argv[++i]);
        else rest.push_back(a);
    }
    if (rest.size() < (generate ? 1u : 2u)) {
        std::fprintf(stderr, "usage: bench_sheet [--generate] [--count N] [--dpi D] [--no-gm] [--preview] "
                             "[--queue NAME]... DATA_DIR OUT_DIR\n");
        return 2;
    }
    const QString dataDir = QDir(QString::fromStdString(rest[0])).absolutePath();
    if (generate)
        return Generate(dataDir, count);
    const QString outDir = QDir(QString::fromStdString(rest[1])).absolutePath();
    QDir().mkpath(outDir);
    const QString ourPdf = outDir + QStringLiteral("/report-sheet.pdf");
    const QString timeFile = outDir + QStringLiteral("/seconds.txt");
    if (child) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return PrintSheet(argc, argv, dataDir, ourPdf, dpi, preview, queues.value(0), timeFile);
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
    ours.reportSeconds = ReadSeconds(timeFile);
    if (ours.status != 0) {
        std::fprintf(stderr, "the report failed\n");
        return 1;
    }
    if (!queues.isEmpty()) {
        // The PDF file, then each queue: the same sheet, the same figures.
        const double fileSeconds = ReadSeconds(timeFile);
        const QString spool = qEnvironmentVariable("VORTANE_CUPS_SPOOL");
        std::printf("%-22s %9s %9s %9s %12s %9s\n", "", "command s", "wall s", "cpu s", "peak MiB", "MB");
        bool met = Report("PDF file", ours, fileSeconds, -1, ourPdf, -1);
        for (const QString &queue : queues) {
            WaitForIdleScheduler();
            const QSet<QString> before = SpoolDocuments(spool);
            std::vector<std::string> print = {argv[0], "--child", "--queue", queue.toStdString(),
                                              dataDir.toStdString(), outDir.toStdString()};
            const ChildRun run = RunChild(print);
            if (run.status != 0) {
                std::fprintf(stderr, "printing on %s failed\n", qPrintable(queue));
                return 1;
            }
            QString job;
            for (const QString &file : SpoolDocuments(spool))
                if (!before.contains(file) && (job.isEmpty() || file > job))
                    job = file;
            if (job.isEmpty()) {
                std::fprintf(stderr, "no job document of %s in %s (VORTANE_CUPS_SPOOL)\n", qPrintable(queue),
                             qPrintable(spool));
                return 1;
            }
            const QByteArray label = QStringLiteral("queue %1").arg(queue).toLocal8Bit();
            met = Report(label.constData(), run, ReadSeconds(timeFile), 2 * fileSeconds, job, 10) && met;
            std::printf("%-22s job document %s\n", "", qPrintable(job));
        }
        std::printf("targets (job handed over in at most 2 x the PDF file's time, job at most 10 MB, peak at most "
                    "150 MiB, every picture RGB at most 300 ppi): %s\n",
                    met ? "met" : "NOT met");
        if (!gm)
            return met ? 0 : 3;
    }
    std::printf("%-22s %9s %9s %12s\n", "", "wall s", "cpu s", "peak MiB");
    std::printf("%-22s %9.3f %9.3f %12.1f\n", "report (bench_sheet)", ours.wall, ours.cpu, ours.peakKiB / 1024.0);
    // The same report with the decoders inside the program, not in the sandbox's helpers.
    setenv("VORTANE_DECODE_IN_PROCESS", "1", 1);
    ChildRun inProcess = RunChild(self);
    unsetenv("VORTANE_DECODE_IN_PROCESS");
    inProcess.reportSeconds = ReadSeconds(timeFile);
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
