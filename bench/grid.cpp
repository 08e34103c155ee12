// Opens a folder in the main window exactly as the open command does (the
// folder picker answered by the seam) on Qt's offscreen platform, twice: the
// first open, then, once the persistent thumbnail cache has been written, the
// reopen. Prints both times, the memory the grid holds per picture, and the
// time to paint a screen of cells after a jump to a place of the grid not
// shown before (median of many jumps).
//
//   bench_grid FOLDER
//   bench_grid --floor FOLDER    the decode floor: every JPEG of FOLDER read
//                                into memory and decoded from there by libjpeg
//                                on all cores, in this one process, at the
//                                scale its cell needs and at 1/8 (best of 3
//                                each)
//
// The cache is the one of the environment ($XDG_CACHE_HOME, or off with
// VORTANE_NO_THUMBNAIL_CACHE): bench/grid.sh points it at an empty folder.
// Processor time (user and system, from /proc) is that of this process and
// of every process below it (the sandbox's decoding helpers), those that
// ended included.
// The last line is machine-readable:
//   grid pictures=N first=S reopen=S write=S per_picture_kib=K paint_ms=M peak_kib=K baseline_kib=B
//        first_cpu=S write_cpu=S entry_bytes=B standard_bytes=B
//   floor pictures=N seconds=S eighth=S
#include "app/Pincipal.h"
#include "app/Scan.h"
#include "app/Vignettes.h"
#include "platform/controls/Application.h"
#include "platform/controls/EStatusBar.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/PngBytes.h"
#include "platform/graphics/ThumbnailCache.h"
#include "platform/sandbox/DecoderPool.h"
#include "platform/sandbox/ContainerRoute.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

// The resident set now, in KiB.
long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// utime + stime, and cutime + cstime, of one process, in seconds; false
// when it has gone.
bool ProcessCpu(const char *statPath, double &seconds, long &parent)
{
    FILE *f = std::fopen(statPath, "r");
    if (!f)
        return false;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // The name may hold blanks and parentheses: the fields start after the last ')'.
    const char *after = std::strrchr(text, ')');
    if (!after)
        return false;
    char state = 0;
    unsigned long long utime = 0, stime = 0, cutime = 0, cstime = 0;
    if (std::sscanf(after + 1, " %c %ld %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %llu %llu", &state, &parent,
                    &utime, &stime, &cutime, &cstime) != 6)
        return false;
    seconds = double(utime + stime + cutime + cstime) / double(sysconf(_SC_CLK_TCK));
    return true;
}

// The processor time of this process and of all those below it.
double TreeCpuSeconds()
{
    std::vector<std::pair<long, std::pair<long, double>>> all; // pid, parent, seconds
    if (QDir proc(QStringLiteral("/proc")); proc.exists())
        for (const QString &name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const long pid = name.toLong(&number);
            double seconds = 0;
            long parent = 0;
            if (number && ProcessCpu(qPrintable(QStringLiteral("/proc/%1/stat").arg(pid)), seconds, parent))
                all.push_back({pid, {parent, seconds}});
        }
    std::vector<long> tree{long(getpid())};
    double total = 0;
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto &[pid, rest] : all) {
            if (pid == tree[i])
                total += rest.second;
            else if (rest.first == tree[i])
                tree.push_back(pid);
        }
    return total;
}

// The mean size of the cache's "large" entries, and of a standard entry of
// the same pictures: each entry's picture written by libpng at its default
// settings with the standard's texts alone.
struct TEntrySizes
{
    double Entry = 0, Standard = 0;
};

TEntrySizes MeasureEntries()
{
    TEntrySizes sizes;
    const QDir large(TThumbnailCache::FromEnvironment().Root() + QStringLiteral("/large"));
    const QStringList names = large.entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString &name : names) {
        const QString path = large.filePath(name);
        const QImage picture(path);
        std::vector<TPngText> texts;
        for (const char *key : {"Thumb::URI", "Thumb::MTime", "Thumb::Size", "Thumb::Image::Width",
                                "Thumb::Image::Height"})
            texts.push_back({key, picture.text(QLatin1String(key)).toUtf8()});
        sizes.Entry += double(QFileInfo(path).size());
        sizes.Standard += double(EncodePng(picture, texts).size());
    }
    if (!names.isEmpty()) {
        sizes.Entry /= double(names.size());
        sizes.Standard /= double(names.size());
    }
    return sizes;
}

// With BENCH_GRID_STATUS set, what the resident set is made of.
void Status(const char *when)
{
    if (!qEnvironmentVariableIsSet("BENCH_GRID_STATUS"))
        return;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        std::fprintf(stderr, "%s:", when);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "Rss", 3) == 0) {
                line[std::strcspn(line, "\n")] = '\0';
                std::fprintf(stderr, " %s", line);
            }
        std::fprintf(stderr, "\n");
        std::fclose(f);
    }
}

// libjpeg in threads on all cores, one process, each picture at the
// smallest DCT scale that still fills the cell it is shown in (the scale the
// program decodes at: 1/8 for photos, 1/4 for a 640 x 480 picture), or at
// 1/8 for every picture (what no thumbnailer of JPEG files can beat, whatever
// it shows). Best of 3, the two kinds interleaved.
double FloorRun(const QStringList &files, bool eighth)
{
    const int threads = std::max(1, QThread::idealThreadCount());
    std::atomic<int> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            std::vector<JSAMPLE> row;
            std::vector<unsigned char> data;
            for (int i = next++; i < files.size(); i = next++) {
                FILE *f = std::fopen(files.at(i).toLocal8Bit().constData(), "rb");
                if (!f)
                    continue;
                // The whole file in memory first: libjpeg's stdio source reads
                // 4 KiB at a time, which keeps its Huffman decoder off its
                // fast path for most of each block.
                data.resize(size_t(1) << 16);
                size_t have = 0;
                for (size_t n; (n = std::fread(data.data() + have, 1, data.size() - have, f)) > 0;) {
                    have += n;
                    if (have == data.size())
                        data.resize(data.size() * 2);
                }
                jpeg_decompress_struct cinfo;
                jpeg_error_mgr err;
                cinfo.err = jpeg_std_error(&err);
                jpeg_create_decompress(&cinfo);
                jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(have));
                jpeg_read_header(&cinfo, TRUE);
                cinfo.scale_num = 1;
                cinfo.scale_denom =
                    eighth ? 8
                           : unsigned(TJPEGImage::ScaleDenominator(
                                 QSize(int(cinfo.image_width), int(cinfo.image_height)),
                                 QSize(ThumbnailCellSize, ThumbnailCellSize)));
                jpeg_start_decompress(&cinfo);
                row.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
                JSAMPROW rows[1] = {row.data()};
                while (cinfo.output_scanline < cinfo.output_height)
                    jpeg_read_scanlines(&cinfo, rows, 1);
                jpeg_finish_decompress(&cinfo);
                jpeg_destroy_decompress(&cinfo);
                std::fclose(f);
            }
        });
    for (std::thread &t : pool)
        t.join();
    return Seconds(start);
}

int Floor(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files))
        files << QFile::encodeName(folder + QLatin1Char('/') + name);
    double needed = 0, eighth = 0;
    // For profiles: one run at the scale the cell needs.
    if (qEnvironmentVariableIsSet("BENCH_FLOOR_ONCE")) {
        std::printf("floor pictures=%lld seconds=%.4f\n", static_cast<long long>(files.size()), FloorRun(files, false));
        return 0;
    }
    for (int run = 0; run < 3; ++run) {
        const double n = FloorRun(files, false), e = FloorRun(files, true);
        needed = run == 0 ? n : std::min(needed, n);
        eighth = run == 0 ? e : std::min(eighth, e);
    }
    std::printf("floor pictures=%lld seconds=%.4f eighth=%.4f\n", static_cast<long long>(files.size()), needed, eighth);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--floor] FOLDER\n", argv[0]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    // Pictures decode in the sandbox's helpers, as in the program.
    Sandbox::InstallContainerRoute();
    const bool floor = std::string(argv[1]) == "--floor";
    const char *given = floor ? (argc > 2 ? argv[2] : ".") : argv[1];
    const QString folder = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(given)).absoluteFilePath());
    if (floor)
        return Floor(folder);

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
    const long baseline = ResidentKiB();
    Status("before");

    double cpu = TreeCpuSeconds();
    auto start = Clock::now();
    form->Image17Click();
    const double first = Seconds(start);
    const double firstCpu = TreeCpuSeconds() - cpu;
    const long afterFirst = ResidentKiB();
    Status("after the first open");
    if (qEnvironmentVariableIsSet("BENCH_GRID_MALLOC")) {
        malloc_stats();
        std::system(qPrintable(QStringLiteral("awk '/^[0-9a-f]+-/ {r=$1; n=$6} /^Rss:/ && $2 > 300 {print r, n, $2}' /proc/%1/smaps >&2").arg(getpid())));
    }
    const size_t n = form->Thumbnails.size();
    // For profiles of the first open alone.
    if (qEnvironmentVariableIsSet("BENCH_GRID_FIRST_ONLY")) {
        std::printf("grid pictures=%zu first=%.4f\n", n, first);
        std::fflush(stdout);
        std::_Exit(0);
    }

    cpu = TreeCpuSeconds();
    start = Clock::now();
    form->WaitForThumbnailCache();
    const double write = Seconds(start);
    const double writeCpu = TreeCpuSeconds() - cpu;
    const TEntrySizes sizes = MeasureEntries();

    start = Clock::now();
    form->Image17Click();
    const double reopen = Seconds(start);

    // Jumps to places spread over the whole grid, each painted at once.
    QScrollBar *bar = form->ScrollBox1->verticalScrollBar();
    QWidget *viewport = form->ScrollBox1->viewport();
    std::vector<double> paints;
    std::mt19937 random(16);
    for (int jump = 0; jump < 61 && bar->maximum() > 0; ++jump) {
        bar->setValue(int(random() % unsigned(bar->maximum() + 1)));
        const auto at = Clock::now();
        viewport->repaint();
        paints.push_back(Seconds(at) * 1000);
    }
    std::sort(paints.begin(), paints.end());
    const double paint = paints.empty() ? 0.0 : paints[paints.size() / 2];
    const long afterAll = ResidentKiB();
    const double perPicture = n ? double(std::max(afterFirst, afterAll) - baseline) / double(n) : 0.0;

    int failed = 0;
    for (const TThumbnail *cell : form->Thumbnails)
        failed += cell->Failed;
    std::printf("%s\n", qPrintable(form->EStatusBar1->SimpleText()));
    std::printf("%zu pictures (%d failed): first open %.3f s, cache written %.3f s later, reopen %.3f s; "
                "%.1f KiB per picture; paint after a jump %.2f ms (median of %zu); peak %.1f MiB\n",
                n, failed, first, write, reopen, perPicture, paint, paints.size(), PeakKiB() / 1024.0);
    std::printf("grid pictures=%zu first=%.4f reopen=%.4f write=%.4f per_picture_kib=%.2f paint_ms=%.3f "
                "peak_kib=%ld baseline_kib=%ld first_cpu=%.4f write_cpu=%.4f entry_bytes=%.0f standard_bytes=%.0f\n",
                n, first, reopen, write, perPicture, paint, PeakKiB(), baseline, firstCpu, writeCpu,
                sizes.Entry, sizes.Standard);
    std::fflush(stdout);

    delete form;
    PrincipalForm = nullptr;
    return 0;
}
