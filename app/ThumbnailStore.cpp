#include "app/ThumbnailStore.h"

#include "platform/graphics/DisplayProfile.h"
#include "platform/graphics/PackedRows.h"
#include "platform/system/FileName.h"
#include "platform/system/PagedImage.h"

#include <QDir>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>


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
    return MemorySlot(FMemory.size() - 1);
}

qint64 TThumbnailStore::Put(const QImage &picture)
{
    if (picture.isNull())
        return NoSlot;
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
        return NoSlot;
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
    switch (KindOf(slot)) {
    case TSlotKind::None:
        return QImage();
    case TSlotKind::Entry: {
        QImage picture = Reload ? Reload(EntryIndex(slot), size) : QImage();
        return picture.size() == size ? picture : QImage();
    }
    case TSlotKind::Memory: {
        std::lock_guard guard(FLock);
        const size_t i = MemoryIndex(slot);
        return i < FMemory.size() ? FMemory[i] : QImage();
    }
    case TSlotKind::File:
        break;
    }
    return ReadFromFile(slot, size);
}

QImage TThumbnailStore::ReadFromFile(qint64 slot, QSize size) const
{
    if (FFile < 0 || size.isEmpty() || LaneOf(slot) >= MaxLanes)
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

QImage TThumbnailStore::ForPainting(qint64 slot, QImage picture, quint64 colours)
{
    picture.setDevicePixelRatio(Ratio);
    const TSlotKind kind = KindOf(slot);
    if (!picture.isNull() && (kind == TSlotKind::File || kind == TSlotKind::Entry))
        FRecent.insert(slot, new TRecent{picture, colours}, int(std::max<qint64>(1, picture.sizeInBytes() >> 10)));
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
// after 1,000 small pictures had been painted. Three of them, and more on a
// screen with a colour profile: converting a cell takes longer than reading
// it (a cell at ratio 2: about 0.9 ms against 0.65), and
// converting needs no memory.
constexpr int FetchHelpers = 3;
constexpr int MostFetchHelpers = 7;

int FetchHelpersFor(bool converting)
{
    return converting ? std::clamp(QThread::idealThreadCount() - 1, FetchHelpers, MostFetchHelpers) : FetchHelpers;
}

QThreadPool &FetchPool()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool; // lives as long as the program
        p->setMaxThreadCount(MostFetchHelpers);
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
std::vector<QImage> TThumbnailStore::Fetch(const std::vector<std::pair<qint64, QSize>> &wanted, bool screenColours)
{
    std::vector<QImage> pictures(wanted.size());
    struct TJob
    {
        const TThumbnailStore *Store = nullptr;
        TDisplayColours Colours;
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
            for (size_t i; (i = Next++) < Missing.size();) {
                // A cell of an entry of ours straight into the screen's pixels.
                const qint64 slot = Missing[i].first;
                if (!IsEntrySlot(slot) || !Store->ReloadInto || !Store->ReloadInto(EntryIndex(slot), Read[i]))
                    CopyInScreenFormat(Store->Read(slot, Missing[i].second), Read[i]);
                // While its pixels are at hand.
                Colours.Convert(Read[i]);
            }
            ReleaseUnpackContext();
            std::lock_guard guard(Lock);
            if (--Busy == 0)
                Idle.notify_all();
        }
    };
    auto job = std::make_shared<TJob>();
    job->Store = this;
    if (screenColours)
        job->Colours = DisplayColours();
    const quint64 colours = job->Colours.Generation();
    std::vector<size_t> where;
    for (size_t k = 0; k < wanted.size(); ++k) {
        const TRecent *recent = FRecent.object(wanted[k].first);
        if (recent && recent->Picture.size() == wanted[k].second && recent->Colours == colours) {
            pictures[k] = recent->Picture;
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
    // Each screen's pictures in pages of their own, given back when they go:
    // in the heap, what a jump frees would stay held there.
    job->Read.reserve(n);
    for (const auto &[slot, size] : job->Missing)
        job->Read.push_back(PagedImage(size, QImage::Format_RGB32));
    if (n >= FetchAlone) {
        // A thread that wakes after the others have read everything finds
        // nothing left and touches nothing but the job, which it shares.
        QThreadPool &pool = FetchPool();
        const size_t helpers = std::min(n - 1, size_t(FetchHelpersFor(colours != 0)));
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
        pictures[where[i]] = ForPainting(job->Missing[i].first, std::move(job->Read[i]), colours);
    return pictures;
}
