#include "app/Vignettes.h"

#include "app/Scan.h"
#include "platform/graphics/AreaReduce.h"
#include "platform/graphics/ColourTagged.h"
#include "platform/graphics/DisplayProfile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ThumbnailCache.h"
#include "platform/system/FileName.h"
#include "platform/system/HeapTrim.h"
#include "platform/system/ReadyThreads.h"

#include <QDataStream>
#include <QDir>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

// --------------------------------------------------------------------------- TThumbnailStore

namespace {

// The pictures last read stay for painting again: a screen of cells and more.
constexpr qint64 RecentBytes = 4 << 20;

// Pictures a batch writes at most in one go (the system takes up to 1,024
// pieces in one write).
constexpr size_t MaxBatchPictures = 256;

// What a loading thread gathers before writing it to the file: four cells.
// With a megabyte, 1,000 small pictures opened some 7 % slower (measured, not
// explained in full: the threads' last writes, all at the end, are shorter).
constexpr qint64 BatchBytes = 240 << 10;

// A file nobody else can reach in `folder`, already gone from it.
int AnonymousFile(const QByteArray &folder)
{
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    QByteArray name = folder + "/vortane-cells-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.constData());
    return fd;
}

} // namespace

TThumbnailStore::TThumbnailStore()
    : FRecent(int(RecentBytes >> 10))
{
    // On disk, not in a memory-backed /tmp, unless TMPDIR says otherwise.
    QByteArray folder = qgetenv("TMPDIR");
    if (folder.isEmpty())
        folder = "/var/tmp";
    FFile = AnonymousFile(folder);
    if (FFile < 0) {
        folder = EncodeFileName(QDir::tempPath());
        FFile = AnonymousFile(folder);
    }
    FFolder = folder;
    FLanes[0].File = FFile;
}

TThumbnailStore::~TThumbnailStore()
{
    for (TLane &lane : FLanes)
        if (lane.File >= 0)
            ::close(lane.File);
}

int TThumbnailStore::TakeLane()
{
    int taken = 0;
    {
        std::lock_guard guard(FLock);
        for (int i = 1; i < MaxLanes && taken == 0; ++i)
            if (!FLanes[i].Busy) {
                FLanes[i].Busy = true;
                taken = i;
            }
    }
    // The lane's file is made by the batch that first takes it, outside the
    // lock: the threads of an open all take theirs at once.
    TLane &lane = FLanes[taken];
    if (taken > 0 && lane.File < 0) {
        const int file = AnonymousFile(FFolder);
        if (file < 0) {
            GiveBackLane(taken);
            return 0; // the shared file, then
        }
        lane.File = file;
    }
    return taken;
}

void TThumbnailStore::GiveBackLane(int lane)
{
    if (lane <= 0)
        return;
    std::lock_guard guard(FLock);
    FLanes[lane].Busy = false;
}

qint64 TThumbnailStore::Reserve(int lane, qint64 bytes)
{
    if (lane <= 0)
        return FEnd.fetch_add(bytes);
    // The lane's own: only the batch that has it comes here.
    TLane &l = FLanes[lane];
    const qint64 at = l.End;
    l.End += bytes;
    // The file's blocks are allocated ahead, as much again as the lane has
    // (from 1 to 16 MB): a write into allocated blocks costs the file system
    // a third less than one it has to reserve space for, block by block.
    if (l.Allocates && l.End > l.Allocated) {
        const qint64 ahead = std::clamp<qint64>(l.Allocated, 1 << 20, 16 << 20);
        const qint64 length = std::max(ahead, l.End - l.Allocated);
        if (::fallocate(l.File, 0, off_t(l.Allocated), off_t(length)) == 0)
            l.Allocated += length;
        else
            l.Allocates = false; // not supported, or a full disk: written as it comes
    }
    return (qint64(lane) << LaneBits) + at;
}

QImage TThumbnailStore::Pixels(const QImage &picture)
{
    return picture.format() == QImage::Format_RGB888 ? picture : picture.convertToFormat(QImage::Format_RGB888);
}

bool TThumbnailStore::WriteAt(qint64 slot, const char *data, qint64 bytes)
{
    const int file = FLanes[LaneOf(slot)].File;
    const qint64 at = OffsetOf(slot);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::pwrite(file, data + done, size_t(bytes - done), off_t(at + done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool TThumbnailStore::WriteAt(qint64 slot, const std::vector<QImage> &pictures)
{
    // One write from the pictures' own memory.
    std::vector<iovec> parts;
    parts.reserve(pictures.size());
    qint64 total = 0;
    for (const QImage &p : pictures) {
        parts.push_back({const_cast<uchar *>(p.constBits()), size_t(p.sizeInBytes())});
        total += p.sizeInBytes();
    }
    const int file = FLanes[LaneOf(slot)].File;
    const qint64 at = OffsetOf(slot);
    const ssize_t n = ::pwritev(file, parts.data(), int(parts.size()), off_t(at));
    if (n == total)
        return true;
    // What a short write left, picture by picture.
    const qint64 done = std::max<qint64>(0, n);
    qint64 offset = 0;
    for (const QImage &p : pictures) {
        const qint64 bytes = p.sizeInBytes();
        if (offset + bytes > done) {
            const qint64 skip = std::max<qint64>(0, done - offset);
            if (!WriteAt(slot + offset + skip, reinterpret_cast<const char *>(p.constBits()) + skip, bytes - skip))
                return false;
        }
        offset += bytes;
    }
    return true;
}

qint64 TThumbnailStore::KeepInMemory(const QImage &pixels)
{
    std::lock_guard guard(FLock);
    FMemory.push_back(pixels);
    return -2 - qint64(FMemory.size() - 1);
}

qint64 TThumbnailStore::Put(const QImage &picture)
{
    if (picture.isNull())
        return -1;
    const QImage pixels = Pixels(picture);
    if (FFile >= 0) {
        const qint64 bytes = pixels.sizeInBytes();
        const qint64 at = FEnd.fetch_add(bytes);
        if (WriteAt(at, reinterpret_cast<const char *>(pixels.constBits()), bytes))
            return at;
        // A full disk: this picture stays in memory.
    }
    return KeepInMemory(pixels);
}

TThumbnailStore::TBatch::TBatch(TThumbnailStore &store)
    : FStore(store)
{
}

TThumbnailStore::TBatch::~TBatch()
{
    Flush();
    FStore.GiveBackLane(FLane);
}

qint64 TThumbnailStore::TBatch::Put(const QImage &picture)
{
    if (picture.isNull())
        return -1;
    if (FStore.FFile < 0)
        return FStore.Put(picture);
    const QImage pixels = Pixels(picture);
    const qint64 bytes = pixels.sizeInBytes();
    if (FStart >= 0 && (FUsed + bytes > FReserved || FPictures.size() >= MaxBatchPictures))
        Flush();
    if (FStart < 0) {
        FReserved = std::max<qint64>(BatchBytes, bytes);
        if (FLane < 0)
            FLane = FStore.TakeLane();
        FStart = FStore.Reserve(FLane, FReserved);
    }
    const qint64 slot = FStart + FUsed;
    FPictures.push_back(pixels);
    FUsed += bytes;
    return slot;
}

void TThumbnailStore::TBatch::Flush()
{
    if (FStart < 0)
        return;
    if (!FStore.WriteAt(FStart, FPictures)) {
        QByteArray all;
        all.reserve(FUsed);
        for (const QImage &p : FPictures)
            all.append(reinterpret_cast<const char *>(p.constBits()), p.sizeInBytes());
        std::lock_guard guard(FStore.FLock);
        FStore.FUnwritten[FStart] = all;
    }
    FPictures.clear();
    FUsed = 0;
    FStart = -1;
}

QImage TThumbnailStore::Read(qint64 slot, QSize size) const
{
    if (IsEntrySlot(slot)) {
        QImage picture = Reload ? Reload(int(slot - EntrySlot(0)), size) : QImage();
        return picture.size() == size ? picture : QImage();
    }
    if (slot <= -2) {
        std::lock_guard guard(FLock);
        const size_t i = size_t(-2 - slot);
        return i < FMemory.size() ? FMemory[i] : QImage();
    }
    if (slot < 0 || FFile < 0 || size.isEmpty() || LaneOf(slot) >= MaxLanes)
        return QImage();
    const int file = FLanes[LaneOf(slot)].File;
    const qint64 at = OffsetOf(slot);
    if (file < 0)
        return QImage();
    QImage picture(size, QImage::Format_RGB888);
    if (picture.isNull())
        return QImage();
    const qint64 bytes = picture.sizeInBytes();
    char *data = reinterpret_cast<char *>(picture.bits());
    {
        std::lock_guard guard(FLock);
        auto it = FUnwritten.upper_bound(slot);
        if (it != FUnwritten.begin()) {
            --it;
            if (slot + bytes <= it->first + it->second.size()) {
                std::memcpy(data, it->second.constData() + (slot - it->first), size_t(bytes));
                return picture;
            }
        }
    }
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(file, data + done, size_t(bytes - done), off_t(at + done));
        if (n <= 0)
            return QImage();
        done += n;
    }
    return picture;
}

QImage TThumbnailStore::ForPainting(qint64 slot, QImage picture)
{
    picture.setDevicePixelRatio(Ratio);
    if (!picture.isNull() && (slot >= 0 || IsEntrySlot(slot)))
        FRecent.insert(slot, new QImage(picture), int(std::max<qint64>(1, picture.sizeInBytes() >> 10)));
    return picture;
}

namespace {

// The pixels as the screen has them (drawn from 24 bits a pixel, each
// cell's picture took three to four times as long as its copy), into `to`,
// made beforehand at the picture's size on the thread that keeps it: a
// reading thread's heap then keeps none of the pictures.
void CopyInScreenFormat(const QImage &from, QImage &to)
{
    if (from.size() != to.size()) {
        to = QImage();
        return;
    }
    if (from.format() != QImage::Format_RGB888) {
        QPainter painter(&to);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, from);
        return;
    }
    for (int y = 0; y < from.height(); ++y) {
        const uchar *p = from.constScanLine(y);
        auto *q = reinterpret_cast<QRgb *>(to.scanLine(y));
        for (int x = 0; x < from.width(); ++x, p += 3)
            q[x] = qRgb(p[0], p[1], p[2]);
    }
}

// Below this many pictures to read, no other thread is called on: a row
// scrolled into view reads them faster than the threads wake up.
constexpr size_t FetchAlone = 4;

// The threads that read beside the user-interface thread. Few, and always
// the same: each thread's heap keeps up to a quarter of a megabyte of what
// it freed, and the global pool's fifteen would hold 4 KB a picture more
// after 1,000 small pictures had been painted.
QThreadPool &FetchPool()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool; // lives as long as the program
        p->setMaxThreadCount(3);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

QImage TThumbnailStore::Get(qint64 slot, QSize size)
{
    return Fetch({{slot, size}}).front();
}

// What a screen needs after a jump: read one after the other, the cells read
// back from their cache entries took some 80 us each, 2.5 ms for a window of
// 30 cells.
std::vector<QImage> TThumbnailStore::Fetch(const std::vector<std::pair<qint64, QSize>> &wanted)
{
    std::vector<QImage> pictures(wanted.size());
    struct TJob
    {
        const TThumbnailStore *Store = nullptr;
        std::vector<std::pair<qint64, QSize>> Missing;
        std::vector<QImage> Read;
        std::atomic<size_t> Next{0};
        std::mutex Lock;
        std::condition_variable Idle;
        int Busy = 0; // threads between their first and last claim

        void Work()
        {
            {
                std::lock_guard guard(Lock);
                ++Busy;
            }
            for (size_t i; (i = Next++) < Missing.size();)
                CopyInScreenFormat(Store->Read(Missing[i].first, Missing[i].second), Read[i]);
            std::lock_guard guard(Lock);
            if (--Busy == 0)
                Idle.notify_all();
        }
    };
    auto job = std::make_shared<TJob>();
    job->Store = this;
    std::vector<size_t> where;
    for (size_t k = 0; k < wanted.size(); ++k) {
        const QImage *recent = FRecent.object(wanted[k].first);
        if (recent && recent->size() == wanted[k].second) {
            pictures[k] = *recent;
        } else {
            job->Missing.push_back(wanted[k]);
            where.push_back(k);
        }
    }
    const size_t n = job->Missing.size();
    if (n == 0)
        return pictures;
    // Room is made among the recent pictures first, the least recently
    // drawn going: the heap then never holds more than they may at once.
    qint64 needed = 0;
    for (const auto &[slot, size] : job->Missing)
        needed += (qint64(size.width()) * 4 * size.height()) >> 10;
    const int most = FRecent.maxCost();
    FRecent.setMaxCost(most - int(std::min<qint64>(needed, most)));
    FRecent.setMaxCost(most);
    job->Read.reserve(n);
    for (const auto &[slot, size] : job->Missing)
        job->Read.emplace_back(size, QImage::Format_RGB32);
    if (n >= FetchAlone) {
        // A thread that wakes after the others have read everything finds
        // nothing left and touches nothing but the job, which it shares.
        QThreadPool &pool = FetchPool();
        const size_t helpers = std::min(n - 1, size_t(std::max(1, pool.maxThreadCount())));
        for (size_t h = 0; h < helpers; ++h)
            pool.start([job] { job->Work(); });
    }
    job->Work();
    {
        // Only the threads still reading are waited for.
        std::unique_lock guard(job->Lock);
        job->Idle.wait(guard, [&] { return job->Busy == 0; });
    }
    for (size_t i = 0; i < n; ++i)
        pictures[where[i]] = ForPainting(job->Missing[i].first, std::move(job->Read[i]));
    return pictures;
}

// --------------------------------------------------------------------------- TThumbnailGrid

TThumbnailGrid::TThumbnailGrid(QWidget *parent)
    : QWidget(parent)
{
    // The area's background shows between the cells and in empty cells.
    setAutoFillBackground(true);
}

QImage TThumbnailGrid::CellPicture(const TThumbnail &cell)
{
    QImage result;
    switch (cell.Shows) {
    case TThumbnail::tsNothing:
        return QImage();
    case TThumbnail::tsFrame:
        result = Style.FrameCell.copy();
        break;
    case TThumbnail::tsError:
        result = Style.ErrorCell.copy();
        break;
    case TThumbnail::tsPicture:
        result = Style.FrameCell.copy();
        if (Store) {
            const QRect place = Style.DevicePicture(cell);
            QPainter painter(&result);
            // One to one, in device pixels.
            QImage picture = Store->Get(cell.Slot, place.size());
            picture.setDevicePixelRatio(1.0);
            painter.drawImage(place.topLeft(), picture);
        }
        break;
    }
    result.setDevicePixelRatio(Style.Ratio);
    return result;
}

void TThumbnailGrid::paintEvent(QPaintEvent *event)
{
    if (!Cells || Cells->empty())
        return;
    QPainter painter(this);
    const QRect exposed = event->rect();
    const size_t n = Cells->size();
    // Only the rows in the exposed band are looked at.
    size_t first = 0, last = n;
    if (Columns > 0) {
        const int firstRow = std::max(0, (exposed.top() - ThumbnailGap) / ThumbnailPitch);
        const int lastRow = std::max(0, exposed.bottom() / ThumbnailPitch);
        first = std::min(n, size_t(firstRow) * size_t(Columns));
        last = std::min(n, (size_t(lastRow) + 1) * size_t(Columns));
    }
    // 32 bits a pixel, as the screen has them: the same pixels, drawn without
    // a conversion each time.
    if (FFrameKey != Style.FrameCell.cacheKey() || FErrorKey != Style.ErrorCell.cacheKey()) {
        FFramePaint = Style.FrameCell.convertToFormat(QImage::Format_RGB32);
        FErrorPaint = Style.ErrorCell.convertToFormat(QImage::Format_RGB32);
        FFramePaint.setDevicePixelRatio(Style.Ratio);
        FErrorPaint.setDevicePixelRatio(Style.Ratio);
        FFrameKey = Style.FrameCell.cacheKey();
        FErrorKey = Style.ErrorCell.cacheKey();
    }
    // Each picture goes to whole device pixels: at the device pixel of its
    // logical place, drawn one to one.
    const double ratio = Style.Ratio;
    const auto at = [ratio](int deviceX, int deviceY) {
        return ratio == 1.0 ? QPointF(deviceX, deviceY) : QPointF(deviceX / ratio, deviceY / ratio);
    };
    const auto shown = [&](const TThumbnail &cell) {
        return cell.Shows != TThumbnail::tsNothing && exposed.intersects(cell.BoundsRect());
    };
    // The pictures in view all at once: after a jump, a whole screen of them
    // is read.
    std::vector<std::pair<qint64, QSize>> wanted;
    if (Store)
        for (size_t i = first; i < last; ++i) {
            const TThumbnail &cell = *(*Cells)[i];
            if (cell.Shows == TThumbnail::tsPicture && shown(cell))
                wanted.emplace_back(cell.Slot, Style.DevicePicture(cell).size());
        }
    std::vector<QImage> pictures = Store ? Store->Fetch(wanted) : std::vector<QImage>();
    ToDisplay(pictures); // in the screen's colours
    size_t next = 0;
    for (size_t i = first; i < last; ++i) {
        const TThumbnail &cell = *(*Cells)[i];
        if (!shown(cell))
            continue;
        const QPoint origin = Style.DeviceCellOrigin(cell.Left, cell.Top);
        const int x = origin.x(), y = origin.y();
        // The frame (and error) cells are shared; a picture goes over its frame.
        painter.drawImage(at(x, y), cell.Shows == TThumbnail::tsError ? FErrorPaint : FFramePaint);
        if (cell.Shows == TThumbnail::tsPicture && Store) {
            const QRect place = Style.DevicePicture(cell);
            QImage &picture = pictures[next++];
            if (picture.devicePixelRatio() != ratio)
                picture.setDevicePixelRatio(ratio);
            painter.drawImage(at(x + place.x(), y + place.y()), picture);
        }
    }
}

// --------------------------------------------------------------------------- rendering

TThumbnailStyle MakeThumbnailStyle(int cellSize, const QColor &background, const QColor &frame,
                                   const QFont &font, double ratio)
{
    TThumbnailStyle style;
    style.CellSize = cellSize;
    style.Ratio = ratio;
    style.Background = background;
    style.Frame = frame;

    // A 1-pixel frame in the frame colour round an area of the background colour.
    const int side = style.DeviceCell();
    style.FrameCell = QImage(side, side, QImage::Format_RGB32);
    style.FrameCell.fill(frame);
    if (cellSize > 2) {
        QPainter painter(&style.FrameCell);
        painter.fillRect(DeviceRect(QRect(1, 1, cellSize - 2, cellSize - 2), ratio), background);
    }

    style.ErrorCell = style.FrameCell.copy();
    {
        // The text at its logical place, in the font's device size.
        style.ErrorCell.setDevicePixelRatio(ratio);
        QPainter painter(&style.ErrorCell);
        painter.setFont(font);
        painter.setPen(QColor(255, 0, 0));
        const QString text = QStringLiteral("FEHLER");
        const QFontMetrics metrics = painter.fontMetrics();
        const int x = (cellSize - metrics.horizontalAdvance(text)) / 2;
        const int y = (cellSize - metrics.height()) / 2;
        painter.drawText(x, y + metrics.ascent(), text);
    }
    style.ErrorCell.setDevicePixelRatio(1.0);
    // Cells are kept in 24 bits.
    style.FrameCell.convertTo(QImage::Format_RGB888);
    style.ErrorCell.convertTo(QImage::Format_RGB888);
    return style;
}

const TThumbnailStyle &ThumbnailStyleFor(int cellSize, const QColor &background, const QColor &frame,
                                         const QFont &font, double ratio)
{
    struct TKept
    {
        bool Made = false;
        QColor Background, Frame;
        QFont Font;
        TThumbnailStyle Style;
    };
    // Never destroyed: a font must not outlive the application object.
    static TKept &kept = *new TKept;
    if (!kept.Made || kept.Style.CellSize != cellSize || kept.Style.Ratio != ratio ||
        kept.Background != background || kept.Frame != frame || kept.Font != font) {
        kept.Style = MakeThumbnailStyle(cellSize, background, frame, font, ratio);
        kept.Background = background;
        kept.Frame = frame;
        kept.Font = font;
        kept.Made = true;
    }
    return kept.Style;
}

QImage ScaleIntoCell(const QImage &source, QSize size, const QColor &background, TBitmap &bitmap)
{
    const int width = size.width(), height = size.height();
    // Scale once into the work bitmap, on the background colour (transparent
    // parts show it). Area averaging keeps the small picture free of the
    // aliasing a point-sampled reduction would give.
    if (!source.hasAlphaChannel()) {
        // Nothing of the background shows through: the scaled picture alone,
        // as drawing it over the background would give it. The reductions
        // nearly every picture needs (a decoded JPEG into its cell) are made
        // in one go to 24 bits, by exact area averaging: 1.2 to 2 times as
        // fast as Qt's smooth scaling and conversion, which average likewise
        // (bench/reduce.cpp).
        if (AreaReduces(source, size)) {
            QImage reduced = AreaReduce(source, size);
            if (!reduced.isNull())
                return reduced;
        }
        const QImage scaled = source.width() == width && source.height() == height
                                  ? source
                                  : source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return scaled.convertToFormat(QImage::Format_RGB888);
    }
    bitmap.SetSize(width, height);
    QImage &scaled = bitmap.Canvas();
    scaled.fill(background);
    {
        QPainter painter(&scaled);
        if (source.width() == width && source.height() == height)
            painter.drawImage(0, 0, source);
        else
            painter.drawImage(0, 0, source.scaled(width, height, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
    }
    return scaled.copy();
}

void WarmUpThumbnailLoader()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    TBitmap bitmap;
    ScaleIntoCell(picture, QSize(157, 117), Qt::white, bitmap);
}

QSize CellDecodeSize(const TThumbnailStyle &style)
{
    return QSize(style.DeviceCell(), style.DeviceCell());
}

TCellPicture RenderCellPicture(const QString &fileName, const TThumbnailStyle &style, TPicture &picture,
                               TBitmap &bitmap, TPictureQueue *queue)
{
    const int size = style.CellSize;
    TCellPicture result;
    try {
        if (queue)
            queue->Take(picture);
        else
            picture.LoadFromFile(fileName, CellDecodeSize(style));
    } catch (const EFOpenError &) {
        result.Shows = TThumbnail::tsError;
        result.CouldNotOpen = true;
        return result;
    } catch (...) {
        result.Shows = TThumbnail::tsError;
        return result;
    }

    result.Geometry = ThumbnailGeometry(picture.Width(), picture.Height(), size);
    switch (result.Geometry.Kind) {
    case TThumbnailGeometry::tkEmpty:
        result.Shows = TThumbnail::tsNothing;
        return result;
    case TThumbnailGeometry::tkFrameOnly:
        result.Shows = TThumbnail::tsFrame;
        return result;
    case TThumbnailGeometry::tkPicture:
        break;
    }
    const QImage &source = picture.Graphic()->Image();
    result.Shows = TThumbnail::tsPicture;
    result.Opaque = !source.hasAlphaChannel();
    result.Picture = ScaleIntoCell(source, style.DevicePicture(result.Geometry).size(), style.Background, bitmap);
    return result;
}

// --------------------------------------------------------------------------- entries of the cache

namespace {

// The rows are kept as they are: reading them back must cost no more than
// copying them, as every cell in view is read from its entry.
// Since the decoders convert pictures into sRGB by their colour profiles,
// cells are "VCL3"; a "VCL2" cell was made before, and shows a picture
// that carries a profile in the wrong colours (its file's header tells).
constexpr quint32 CellChunkMagic = 0x56434c33;     // "VCL3"
constexpr quint32 OldCellChunkMagic = 0x56434c32;  // "VCL2"

} // namespace

QByteArray EncodeCellChunk(const QImage &picture, const TThumbnailStyle &style, bool opaque)
{
    if (picture.isNull())
        return QByteArray();
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray rows;
    rows.reserve(qsizetype(pixels.width()) * 3 * pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        rows.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 3);
    QByteArray chunk;
    {
        QDataStream out(&chunk, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::BigEndian);
        out << CellChunkMagic << qint32(style.DeviceCell()) << qint32(pixels.width()) << qint32(pixels.height())
            << quint8(opaque ? 1 : 0) << quint32(opaque ? 0 : style.Background.rgb());
    }
    chunk.append(rows);
    return chunk;
}

QImage DecodeCellChunk(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                       const QString &picturePath)
{
    constexpr int header = 4 + 4 + 4 + 4 + 1 + 4;
    if (chunk.size() <= header || g.Kind != TThumbnailGeometry::tkPicture)
        return QImage();
    QDataStream in(chunk);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 magic = 0, background = 0;
    qint32 cellSize = 0, width = 0, height = 0;
    quint8 opaque = 0;
    in >> magic >> cellSize >> width >> height >> opaque >> background;
    const QSize wanted = style.DevicePicture(g).size();
    const bool current = magic == CellChunkMagic
                         || (magic == OldCellChunkMagic && !picturePath.isEmpty() && !CarriesColourProfile(picturePath));
    if (in.status() != QDataStream::Ok || !current || cellSize != style.DeviceCell() ||
        width != wanted.width() || height != wanted.height() || (!opaque && background != style.Background.rgb()))
        return QImage();
    const char *rows = chunk.constData() + header;
    if (chunk.size() - header != qsizetype(width) * 3 * height)
        return QImage();
    QImage picture(width, height, QImage::Format_RGB888);
    if (picture.isNull())
        return QImage();
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), rows + qsizetype(y) * width * 3, size_t(width) * 3);
    return picture;
}

namespace {

// What one cell shows, from the cache when it has a matching entry.
TCellPicture CellFromCache(const TThumbnailCache &cache, const TThumbnailSource &source,
                           const TThumbnailStyle &style, TBitmap &bitmap, bool &found)
{
    TCellPicture result;
    found = false;
    const TThumbnailEntry entry = cache.Lookup(source, false);
    if (entry.Kind == TThumbnailEntry::ekFailed) {
        found = true;
        result.Shows = TThumbnail::tsError;
        return result;
    }
    if (entry.Kind != TThumbnailEntry::ekHit || !entry.ImageSize.isValid())
        return result;
    // The cell's place comes from the picture's own size, as when decoding.
    result.Geometry = ThumbnailGeometry(entry.ImageSize.width(), entry.ImageSize.height(), style.CellSize);
    switch (result.Geometry.Kind) {
    case TThumbnailGeometry::tkEmpty:
        return result;
    case TThumbnailGeometry::tkFrameOnly:
        found = true;
        result.Shows = TThumbnail::tsFrame;
        return result;
    case TThumbnailGeometry::tkPicture:
        break;
    }
    result.Picture = DecodeCellChunk(entry.Private, style, result.Geometry, source.Path);
    result.FromEntry = !result.Picture.isNull();
    if (result.Picture.isNull()) {
        if (!entry.Private.isEmpty())
            return result; // made for another cell: decode afresh
        // Another program's thumbnail: scaled into the cell as the picture would be.
        if (entry.Thumbnail.isNull())
            return result;
        result.Opaque = !entry.Thumbnail.hasAlphaChannel();
        result.Picture =
            ScaleIntoCell(entry.Thumbnail, style.DevicePicture(result.Geometry).size(), style.Background, bitmap);
    }
    found = true;
    result.Shows = TThumbnail::tsPicture;
    return result;
}

QString EntryPathOf(const QString &path, const TThumbnailCaching &caching)
{
    if (caching.Canonical.isEmpty() || !path.startsWith(caching.Folder))
        return path;
    return QDir::cleanPath(caching.Canonical + QLatin1Char('/') + path.mid(caching.Folder.size()));
}

} // namespace

// --------------------------------------------------------------------------- rendering a folder

void RenderThumbnails(const QStringList &paths, const std::vector<TThumbnail *> &cells,
                      const TThumbnailStyle &style, TThumbnailStore &store, QThreadPool &pool,
                      const std::function<void(int done, int total)> &progress, const TThumbnailCaching &caching,
                      std::vector<TPendingEntry> *pending, const std::function<void()> &meanwhile)
{
    const TThumbnailCache *cache = caching.Cache && caching.Cache->Enabled() ? caching.Cache : nullptr;
    if (cache) {
        TThumbnailCaching names;
        names.Folder = caching.Folder;
        names.Canonical = caching.Canonical;
        store.Reload = [paths, entries = *cache, names, style](int index, QSize size) {
            if (index < 0 || index >= paths.size())
                return QImage();
            const QString &path = paths.at(index);
            const TThumbnailEntry entry = entries.Lookup(entries.Source(EntryPathOf(path, names)), false);
            if (entry.Kind == TThumbnailEntry::ekHit && entry.ImageSize.isValid()) {
                const QImage picture = DecodeCellChunk(
                    entry.Private, style,
                    ThumbnailGeometry(entry.ImageSize.width(), entry.ImageSize.height(), style.CellSize), path);
                if (picture.size() == size)
                    return picture;
            }
            // The entry has changed since the open: the picture itself again.
            TPicture picture;
            TBitmap bitmap;
            const TCellPicture again = RenderCellPicture(path, style, picture, bitmap);
            return again.Picture.size() == size ? again.Picture : QImage();
        };
    }
    const int total = int(std::min<qsizetype>(paths.size(), qsizetype(cells.size())));
    if (total == 0)
        return;

    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex lock;
    std::condition_variable finished;
    std::exception_ptr error;
    const int workers = std::max(1, std::min(pool.maxThreadCount(), total));
    int running = workers;

    for (int w = 0; w < workers; ++w) {
        pool.start([&] {
            // Each worker has its own picture and bitmap: no more full pictures
            // are alive at once than there are workers.
            try {
                TPicture picture;
                TBitmap bitmap;
                TPictureQueue queue;
                TThumbnailStore::TBatch kept(store);
                std::vector<TPendingEntry> decoded;
                // A picture this worker took: its entry looked up, and its
                // file handed to the decoders when it has to be decoded.
                struct TTaken
                {
                    int Index = -1;
                    TThumbnailSource Source;
                    bool Found = false;
                    TCellPicture Shown;
                };
                const auto take = [&] {
                    TTaken t;
                    t.Index = next++;
                    if (t.Index >= total) {
                        t.Index = -1;
                        return t;
                    }
                    const QString &path = paths.at(t.Index);
                    if (cache) {
                        t.Source = cache->Source(EntryPathOf(path, caching));
                        if (t.Source.Valid)
                            t.Shown = CellFromCache(*cache, t.Source, style, bitmap, t.Found);
                    }
                    if (!t.Found)
                        queue.Add(path, CellDecodeSize(style));
                    return t;
                };
                const auto finish = [&](TTaken &t) {
                    const int i = t.Index;
                    TCellPicture &shown = t.Shown;
                    if (!t.Found) {
                        shown = RenderCellPicture(paths.at(i), style, picture, bitmap, &queue);
                        // Let go of the decoded picture before the next one
                        // is taken.
                        picture.Clear();
                        // A file that could not be opened may be readable
                        // later without being changed: no failure entry.
                        if (t.Source.Valid && !shown.CouldNotOpen && shown.Shows != TThumbnail::tsNothing)
                            decoded.push_back({i, t.Source.Path, t.Source.MTime, t.Source.Size,
                                               shown.Shows == TThumbnail::tsError, shown.Opaque});
                    }
                    TThumbnail &cell = *cells[size_t(i)];
                    cell.Shows = shown.Shows;
                    cell.Failed = shown.Shows == TThumbnail::tsError;
                    if (shown.Shows == TThumbnail::tsPicture) {
                        cell.PictureX = short(shown.Geometry.X);
                        cell.PictureY = short(shown.Geometry.Y);
                        cell.PictureWidth = short(shown.Geometry.Width);
                        cell.PictureHeight = short(shown.Geometry.Height);
                        // A picture of an entry of ours is read from it when
                        // painted; the others are kept in the store.
                        cell.Slot = shown.FromEntry ? TThumbnailStore::EntrySlot(i) : kept.Put(shown.Picture);
                    }
                    ++done;
                };
                // Each picture is taken one ahead of the one finished: the
                // next one decodes while this worker scales and keeps the last.
                TTaken current = take();
                while (current.Index >= 0) {
                    TTaken following = take();
                    finish(current);
                    current = std::move(following);
                }
                kept.Flush();
                if (pending && !decoded.empty()) {
                    std::lock_guard guard(lock);
                    pending->insert(pending->end(), decoded.begin(), decoded.end());
                }
            } catch (...) {
                std::lock_guard guard(lock);
                if (!error)
                    error = std::current_exception();
                next = total; // the others stop after their current picture
            }
            std::lock_guard guard(lock);
            if (--running == 0)
                finished.notify_all();
        });
    }

    std::exception_ptr meanwhileError;
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            meanwhileError = std::current_exception();
        }
    }

    // Wait here, without handling events, and report progress now and then.
    std::exception_ptr progressError;
    std::unique_lock guard(lock);
    while (running > 0) {
        finished.wait_for(guard, std::chrono::milliseconds(100));
        if (running == 0 || !progress || progressError)
            continue;
        guard.unlock();
        try {
            progress(done.load(), total);
        } catch (...) {
            progressError = std::current_exception();
        }
        guard.lock();
    }
    guard.unlock();
    if (error)
        std::rethrow_exception(error);
    if (meanwhileError)
        std::rethrow_exception(meanwhileError);
    if (progressError)
        std::rethrow_exception(progressError);
}

// --------------------------------------------------------------------------- TThumbnailWriter

struct TThumbnailWriter::TJob
{
    std::vector<TPendingEntry> Pending;
    TThumbnailCache Cache;
    std::shared_ptr<TThumbnailStore> Store;
    std::vector<TThumbnail> Cells; // copies: the grid's cells may go first
    TThumbnailStyle Style;
    std::atomic<size_t> Next{0};
    std::atomic<bool> Cancelled{false};
    std::atomic<int> Running{0};
    std::mutex DoneLock;
    std::condition_variable Done; // Running has come to 0

    void WriteOne(const TPendingEntry &item, TPicture &picture)
    {
        // A file changed since it was decoded is left for the next open.
        const TThumbnailSource source = Cache.Source(item.Path);
        if (!source.Valid || source.MTime != item.MTime || source.Size != item.Size)
            return;
        if (item.Failed) {
            Cache.StoreFailure(source);
            return;
        }
        try {
            picture.LoadFromFile(item.Path, QSize(LargeThumbnailSize, LargeThumbnailSize));
        } catch (...) {
            return;
        }
        const QSize full(picture.Width(), picture.Height());
        const QImage &image = picture.Graphic()->Image();
        if (full.isEmpty() || image.isNull())
            return;
        QImage large = image;
        if (full.width() > LargeThumbnailSize || full.height() > LargeThumbnailSize ||
            image.size() != full)
            large = image.scaled(full.scaled(LargeThumbnailSize, LargeThumbnailSize, Qt::KeepAspectRatio)
                                     .boundedTo(full)
                                     .expandedTo(QSize(1, 1)),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray chunk;
        const TThumbnail &cell = Cells[size_t(item.Index)];
        if (cell.Shows == TThumbnail::tsPicture)
            chunk = EncodeCellChunk(Store->Read(cell.Slot, Style.DevicePicture(cell).size()), Style, item.Opaque);
        Cache.Store(source, large, full, chunk);
    }
};

TThumbnailWriter::TThumbnailWriter() = default;

TThumbnailWriter::~TThumbnailWriter()
{
    Stop();
}

void TThumbnailWriter::Start(std::vector<TPendingEntry> pending, const TThumbnailCache &cache,
                             std::shared_ptr<TThumbnailStore> store, const std::vector<TThumbnail *> &cells,
                             const TThumbnailStyle &style)
{
    Stop();
    if (pending.empty() || !cache.Enabled())
        return;
    MakePool();
    auto job = std::make_shared<TJob>();
    job->Pending = std::move(pending);
    job->Cache = cache;
    job->Store = std::move(store);
    job->Cells.reserve(cells.size());
    for (const TThumbnail *cell : cells)
        job->Cells.push_back(*cell);
    job->Style = style;
    FJob = job;
    const int workers = int(std::min<size_t>(size_t(FPool->maxThreadCount()), job->Pending.size()));
    job->Running = workers;
    for (int w = 0; w < workers; ++w)
        FPool->start([job] {
            {
                TPicture picture;
                for (size_t i = job->Next++; i < job->Pending.size() && !job->Cancelled; i = job->Next++) {
                    try {
                        job->WriteOne(job->Pending[i], picture);
                    } catch (...) {
                    }
                    picture.Clear();
                }
            }
            if (--job->Running > 0)
                return;
            // What the decoding freed goes back to the system.
            TrimHeaps();
            std::lock_guard guard(job->DoneLock);
            job->Done.notify_all();
        });
}

void TThumbnailWriter::MakePool()
{
    if (FPool)
        return;
    FPool = std::make_unique<QThreadPool>();
    // Half the machine, at idle priority: the user keeps the rest.
    FPool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    FPool->setThreadPriority(QThread::IdlePriority);
}

void TThumbnailWriter::Ready()
{
    MakePool();
    StartEveryThread(*FPool);
}

void TThumbnailWriter::Stop()
{
    if (FJob)
        FJob->Cancelled = true;
    Wait();
    FJob.reset();
}

void TThumbnailWriter::Wait()
{
    // The job's own end, not the pool's waitForDone(), which also ends the
    // pool's threads: they stay for the next open.
    if (!FJob)
        return;
    std::unique_lock guard(FJob->DoneLock);
    FJob->Done.wait(guard, [this] { return FJob->Running == 0; });
}
