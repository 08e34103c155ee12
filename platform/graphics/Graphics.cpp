/*
 * Picks a decoder for a picture file by its extension, runs it here or through an installed decode
 * route, and keeps the resulting pixels together with the picture's full size. Loads look up a
 * factory in a process-wide registry, open the file, and then either take finished pixels from the
 * route or decode and reduce them in this process. TPictureQueue spreads the same steps over Add
 * and Take, so that files can be handed over early and collected in the order they were added. The
 * registry is shared between threads under a lock, and the route's hooks are atomics. A picture's
 * content is replaced only once a load has succeeded, and OnChange follows.
 */
#include "platform/graphics/Graphics.h"

#include "platform/graphics/DecoderModule.h"
#include "platform/graphics/RowReduce.h"
#include "platform/graphics/StandardFormats.h"
#include "platform/system/FileName.h"
#include "platform/system/ReleaseInBackground.h"

#include <QImageReader>
#include <QPainter>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <mutex>
#include <shared_mutex>
#include <utility>

// --------------------------------------------------------------------------- TGraphic

void TGraphic::SetImage(QImage image, int fullWidth, int fullHeight)
{
    // The image may be smaller than the full size: 1000 x 750 pixels can stand for a 4000 x 3000
    // picture, and the drawing methods scale them up.
    FImage = std::move(image);
    FWidth = fullWidth;
    FHeight = fullHeight;
}

void TGraphic::StretchDraw(QPainter &painter, const QRect &target) const
{
    if (Empty() || target.width() <= 0 || target.height() <= 0)
        return;
    // The painter belongs to the caller, so its own smoothing hint is put back after the draw.
    const bool smooth = painter.renderHints() & QPainter::SmoothPixmapTransform;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, FImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void TGraphic::Draw(QPainter &painter, int x, int y) const
{
    if (Empty())
        return;
    // Pixels held at full size are copied one for one; reduced pixels are stretched, so the
    // picture covers the same area either way.
    if (FImage.width() == FWidth && FImage.height() == FHeight)
        painter.drawImage(x, y, FImage);
    else
        StretchDraw(painter, QRect(x, y, FWidth, FHeight));
}

// --------------------------------------------------------------------------- TBitmap

TBitmap::TBitmap(int width, int height)
{
    SetSize(width, height);
}

TBitmap::TBitmap(const QImage &image)
{
    SetImage(image);
}

void TBitmap::SetSize(int width, int height)
{
    // A zero or negative size leaves a null image, so Empty() becomes true.
    if (width <= 0 || height <= 0) {
        SetImage(QImage(), 0, 0);
        return;
    }
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it must be filled before anyone sees it.
    image.fill(Qt::white);
    SetImage(std::move(image));
}

// --------------------------------------------------------------------------- registry

namespace {

// The lock guards both containers. Each entry of standard also has a factory in factories, because
// registering and unregistering change the two under one exclusive lock.
struct Registry
{
    std::shared_mutex lock;
    std::map<QString, TPicture::Factory> factories; // key: lower-case extension
    std::set<QString> standard; // the extensions whose decoder is still the program's own
};

// A null pointer means that no route is installed: loads then decode in this process, and queues
// use TInProcessDecodeQueue.
std::atomic<TDecodeRoute> Route{nullptr};
std::atomic<void (*)()> RoutePrepare{nullptr};
std::atomic<int (*)()> RouteLoadsPerCore{nullptr};
std::atomic<TDecodeQueueMaker> QueueMaker{nullptr};

// Set while this thread registers the program's own decoders. It marks those registrations as
// standard, and lets RegisterFileFormat re-enter TheRegistry without calling call_once inside
// itself, which would deadlock. Being per thread, it leaves other threads waiting in call_once
// until the set is complete.
thread_local bool RegisteringStandardFormats = false;

// The registry, with the program's own decoders registered before its first
// use, so that a registration made later by anyone replaces them.
Registry &TheRegistry()
{
    static Registry registry;
    static std::once_flag standard;
    if (!RegisteringStandardFormats)
        std::call_once(standard, [] {
            RegisteringStandardFormats = true;
            RegisterStandardFileFormats();
            RegisteringStandardFormats = false;
        });
    return registry;
}

TPicture::Factory FindFactory(const QString &extension, bool *standard = nullptr)
{
    Registry &r = TheRegistry();
    std::shared_lock guard(r.lock);
    const auto it = r.factories.find(extension.toLower());
    // The end check must come first, since it->first is read only for an entry that was found.
    if (standard)
        *standard = it != r.factories.end() && r.standard.count(it->first) != 0;
    // The factory is returned as a copy, so callers run it after the lock is released.
    return it == r.factories.end() ? TPicture::Factory() : it->second;
}

} // namespace

TPicture::Factory TPicture::RegisterFileFormat(const QString &extension, const QString &, Factory factory)
{
    Registry &r = TheRegistry();
    std::unique_lock guard(r.lock);
    // For a new extension this creates an empty factory, which is then what the caller gets back
    // as the previous one.
    Factory &slot = r.factories[extension.toLower()];
    // A replacement loses the standard mark, so its files are decoded by its own factory in this
    // process and not sent to the route, which would bypass it.
    if (RegisteringStandardFormats)
        r.standard.insert(extension.toLower());
    else
        r.standard.erase(extension.toLower());
    Factory previous = std::move(slot);
    slot = std::move(factory);
    return previous;
}

void TPicture::UnregisterFileFormat(const QString &extension)
{
    Registry &r = TheRegistry();
    std::unique_lock guard(r.lock);
    r.factories.erase(extension.toLower());
    r.standard.erase(extension.toLower());
}

void SetDecodeRoute(const TDecodeRouteHooks &hooks)
{
    Route.store(hooks.Route);
    QueueMaker.store(hooks.MakeQueue);
    RoutePrepare.store(hooks.Prepare);
    RouteLoadsPerCore.store(hooks.LoadsPerCore);
}

int ParallelLoads()
{
    int (*perCore)() = RouteLoadsPerCore.load();
    // Both factors count as at least 1: 8 threads with 2 loads per core give 16, and a hook that
    // returns 0 still gives 8.
    return std::max(1, QThread::idealThreadCount()) * std::max(1, perCore ? perCore() : 1);
}

void PrepareDecoders()
{
    TheRegistry(); // with the program's own decoders
    if (void (*prepare)() = RoutePrepare.load())
        prepare();
    else
        OwnDecoders();
}

bool TPicture::HasFileFormat(const QString &extension)
{
    return bool(FindFactory(extension));
}

std::unique_ptr<TGraphic> TPicture::DecoderFor(const QString &fileName)
{
    const Factory factory = FindFactory(FileExtension(fileName));
    return factory ? factory() : nullptr;
}

QStringList TPicture::StandardExtensions()
{
    Registry &r = TheRegistry();
    std::shared_lock guard(r.lock);
    QStringList extensions;
    // std::set iterates in sorted order, which gives the list its order.
    for (const QString &e : r.standard)
        extensions.append(e);
    return extensions;
}

QString FileExtension(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a directory: "/a.b/c" has its dot at 2 and its slash
    // at 4, so the result is empty. "c.tar.gz" gives "gz", and ".png" gives "png".
    if (dot < 0 || dot < slash)
        return QString();
    return fileName.mid(dot + 1);
}

// --------------------------------------------------------------------------- TPicture

TPicture::TPicture(const TPicture &other)
    : FGraphic(other.FGraphic ? other.FGraphic->Clone() : nullptr)
{
}

// Only the graphic is copied. OnChange stays this picture's own, and is called for the new
// content.
TPicture &TPicture::operator=(const TPicture &other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

TPicture::~TPicture() = default;

namespace {

TPicture::Factory FactoryFor(const QString &fileName, bool *standard = nullptr)
{
    const QString extension = FileExtension(fileName);
    TPicture::Factory factory = FindFactory(extension, standard);
    if (!factory)
        throw EInvalidGraphic(QStringLiteral("Extension de fichier image inconnue (.%1)").arg(extension));
    return factory;
}

// Owns a file descriptor and closes it on every way out of a scope, exceptions included.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens the picture file without waiting (a FIFO would otherwise block here
// until a writer came), and keeps it only when it is a regular file: -1 when
// it is not, or cannot be opened.
int OpenPictureFile(const QString &fileName, qint64 &size)
{
    Descriptor d;
    d.fd = ::open(EncodeFileName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    // The check is made on the open descriptor, not on the name, so it applies to the very file
    // that will be read.
    if (d.fd < 0 || ::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // Non-blocking mode was wanted for the open alone; it is cleared so that decoders read in the
    // ordinary way.
    const int flags = ::fcntl(d.fd, F_GETFL);
    if (flags == -1 || ::fcntl(d.fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
        return -1;
    size = qint64(st.st_size);
    // Ownership passes to the caller: d is left with -1, and its destructor closes nothing.
    return std::exchange(d.fd, -1);
}

EFOpenError OpenError(const QString &fileName)
{
    return EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(DisplayFileName(fileName)));
}

} // namespace

void TPicture::LoadFromFile(const QString &fileName, QSize shownWithin, const TSlideFrame &slide)
{
    bool standard = false;
    // The factory is looked up before the file is opened, so an unknown extension is reported even
    // when the file does not exist.
    const Factory factory = FactoryFor(fileName, &standard);
    Descriptor d;
    qint64 size = 0;
    d.fd = OpenPictureFile(fileName, size);
    if (d.fd < 0)
        throw OpenError(fileName);
    Load(factory, standard, TPictureFile{d.fd, size, fileName}, shownWithin, slide);
}

void TPicture::Load(const Factory &factory, bool standard, const TPictureFile &file, QSize shownWithin,
                    const TSlideFrame &slide)
{
    // Only standard decoders may use the route. When it returns false, the load carries on below
    // and decodes here.
    const TDecodeRoute route = standard ? Route.load() : nullptr;
    TDecodedPixels decoded;
    if (route && route(file, shownWithin, slide, decoded)) {
        SetDecoded(factory, std::move(decoded));
        return;
    }
    // Work is done on a separate graphic, so an exception from the decoder or a reduction leaves
    // FGraphic as it was.
    std::unique_ptr<TGraphic> graphic = factory();
    graphic->LoadFromFile(file, shownWithin);
    ReduceForShowing(*graphic, shownWithin);
    ReduceForSlide(*graphic, slide);
    FGraphic = std::move(graphic);
    Changed();
}

void TPicture::ReduceForSlide(TGraphic &graphic, const TSlideFrame &slide)
{
    // A null result means there is nothing to reduce for this slide, and the pixels stay as they
    // are.
    QImage reduced = ReducedForSlide(graphic.FImage, QSize(graphic.FWidth, graphic.FHeight), slide);
    if (!reduced.isNull()) {
        // The larger pixels are given back on a worker thread (tens of
        // megabytes take milliseconds), before the smaller are kept.
        ReleaseInBackground(graphic.FImage);
        graphic.SetImage(std::move(reduced), graphic.FWidth, graphic.FHeight);
    }
}

void TPicture::ReduceForShowing(TGraphic &graphic, QSize shownWithin)
{
    // A picture its decoder read whole, far larger than it is shown: what
    // leaves the decoder (to the program, from a helper) is kept to what a
    // reduced read gives (RowReduce.h).
    QImage reduced = ReducedForShowing(graphic.FImage, shownWithin);
    // An unchanged size means that no reduction took place. Otherwise only the pixels are
    // replaced; the full width and height stay.
    if (reduced.size() != graphic.FImage.size())
        graphic.SetImage(std::move(reduced), graphic.FWidth, graphic.FHeight);
}

void TPicture::SetDecoded(const Factory &factory, TDecodedPixels decoded)
{
    // The factory's class is still needed though it decodes nothing here: Photographic() and
    // Errors() must answer as for a picture that decoder loaded itself.
    std::unique_ptr<TGraphic> graphic = factory();
    graphic->SetImage(std::move(decoded.Image), decoded.Width, decoded.Height);
    FGraphic = std::move(graphic);
    Changed();
}

void TPicture::LoadFromOpenFile(const TPictureFile &file, QSize shownWithin)
{
    // Decodes in this process whatever route is installed, which lets a helper or the in-process
    // queue use it without being sent back to the route.
    std::unique_ptr<TGraphic> graphic = FactoryFor(file.Name)();
    graphic->LoadFromFile(file, shownWithin);
    ReduceForShowing(*graphic, shownWithin);
    FGraphic = std::move(graphic);
    Changed();
}

// --------------------------------------------------------------------------- decode-ahead queues

bool TInProcessDecodeQueue::Send(const TPictureFile &, QSize shownWithin)
{
    // Nothing is decoded yet; the size is only kept for the matching Take, and no file is refused.
    FShownWithin.push_back(shownWithin);
    return true;
}

void TInProcessDecodeQueue::Take(const TPictureFile &file, TDecodedPixels &decoded)
{
    const QSize shownWithin = FShownWithin.front();
    // Removed before decoding, so that a decoder's exception cannot leave this size to be paired
    // with the next file. Each Take needs an earlier Send.
    FShownWithin.pop_front();
    // As a helper decodes it: with the registry's decoder, reduced for showing.
    TPicture picture;
    picture.LoadFromOpenFile(file, shownWithin);
    const TGraphic &graphic = *picture.Graphic();
    decoded = TDecodedPixels{graphic.Image(), graphic.Width(), graphic.Height()};
}

TPictureQueue::TPictureQueue() = default;

TPictureQueue::~TPictureQueue()
{
    FQueue.reset(); // before the files it may still read are closed
    for (TEntry &e : FEntries)
        if (e.Fd >= 0)
            ::close(e.Fd);
}

// Raises no error for an unknown extension or a file that cannot be opened. The entry records the
// case, and the error comes from Take at that picture's turn.
void TPictureQueue::Add(const QString &fileName, QSize shownWithin)
{
    TEntry entry;
    entry.Name = fileName;
    entry.ShownWithin = shownWithin;
    bool standard = false;
    entry.Factory = FindFactory(FileExtension(fileName), &standard);
    if (entry.Factory && standard) {
        // The queue is made for the first standard file, so a list without any never starts one.
        if (!FQueue) {
            const TDecodeQueueMaker maker = QueueMaker.load();
            FQueue = maker ? maker() : nullptr;
            if (!FQueue)
                FQueue = std::make_unique<TInProcessDecodeQueue>();
        }
        entry.Fd = OpenPictureFile(fileName, entry.Size);
        entry.Kind = entry.Fd >= 0 ? TEntry::Open : TEntry::NotOpened;
    }
    FEntries.push_back(std::move(entry));
    SendWaiting();
}

int TPictureQueue::Handed() const
{
    // Entries leave FEntries when taken, so only pictures still waiting in the decode-ahead queue
    // are counted.
    return int(std::count_if(FEntries.begin(), FEntries.end(), [](const TEntry &e) { return e.Sent; }));
}

void TPictureQueue::SendWaiting()
{
    // In order, and none behind one the queue could not take: the queue
    // gives them back in the order it got them, and the one it could not
    // take is decoded at its turn by a decoder of its own, which must not
    // wait for the one this queue holds.
    for (TEntry &e : FEntries) {
        if (e.Kind != TEntry::Open || e.Sent)
            continue;
        // A refused entry is offered again at the next Add or Take. With A sent and B refused, C
        // is not offered until B has been accepted or taken.
        if (!FQueue->Send(TPictureFile{e.Fd, e.Size, e.Name}, e.ShownWithin))
            return;
        e.Sent = true;
    }
}

void TPictureQueue::Take(TPicture &picture)
{
    // Gives the front entry a last chance to be sent before it leaves the list. The list must not
    // be empty here; callers check Empty() first.
    SendWaiting();
    TEntry entry = std::move(FEntries.front());
    FEntries.pop_front();
    // The entry is already out of FEntries, so the destructor of the queue will not close its
    // file; d does, also when decoding throws.
    Descriptor d;
    d.fd = entry.Fd;
    switch (entry.Kind) {
    case TEntry::Other:
        // The extension is looked up afresh here, so a decoder registered since Add is the one
        // used.
        picture.LoadFromFile(entry.Name, entry.ShownWithin);
        return;
    case TEntry::NotOpened:
        throw OpenError(entry.Name);
    case TEntry::Open:
        break;
    }
    const TPictureFile file{entry.Fd, entry.Size, entry.Name};
    // The queue never got this file, so it is loaded directly, by the route if there is one.
    if (!entry.Sent) {
        picture.Load(entry.Factory, true, file, entry.ShownWithin);
        return;
    }
    TDecodedPixels decoded;
    // Files are sent and taken in the same order, so the queue's oldest result is this entry's. If
    // this throws, picture keeps its content.
    FQueue->Take(file, decoded);
    picture.SetDecoded(entry.Factory, std::move(decoded));
}

void TPicture::Assign(const TPicture &other)
{
    if (this == &other)
        return;
    Assign(other.FGraphic.get());
}

void TPicture::Assign(const TGraphic *graphic)
{
    // The clone is complete before the old graphic is destroyed, so passing this picture's own
    // graphic works too.
    FGraphic = graphic ? graphic->Clone() : nullptr;
    Changed();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    FGraphic = std::move(graphic);
    Changed();
}

void TPicture::Clear()
{
    FGraphic.reset();
    Changed();
}

void TPicture::Changed()
{
    // Called once the new content is in place, so the handler can read it. An empty std::function
    // would throw if called, hence the test.
    if (OnChange)
        OnChange();
}
