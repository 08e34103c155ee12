// How the picture container's own decoders may run away from the thread, or
// the process, that loads a picture: a decode route for one picture, and
// decode-ahead queues for the pictures one thread loads one after another.
// The decoder sandbox (platform/sandbox/ContainerRoute.h) installs its route
// when the program starts; without one, pictures decode here.
#pragma once

#include "platform/graphics/SlideFit.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <deque>
#include <memory>

// A picture file opened by the container and handed to a decoder. The
// decoder reads the file through Descriptor alone (never by its name), so it
// can also run where no path may be opened.
struct TPictureFile
{
    // Open for reading on a regular file. The decoder may read and seek it
    // (it starts from offset 0 whatever the offset it is handed at) but never
    // closes it: its owner does.
    int Descriptor = -1;
    // The file's size in bytes when it was opened.
    qint64 Size = 0;
    // The file name as the caller gave it: for the decoder's messages and
    // its choice by extension, never for opening.
    QString Name;
};

// A picture decoded elsewhere, as a decoder hands it out: its pixels
// (possibly smaller after a reduced-size decode) and the full picture's size.
struct TDecodedPixels
{
    QImage Image;
    int Width = 0;
    int Height = 0;
};

// The route of one picture: TPicture::LoadFromFile asks it for the program's
// own decoders only (one registered later by anyone runs here), with the
// file it opened; it returns false to have the decoder run here, or sets the
// picture's pixels and full size, or throws the decoder's error. For a slide
// (a valid frame) the pixels are those ReducedForSlide gives, when it gives
// any: the route reduces them where it decodes.
using TDecodeRoute = bool (*)(const TPictureFile &file, QSize shownWithin, const TSlideFrame &slide,
                              TDecodedPixels &decoded);

// The pictures of one thread, each handed over as soon as it is known, so
// that the next one may decode while the one before is used (TPictureQueue).
// Two kinds: the sandbox's, which decodes in a helper process
// (Sandbox::TDecoderPool::TQueue), and TInProcessDecodeQueue, which decodes
// here at each picture's turn.
class TDecodeQueue
{
public:
    // Pictures handed over and not taken are waited for, and dropped.
    virtual ~TDecodeQueue() = default;
    // Hands the open file over, behind those handed over before; false when
    // the queue is full or cannot take it now. The file stays open until it
    // is taken.
    virtual bool Send(const TPictureFile &file, QSize shownWithin) = 0;
    // The oldest file handed over and not taken (file is that one): its
    // pixels and full size, or the decoder's error.
    virtual void Take(const TPictureFile &file, TDecodedPixels &decoded) = 0;
};

// Decodes in this process and thread, at Take, with the registry's decoder.
class TInProcessDecodeQueue : public TDecodeQueue
{
public:
    bool Send(const TPictureFile &file, QSize shownWithin) override;
    void Take(const TPictureFile &file, TDecodedPixels &decoded) override;

private:
    std::deque<QSize> FShownWithin;
};

// Makes the route's queue for the calling thread; nullptr when pictures
// decode here.
using TDecodeQueueMaker = std::unique_ptr<TDecodeQueue> (*)();

// What a route gives the container.
struct TDecodeRouteHooks
{
    TDecodeRoute Route = nullptr;
    TDecodeQueueMaker MakeQueue = nullptr;
    // Run by PrepareDecoders() (the sandbox starts its helpers then).
    void (*Prepare)() = nullptr;
    // How many loads at once keep one core busy (see ParallelLoads).
    int (*LoadsPerCore)() = nullptr;
};
// Installs a route (all of it at once); empty hooks: pictures decode here.
void SetDecodeRoute(const TDecodeRouteHooks &hooks);

// How many threads should load pictures at once to use the whole machine:
// one per core when pictures decode in the thread that loads them; more when
// the route hands them to other processes, whose threads then wait for them.
int ParallelLoads();
