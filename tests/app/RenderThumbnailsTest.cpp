// Rendering a folder's cells on a pool of threads: cells in index order,
// progress reported while they load, and the caller's own work meanwhile.
#include "app/CellStyle.h"
#include "app/RenderThumbnails.h"
#include "app/ThumbnailStore.h"
#include "app/Vignettes.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

// The caller's own work meanwhile runs once on its thread while the first
// picture is still loading; its error comes out once every cell is done.
TEST(GridRendering, CellsComeOutInIndexOrderWithProgressMeanwhile)
{
    // A decoder that holds its first picture until progress has been seen,
    // and gives picture k a width of k + 1.
    static std::atomic<bool> progressSeen;
    progressSeen = false;
    class TNumbered : public TGraphicClone<TNumbered>
    {
    public:
        void LoadFromFile(const TPictureFile &file, QSize) override
        {
            const int k = QFileInfo(file.Name).completeBaseName().toInt();
            if (k == 0) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!progressSeen && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            QImage image(k + 1, 1, QImage::Format_RGB32);
            image.fill(Qt::blue);
            SetImage(image);
        }
    };
    const auto previous = TPicture::RegisterFileFormat(QStringLiteral("t"), QString(), [] { return std::make_unique<TNumbered>(); });

    const int n = 40;
    QStringList paths;
    std::vector<std::unique_ptr<TThumbnail>> owned;
    std::vector<TThumbnail *> cells;
    QTemporaryDir dir;
    for (int k = 0; k < n; ++k) {
        paths << dir.path() + QStringLiteral("/%1.t").arg(k);
        WriteBytes(paths.last(), "x");
        owned.push_back(std::make_unique<TThumbnail>());
        cells.push_back(owned.back().get());
    }
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    TThumbnailGrid grid;
    grid.Style = MakeThumbnailStyle(159, Qt::lightGray, Qt::darkGray, QFont());
    grid.Store = std::make_shared<TThumbnailStore>();
    std::vector<std::pair<int, int>> reports;
    int meanwhileRuns = 0;
    bool meanwhileBeforeFirst = false, meanwhileHere = false;

    EXPECT_THROW(RenderThumbnails(
                     paths, cells, grid.Style, *grid.Store, pool,
                     [&](int done, int total) {
                         reports.emplace_back(done, total);
                         progressSeen = true;
                     },
                     {}, nullptr,
                     [&] {
                         ++meanwhileRuns;
                         meanwhileHere = QThread::currentThread() == QCoreApplication::instance()->thread();
                         meanwhileBeforeFirst = cells[0]->Shows == TThumbnail::tsNothing;
                         throw std::runtime_error("meanwhile");
                     }),
                 std::runtime_error);
    EXPECT_EQ(meanwhileRuns, 1);
    EXPECT_TRUE(meanwhileHere);
    EXPECT_TRUE(meanwhileBeforeFirst);

    TPicture::UnregisterFileFormat(QStringLiteral("t"));
    if (previous)
        TPicture::RegisterFileFormat(QStringLiteral("t"), QString(), previous);

    ASSERT_FALSE(reports.empty());
    EXPECT_LT(reports.front().first, n); // seen while picture 0 was still being decoded
    EXPECT_EQ(reports.front().second, n);
    for (int k = 0; k < n; ++k) {
        const QImage p = grid.CellPicture(*cells[size_t(k)]);
        ASSERT_EQ(p.size(), QSize(159, 159)) << k;
        const TThumbnailGeometry g = ThumbnailGeometry(k + 1, 1);
        int blue = 0;
        for (int x = 0; x < 159; ++x)
            blue += p.pixelColor(x, 79) == QColor(Qt::blue);
        EXPECT_EQ(blue, g.Kind == TThumbnailGeometry::tkPicture ? g.Width : 0) << k;
    }
}
