// Where the grid's cells keep their scaled pictures.
//
// Layout: a temporary file of the system's temporary folder (TMPDIR, else
// /var/tmp, else Qt's temporary folder), removed from the folder as soon as
// it is made, so that the program holds only the pictures it recently drew,
// whatever the number of cells; the loading threads of an open each write to
// a file of their own (a lane) while they hold a batch. When no such file can
// be made, and for what a full disk would not take, in memory.
//
// A picture is found again by its slot, one qint64 of four kinds (TSlotKind):
// nothing kept, a place in a lane's file, an index in memory, or a cell whose
// picture is read again from the persistent cache each time (Reload).
//
// Threading: Put, Read and the batches are safe from any thread; Get and
// Fetch, which keep the last pictures read for painting, belong to the
// user-interface thread.
#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QSize>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class TThumbnailStore
{
public:
    TThumbnailStore();
    ~TThumbnailStore();
    TThumbnailStore(const TThumbnailStore &) = delete;
    TThumbnailStore &operator=(const TThumbnailStore &) = delete;

    // What a slot names.
    enum class TSlotKind {
        None,   // nothing: the picture could not be kept
        File,   // a place in a lane's file: the lane above LaneBits, the offset below
        Memory, // an index among the pictures kept in memory
        Entry,  // a cell of that index, read again from its cache entry by Reload
    };
    static constexpr qint64 NoSlot = -1;
    static TSlotKind KindOf(qint64 slot)
    {
        if (slot >= 0)
            return TSlotKind::File;
        if (slot < std::numeric_limits<qint64>::min() / 2)
            return TSlotKind::Entry;
        return slot <= MemorySlot(0) ? TSlotKind::Memory : TSlotKind::None;
    }
    static qint64 MemorySlot(size_t index) { return -2 - qint64(index); }
    static size_t MemoryIndex(qint64 slot) { return size_t(-2 - slot); }
    static qint64 EntrySlot(int index) { return std::numeric_limits<qint64>::min() + index; }
    static int EntryIndex(qint64 slot) { return int(slot - EntrySlot(0)); }
    static bool IsEntrySlot(qint64 slot) { return KindOf(slot) == TSlotKind::Entry; }

    // Keeps a picture (24 bits per pixel); returns its slot, or NoSlot when
    // it could not be kept.
    qint64 Put(const QImage &picture);
    // The picture of a slot, of the size it was put with; null for an
    // unknown slot.
    QImage Read(qint64 slot, QSize size) const;
    // As Read, keeping the last few megabytes of pictures read (for painting),
    // with Ratio as their device pixel ratio, in the screen's 32 bits a pixel.
    QImage Get(qint64 slot, QSize size);
    // Get for each slot and size of `wanted`, in its order; those not kept
    // are read side by side on a few threads and this one. With
    // `screenColours`, in the display's colours (DisplayProfile.h): each
    // converted on the thread that read it, and kept so.
    std::vector<QImage> Fetch(const std::vector<std::pair<qint64, QSize>> &wanted, bool screenColours = false);
    double Ratio = 1.0;
    bool OnDisk() const { return FFile >= 0; }

    // Reads the picture of an entry slot again (index, size): set by the open
    // that made the slots (CellCache.h); from any thread.
    std::function<QImage(int index, QSize size)> Reload;
    // The same straight into `into`, made at the picture's size in the
    // screen's 32 bits, when the entry gives it; false otherwise (Reload is
    // then asked).
    std::function<bool(int index, QImage &into)> ReloadInto;

    // Puts from one thread, gathered into one write of a quarter of a
    // megabyte or so, into a file of the batch's own while it lasts (its
    // lane): the threads of an open then never wait for each other on a
    // file. The pictures can be read once the batch is flushed (or gone).
    class TBatch
    {
    public:
        explicit TBatch(TThumbnailStore &store);
        ~TBatch();
        qint64 Put(const QImage &picture);
        void Flush();

    private:
        TThumbnailStore &FStore;
        std::vector<QImage> FPictures; // written from their own memory
        qint64 FStart = -1, FReserved = 0, FUsed = 0;
        int FLane = -1; // 0: the shared file
    };

private:
    // Lane 0 is the file made with the store, shared by every Put; the others
    // are made for batches, one batch at a time each.
    static constexpr int LaneBits = 40;
    static constexpr int MaxLanes = 64;
    static qint64 LaneOf(qint64 slot) { return slot >> LaneBits; }
    static qint64 OffsetOf(qint64 slot) { return slot & ((qint64(1) << LaneBits) - 1); }
    struct TLane
    {
        std::atomic<int> File{-1};
        bool Busy = false;                   // taken by a batch
        qint64 End = 0, Allocated = 0;       // of the batch that has it
        bool Allocates = true;               // the file system allocates ahead
    };
    static QImage Pixels(const QImage &picture);
    bool WriteAt(qint64 slot, const char *data, qint64 bytes);
    bool WriteAt(qint64 slot, const std::vector<QImage> &pictures);
    qint64 KeepInMemory(const QImage &pixels);
    QImage ReadFromFile(qint64 slot, QSize size) const;
    // The picture read for painting, kept among the recent ones in the
    // colours of that generation of the display's (0: sRGB).
    QImage ForPainting(qint64 slot, QImage picture, quint64 colours);
    int TakeLane();
    void GiveBackLane(int lane);
    // The first slot of `bytes` more in the lane a batch has.
    qint64 Reserve(int lane, qint64 bytes);

    int FFile = -1;
    QByteArray FFolder; // where the files are made
    std::atomic<qint64> FEnd{0};
    TLane FLanes[MaxLanes];
    mutable std::mutex FLock;
    std::vector<QImage> FMemory;
    // Batches the file would not take (a full disk), by their first slot.
    std::map<qint64, QByteArray> FUnwritten;
    struct TRecent
    {
        QImage Picture;
        quint64 Colours = 0; // DisplayColours().Generation() it is in
    };
    QCache<qint64, TRecent> FRecent;
};
