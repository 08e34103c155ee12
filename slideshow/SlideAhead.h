// The slideshow's moves and the slides made ahead for them: the position
// each navigation key selects, and the slides of the pictures those keys
// reach, decoded and composed in the background.
#pragma once

#include "platform/graphics/Graphics.h"
#include "platform/system/FileStamp.h"

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

// ------------------------------------------------------------------ moves

// The navigation keys, F1 to F6.
enum class TSlideKey { First, Previous, Next, Last, Back, Forward };

// The position a key selects from position in a list of count pictures:
// " Premier" 0, " Précédent" one back (not below the first), " Suivant" one
// on, " Dernier" the last, " Reculer " five back (from past the first),
// " Avancer" five on. A position outside the list selects nothing (-1).
int KeyTarget(TSlideKey key, int position, int count);

// The pictures the six keys show from position, each once (at most six;
// none for nothing), in the order their slides are made: " Suivant" (the
// advance's) first, then " Précédent", " Avancer", " Reculer ", " Dernier"
// and " Premier".
QList<int> ReachablePositions(int position, int count);

// ------------------------------------------------------------------ slides

// One decoded picture file: the picture as loaded (possibly decoded smaller
// than its full size for the slide) and the same picture on white (what the
// slide is made from), with the file's size and time as they were before it
// was read. A slide made ahead also holds the slide, composed on the colour
// and at the screen density of its making, and in place of the picture's
// pixels only those the slide shows (the full picture is read again when
// copied or printed).
struct TDecodedSlide
{
    QString Path;
    TFileStamp Stamp;
    TPicture Picture;
    QImage Flattened;
    QImage Slide;
    QColor SlideColor;
    std::exception_ptr Error;
};

// Decodes a picture file for a slide of slideSize on a screen of the given
// ratio: a picture the slide shows smaller is decoded at a reduced scale
// when its decoder can, still covering its rectangle in the slide. No
// slide size: at its full size.
TDecodedSlide DecodeSlide(const QString &path, QSize slideSize = QSize(), qreal ratio = 1);

// The slide of a decoded picture, and the picture's pixels reduced to those
// the slide shows when it is shown smaller than it was decoded.
void ComposeDecodedSlide(TDecodedSlide &decoded, QSize slideSize, const QColor &colour, qreal ratio);

// The slides of a few pictures, made ahead on the thread pool (the picture
// container decodes them in the sandbox's helpers).
class TSlidesAhead
{
public:
    TSlidesAhead() = default;
    TSlidesAhead(const TSlidesAhead &) = delete;
    TSlidesAhead &operator=(const TSlidesAhead &) = delete;
    // Lets go of every slide and waits for those being made.
    ~TSlidesAhead();

    // Makes ahead the slides of these files, on this colour, size and
    // density, and lets go of the others.
    void Want(const QStringList &paths, QSize slideSize, qreal ratio, const QColor &colour);
    // The slide made ahead for the file (waited for if it is still being
    // made); false when there is none or the file has changed since it was
    // read. The slide stays made ahead.
    bool Take(const QString &path, TDecodedSlide &out);
    // Lets go of every slide.
    void Clear();
    // Blocks until the slides being made are done, those let go of too.
    void Wait();
    // The files whose slides are made or being made, in the order wanted.
    QStringList Paths() const;

private:
    struct TEntry
    {
        QString Path;
        QFuture<TDecodedSlide> Made;
        std::shared_ptr<std::atomic<bool>> Dropped;
    };
    void DropEntry(TEntry &entry);

    std::vector<TEntry> FEntries;
    // Let go of while being made.
    std::vector<QFuture<TDecodedSlide>> FDropped;
    QSize FSlideSize;
    qreal FRatio = 1;
    QColor FColour;
};
