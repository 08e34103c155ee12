#include "slideshow/SlideAhead.h"

#include "platform/system/ReleaseInBackground.h"
#include "slideshow/Slide.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// ------------------------------------------------------------------ moves

int KeyTarget(TSlideKey key, int position, int count)
{
    int target = position;
    switch (key) {
    case TSlideKey::First: target = 0; break;
    case TSlideKey::Previous: target = position > 0 ? position - 1 : position; break;
    case TSlideKey::Next: target = position + 1; break;
    case TSlideKey::Last: target = count - 1; break;
    case TSlideKey::Back: target = position > 0 ? position - 5 : position; break;
    case TSlideKey::Forward: target = position + 5; break;
    }
    return target >= 0 && target < count ? target : -1;
}

QList<int> ReachablePositions(int position, int count)
{
    QList<int> positions;
    for (TSlideKey key : {TSlideKey::Next, TSlideKey::Previous, TSlideKey::Forward, TSlideKey::Back, TSlideKey::Last,
                          TSlideKey::First}) {
        const int target = KeyTarget(key, position, count);
        if (target >= 0 && !positions.contains(target))
            positions.append(target);
    }
    return positions;
}

// ------------------------------------------------------------------ slides

namespace {

// Two slides are made at a time: each holds a decoded picture until its
// slide is composed, and the advance's is made first anyway.
QThreadPool *Pool()
{
    static QThreadPool pool;
    static const bool sized = (pool.setMaxThreadCount(2), true);
    (void)sized;
    return &pool;
}

// A picture's pixels as a slide shows them, with the picture's full size.
class TShownPixels : public TGraphicClone<TShownPixels>
{
public:
    TShownPixels(QImage pixels, QSize full) { SetImage(std::move(pixels), full.width(), full.height()); }
    void LoadFromFile(const TPictureFile &, QSize) override {}
};

// The part of image inside rect (within it), sharing image's pixels instead
// of copying them: read-only, so that a change to either copies it first.
QImage SharedPart(const QImage &image, const QRect &rect)
{
    auto *owner = new QImage(image); // keeps the pixels as long as the part lives
    const uchar *at = owner->constBits() + qint64(rect.top()) * owner->bytesPerLine()
                      + qint64(rect.left()) * (owner->depth() / 8);
    return QImage(at, rect.width(), rect.height(), owner->bytesPerLine(), owner->format(),
                  [](void *p) { delete static_cast<QImage *>(p); }, owner);
}

} // namespace

TDecodedSlide DecodeSlide(const QString &path, QSize slideSize, qreal ratio)
{
    TDecodedSlide decoded;
    decoded.Path = path;
    // The file's facts before it is read: a change during the read shows too.
    decoded.Stamp = TFileStamp::Of(path);
    try {
        // Decoded for the slide: a picture it reduces comes already reduced
        // to the slide's rectangle (the same pixels the slide would make).
        if (slideSize.isValid())
            decoded.Picture.LoadFromFile(path, SlideDecodeSize(slideSize, ratio), TSlideFrame{slideSize, ratio});
        else
            decoded.Picture.LoadFromFile(path);
        const TGraphic *picture = decoded.Picture.Graphic();
        const QSize full(picture->Width(), picture->Height());
        // Decoded smaller, but shown at its own size (no larger than the
        // slide in one direction): read whole.
        if (picture->Image().size() != full && SlideRect(full.width(), full.height(), slideSize.width(), slideSize.height()).ToRect().size() == full)
            decoded.Picture.LoadFromFile(path);
        decoded.Flattened = FlattenOnWhite(*decoded.Picture.Graphic());
    } catch (...) {
        decoded.Error = std::current_exception();
    }
    return decoded;
}

void ComposeDecodedSlide(TDecodedSlide &decoded, QSize slideSize, const QColor &colour, qreal ratio)
{
    const QSize full(decoded.Picture.Width(), decoded.Picture.Height());
    decoded.Slide = ComposeSlide(decoded.Flattened, slideSize, colour, ratio, full);
    decoded.SlideColor = colour;
    // Shown smaller than decoded, or decoded already reduced to the slide's
    // rectangle: the slide's pixels of it are all it keeps.
    const QRect target = SlideTarget(full, TSlideFrame{slideSize, ratio});
    const bool reduced = target.size() == decoded.Flattened.size() && decoded.Flattened.size() != full;
    if (decoded.Flattened.isNull() || target.isEmpty() || (target.width() >= decoded.Flattened.width() && !reduced)
        || !QRect(QPoint(), decoded.Slide.size()).contains(target))
        return;
    ReleaseInBackground(decoded.Flattened);
    decoded.Flattened = QImage();
    decoded.Picture.SetGraphic(std::make_unique<TShownPixels>(SharedPart(decoded.Slide, target), full));
}

TSlidesAhead::~TSlidesAhead()
{
    Clear();
    Wait();
}

void TSlidesAhead::DropEntry(TEntry &entry)
{
    entry.Dropped->store(true);
    // A slide still being made is let go of when done; until then it is
    // waited for like the others.
    if (entry.Made.isValid() && !entry.Made.isFinished())
        FDropped.push_back(entry.Made);
    // A slide made holds megabytes, which take milliseconds to give back:
    // not on the window's thread, which drops slides as a key is answered.
    ReleaseInBackground(entry.Made);
}

void TSlidesAhead::Want(const QStringList &paths, QSize slideSize, qreal ratio, const QColor &colour)
{
    if (slideSize != FSlideSize || ratio != FRatio || colour != FColour) {
        Clear();
        FSlideSize = slideSize;
        FRatio = ratio;
        FColour = colour;
    }
    for (auto it = FDropped.begin(); it != FDropped.end();) {
        if (!it->isFinished()) {
            ++it;
            continue;
        }
        ReleaseInBackground(*it);
        it = FDropped.erase(it);
    }
    std::vector<TEntry> kept;
    for (const QString &path : paths) {
        auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry &e) { return e.Path == path; });
        if (it != FEntries.end()) {
            kept.push_back(std::move(*it));
            FEntries.erase(it);
            continue;
        }
        TEntry entry;
        entry.Path = path;
        entry.Dropped = std::make_shared<std::atomic<bool>>(false);
        entry.Made = QtConcurrent::run(Pool(), [path, dropped = entry.Dropped, slideSize, ratio, colour] {
            // Let go of before it started: not worth decoding.
            if (dropped->load())
                return TDecodedSlide();
            TDecodedSlide decoded = DecodeSlide(path, slideSize, ratio);
            if (!decoded.Error && !dropped->load())
                ComposeDecodedSlide(decoded, slideSize, colour, ratio);
            return decoded;
        });
        kept.push_back(std::move(entry));
    }
    for (TEntry &entry : FEntries)
        DropEntry(entry);
    FEntries = std::move(kept);
}

bool TSlidesAhead::Take(const QString &path, TDecodedSlide &out)
{
    auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry &e) { return e.Path == path; });
    if (path.isEmpty() || it == FEntries.end())
        return false;
    it->Made.waitForFinished();
    const TDecodedSlide &made = it->Made.result();
    if (made.Error || made.Picture.Empty() || made.Slide.isNull() || made.Path != path
        || !TFileStamp::Of(path).SameAs(made.Stamp)) {
        // Not a picture, or changed on disk since: read again when shown.
        DropEntry(*it);
        FEntries.erase(it);
        return false;
    }
    out = made;
    return true;
}

void TSlidesAhead::Clear()
{
    for (TEntry &entry : FEntries)
        DropEntry(entry);
    FEntries.clear();
}

void TSlidesAhead::Wait()
{
    for (TEntry &entry : FEntries)
        entry.Made.waitForFinished();
    for (QFuture<TDecodedSlide> &dropped : FDropped)
        dropped.waitForFinished();
    FDropped.clear();
}

QStringList TSlidesAhead::Paths() const
{
    QStringList paths;
    for (const TEntry &entry : FEntries)
        paths << entry.Path;
    return paths;
}
