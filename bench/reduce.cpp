// Reducing a decoded picture into its grid cell: microseconds per picture
// (median of many) for Qt's smooth scaling followed by the conversion to 24
// bits, and for the program's own area reduction (AreaReduce, and the same
// with SSE2 alone, as on processors without AVX2), on one thread and on every
// core at once (as when a folder is opened).
//   bench_reduce [pictures per thread]
#include "platform/graphics/AreaReduce.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QImage Photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255) / size.width(), (y * 255) / size.height(), int(random() % 256));
    }
    return image;
}

QImage WithQt(const QImage &source, QSize to)
{
    return source.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
}

// Median microseconds per reduction, on `threads` threads each making `n`.
double Median(const std::function<QImage(const QImage &, QSize)> &reduce, const QImage &source, QSize to,
              int threads, int n)
{
    std::vector<std::vector<double>> times(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const QImage own = source.copy();
            for (int i = 0; i < n; ++i) {
                const auto start = Clock::now();
                const QImage out = reduce(own, to);
                times[size_t(t)].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                if (out.size() != to)
                    std::abort();
            }
        });
    for (std::thread &t : pool)
        t.join();
    std::vector<double> all;
    for (const auto &v : times)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    return all[all.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    const int cores = std::max(1, QThread::idealThreadCount());
    const struct { const char *label; QSize from, to; } cases[] = {
        {"640 x 480 JPEG at 1/4 into its cell", {160, 120}, {157, 117}},
        {"12 MP photo at 1/8 into its cell", {500, 375}, {157, 117}},
        {"12 MP photo at 1/8, cell at ratio 2", {500, 375}, {314, 235}},
    };
    std::printf("%-40s %8s %10s %10s %10s %8s\n", "Reduction", "threads", "Qt us", "SSE2 us", "own us", "Qt/own");
    for (const auto &c : cases) {
        const QImage source = Photo(c.from);
        for (const int threads : {1, cores}) {
            const double qt = Median(WithQt, source, c.to, threads, n);
            const double sse2 = Median(AreaReduceDetail::AreaReduceSse2, source, c.to, threads, n);
            const double own = Median(AreaReduce, source, c.to, threads, n);
            std::printf("%-40s %8d %10.1f %10.1f %10.1f %8.2f\n", c.label, threads, qt, sse2, own, qt / own);
        }
    }
    std::printf("(median of %d reductions a thread)\n", n);
    return 0;
}
