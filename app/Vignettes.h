// The thumbnail cells of the grid, the canvas that shows them, and their
// rendering.
//
// A cell is not a widget: a folder of tens of thousands of pictures would
// otherwise cost as many window-system objects. The cells are plain objects
// holding their place and what they show, and one canvas widget inside the
// thumbnail area paints the ones in view.
#pragma once

#include "app/Scan.h"
#include "platform/graphics/DevicePixels.h"

#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TBitmap;
class TPicture;
class TPictureQueue;
class QThreadPool;
class TThumbnailCache;

// One cell of the grid: a 159 x 159 square at its place in the thumbnail
// area. What it shows is kept apart: the frame and the error cell are shared
// by every cell, and the scaled picture lies in the grid's store.
class TThumbnail
{
public:
    enum TShows : unsigned char {
        tsNothing, // a picture of zero width or height: the area's background, no frame
        tsFrame,   // a picture too thin to be scaled: the frame alone
        tsError,   // a picture that could not be loaded: the error cell
        tsPicture, // the frame, and the scaled picture at (PictureX, PictureY)
    };

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TShows Shows = tsNothing;
    // True when the picture could not be loaded (Shows is tsError).
    bool Failed = false;
    short PictureX = 0, PictureY = 0, PictureWidth = 0, PictureHeight = 0;
    qint64 Slot = -1; // the scaled picture's place in the store

    QPoint Position() const { return QPoint(Left, Top); }
    QRect BoundsRect() const { return QRect(Left, Top, Width, Height); }
    QSize PictureSize() const { return QSize(PictureWidth, PictureHeight); }
};

// Where the cells' scaled pictures are kept: in a temporary file of the
// system's temporary folder, removed from the folder as soon as it is made,
// so that the program holds only the pictures it recently drew, whatever the
// number of cells. When no such file can be made, in memory.
class TThumbnailStore
{
public:
    TThumbnailStore();
    ~TThumbnailStore();
    TThumbnailStore(const TThumbnailStore &) = delete;
    TThumbnailStore &operator=(const TThumbnailStore &) = delete;

    // Keeps a picture (24 bits per pixel); returns its slot, or -1 when it
    // could not be kept. Safe from any thread.
    qint64 Put(const QImage &picture);
    // The picture of a slot, of the size it was put with; null for an
    // unknown slot. Safe from any thread.
    QImage Read(qint64 slot, QSize size) const;
    // As Read, keeping the last few megabytes of pictures read (for painting,
    // on the user-interface thread only), with Ratio as their device pixel
    // ratio, in the screen's 32 bits a pixel.
    QImage Get(qint64 slot, QSize size);
    // Get for each slot and size of `wanted`, in its order; those not kept
    // are read side by side on a few threads and this one.
    std::vector<QImage> Fetch(const std::vector<std::pair<qint64, QSize>> &wanted);
    double Ratio = 1.0;
    bool OnDisk() const { return FFile >= 0; }

    // The slot of a picture that is not kept here but read again, each time
    // it is needed, by Reload(index, size): a cell whose picture lies in the
    // persistent cache's entry.
    static qint64 EntrySlot(int index) { return std::numeric_limits<qint64>::min() + index; }
    static bool IsEntrySlot(qint64 slot) { return slot < std::numeric_limits<qint64>::min() / 2; }
    std::function<QImage(int index, QSize size)> Reload;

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
    // A slot is a lane's number above LaneBits, and the offset in its file
    // below. Lane 0 is the file made with the store, shared by every Put;
    // the others are made for batches, one batch at a time each.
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
    // The picture read for painting, kept among the recent ones.
    QImage ForPainting(qint64 slot, QImage picture);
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
    QCache<qint64, QImage> FRecent;
};

// What every cell of one open shares: its side, its colours, and the two
// cells that do not depend on the picture (shared between the cells).
//
// Every place is logical, as at ratio 1; the pictures are made in device
// pixels of the screen's ratio (a cell of 159 logical pixels is 318 device
// pixels at ratio 2), each edge at the nearest device pixel.
struct TThumbnailStyle
{
    int CellSize = 159;
    double Ratio = 1.0; // device pixels per logical pixel
    QColor Background;
    QColor Frame;
    QImage ErrorCell; // frame, background and "FEHLER" centred in red, in device pixels
    QImage FrameCell; // frame and background alone, in device pixels

    // The cell's side in device pixels.
    int DeviceCell() const { return DeviceEdge(CellSize, Ratio); }
    // Where a cell at (left, top) lies in device pixels: its right and bottom
    // edges where theirs fall, so that no cell reaches past the canvas.
    QPoint DeviceCellOrigin(int left, int top) const
    {
        return QPoint(DeviceEdge(left + CellSize, Ratio) - DeviceCell(),
                      DeviceEdge(top + CellSize, Ratio) - DeviceCell());
    }
    // Where a picture placed at `g` (logical, in the cell) lies in device pixels.
    QRect DevicePicture(const TThumbnailGeometry &g) const
    {
        return DeviceRect(QRect(g.X, g.Y, g.Width, g.Height), Ratio);
    }
    QRect DevicePicture(const TThumbnail &cell) const
    {
        return DeviceRect(QRect(cell.PictureX, cell.PictureY, cell.PictureWidth, cell.PictureHeight), Ratio);
    }
};

// Builds the style; draws the error text, so it runs on the user-interface thread.
TThumbnailStyle MakeThumbnailStyle(int cellSize, const QColor &background, const QColor &frame,
                                   const QFont &font, double ratio = 1.0);
// The same, kept from one call to the next while its arguments stay the same
// (on the user-interface thread only).
const TThumbnailStyle &ThumbnailStyleFor(int cellSize, const QColor &background, const QColor &frame,
                                         const QFont &font, double ratio = 1.0);

// The canvas inside the thumbnail area: paints the cells that are in view on
// the area's background. It has no mouse behaviour of its own: clicks and the
// context menu go on to the thumbnail area.
class TThumbnailGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TThumbnailGrid(QWidget *parent = nullptr);

    // The cells shown, laid out in rows of Columns; the owner keeps the
    // vector alive and calls update().
    const std::vector<TThumbnail *> *Cells = nullptr;
    int Columns = 0;
    TThumbnailStyle Style;
    std::shared_ptr<TThumbnailStore> Store;

    // The whole cell as it is drawn, in device pixels (its device pixel
    // ratio set); null for tsNothing.
    QImage CellPicture(const TThumbnail &cell);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The shared cells in the screen's own format, made once per style.
    QImage FFramePaint, FErrorPaint;
    qint64 FFrameKey = 0, FErrorKey = 0;
};

// What a picture gives its cell: how it is shown and, for tsPicture, the
// picture scaled to its place (24 bits per pixel, on the background colour).
struct TCellPicture
{
    TThumbnail::TShows Shows = TThumbnail::tsNothing;
    TThumbnailGeometry Geometry;
    QImage Picture;
    bool CouldNotOpen = false; // the failure was the file's, not its content's
    bool Opaque = true;        // the picture does not depend on the background colour
    bool FromEntry = false;    // the picture is the one of a cache entry of ours
};

// Loads one picture into `picture`, scales it into `bitmap` and returns what
// its cell shows. A picture that fails to load gives the error cell; the
// failure is not reported. Safe on a worker thread when each thread has its
// own picture and bitmap. With a queue, the picture is the oldest one added
// to it (as fileName, within CellDecodeSize).
TCellPicture RenderCellPicture(const QString &fileName, const TThumbnailStyle &style, TPicture &picture,
                               TBitmap &bitmap, TPictureQueue *queue = nullptr);
// The size a cell's picture is decoded for: decoders may decode at a reduced
// scale for it, as small as the cell's device size allows.
QSize CellDecodeSize(const TThumbnailStyle &style);
// Scales `source` (the whole picture, at any size) to `size`, on the
// background colour.
QImage ScaleIntoCell(const QImage &source, QSize size, const QColor &background, TBitmap &bitmap);
// What a loading thread's first picture would otherwise pay for: its heap,
// and its first scaling into a cell. Run on each loader as it starts.
void WarmUpThumbnailLoader();

// The persistent thumbnail cache as the grid uses it, for one open.
struct TThumbnailCaching
{
    const TThumbnailCache *Cache = nullptr; // nullptr or off: no cache
    QString Folder;    // the folder as opened: the start of every path
    QString Canonical; // the same folder with its links resolved, for the entries' URIs
};

// A cell whose picture was decoded: its entry is to be written.
struct TPendingEntry
{
    int Index = 0;
    QString Path; // as the entry names it
    qint64 MTime = 0, Size = 0;
    bool Failed = false;
    bool Opaque = true;
};

// Renders paths[i] into cells[i] for every i, decoding and scaling on all
// the pool's threads, each with a picture and a bitmap of its own, and keeps
// the scaled pictures in `store`. With a cache, matching entries are used in
// place of decoding, and the cells that had to be decoded are added to
// `pending`. Returns when every cell is rendered. Meanwhile
// `progress(done, total)` is called from the calling thread every few tenths
// of a second; no event is handled. `meanwhile`, when given, is run once on
// the calling thread as soon as the pool's threads have their work (work of
// the caller's that does not touch the cells, done while it would only
// wait). An error other than a picture that fails to load is raised again
// here, once every thread is done.
void RenderThumbnails(const QStringList &paths, const std::vector<TThumbnail *> &cells,
                      const TThumbnailStyle &style, TThumbnailStore &store, QThreadPool &pool,
                      const std::function<void(int done, int total)> &progress,
                      const TThumbnailCaching &caching = {}, std::vector<TPendingEntry> *pending = nullptr,
                      const std::function<void()> &meanwhile = {});

// Writes the entries of the cells an open had to decode, after it, on
// threads of idle priority: the picture decoded again for the standard's
// 256-pixel thumbnail, and the cell's own scaled picture beside it, so that
// the next open shows exactly what this one shows.
class TThumbnailWriter
{
public:
    TThumbnailWriter();
    ~TThumbnailWriter();
    void Start(std::vector<TPendingEntry> pending, const TThumbnailCache &cache,
               std::shared_ptr<TThumbnailStore> store, const std::vector<TThumbnail *> &cells,
               const TThumbnailStyle &style);
    // Drops what has not started and waits for what has.
    void Stop();
    // Waits until every entry is written.
    void Wait();
    // Makes the writing threads now, so that the first open does not wait
    // for them to be made.
    void Ready();

private:
    struct TJob;
    void MakePool();
    std::unique_ptr<QThreadPool> FPool;
    std::shared_ptr<TJob> FJob;
};

// The private chunk of an entry: the cell's scaled picture with what it was
// made for. Empty when it cannot be made.
QByteArray EncodeCellChunk(const QImage &picture, const TThumbnailStyle &style, bool opaque);
// The scaled picture of a private chunk, when it was made for a cell of this
// style and geometry; null otherwise. A chunk written before pictures were
// shown in their own colours counts only for the picture at picturePath
// when that picture carries no colour profile (its header is read then).
QImage DecodeCellChunk(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                       const QString &picturePath = QString());
