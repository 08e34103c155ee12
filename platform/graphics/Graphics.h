// The picture container: loads a picture file into a drawable picture,
// choosing the decoder by the file name's extension.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

class QPainter;
class QRect;

// ---------------------------------------------------------------------------
// Errors. Every failure of the program is raised as an exception derived from
// Exception, which carries the text shown to the user.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A picture that cannot be decoded, or a file name without a known extension.
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be opened.
class EFOpenError : public Exception
{
public:
    using Exception::Exception;
};

// libjpeg's errors: "Erreur JPEG #%d" with the library's message number.
class EJPEG : public EInvalidGraphic
{
public:
    using EInvalidGraphic::EInvalidGraphic;
};

// giflib's errors ("Invalid GIF signature", ...).
class EGIFException : public EInvalidGraphic
{
public:
    using EInvalidGraphic::EInvalidGraphic;
};

// libpng's errors ("Invalid PNG signature", "CRC error", ...). Not an
// invalid-picture error: callers that absorb only EInvalidGraphic let it through.
class EPNGError : public Exception
{
public:
    using Exception::Exception;
};

// Largest picture any decoder accepts, in pixels; a header claiming more is
// refused before anything large is allocated. The fuzz targets are built with
// a far lower limit (VORTANE_MAX_DECODE_PIXELS), so that they spend their time
// on hostile files rather than on decoding sound pictures of hundreds of
// megapixels, which a few bytes of fax or run-length data can describe.
#ifndef VORTANE_MAX_DECODE_PIXELS
#define VORTANE_MAX_DECODE_PIXELS 400'000'000
#endif
inline constexpr qint64 MaxDecodePixels = VORTANE_MAX_DECODE_PIXELS;

// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
// A decoded picture. Width() and Height() are always the full picture's size;
// Image() holds the pixels, which may be smaller than that after a
// reduced-size load (see TPicture::LoadFromFile).
class TGraphic
{
public:
    virtual ~TGraphic() = default;

    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    // Decodes the open file. Throws the decoder's error. shownWithin, when
    // valid, is the size the picture is meant to be shown within: the decoder
    // may then decode at a reduced scale, as long as Image() still covers the
    // picture fitted into that size.
    virtual void LoadFromFile(const TPictureFile &file, QSize shownWithin) = 0;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FImage.isNull() || FWidth <= 0 || FHeight <= 0; }
    const QImage &Image() const { return FImage; }
    // True when the picture has transparent parts (its Image() has alpha).
    bool Transparent() const { return FImage.hasAlphaChannel(); }

    // Scales the whole picture into target (right and bottom exclusive).
    void StretchDraw(QPainter &painter, const QRect &target) const;
    // Draws the picture at its full size with its top-left corner at (x, y).
    void Draw(QPainter &painter, int x, int y) const;

protected:
    friend class TPicture; // sets the pixels of a picture decoded elsewhere (TDecodeRoute)
    // Sets pixels and full size together.
    void SetImage(QImage image, int fullWidth, int fullHeight);
    void SetImage(QImage image) { const QSize s = image.size(); SetImage(std::move(image), s.width(), s.height()); }

    QImage FImage;
    int FWidth = 0;
    int FHeight = 0;
};

template <class Derived, class Base = TGraphic>
class TGraphicClone : public Base
{
public:
    std::unique_ptr<TGraphic> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived &>(*this));
    }
};

// A bitmap: an in-memory picture that can be sized and drawn on, and the
// decoder of BMP files.
class TBitmap : public TGraphicClone<TBitmap>
{
public:
    TBitmap() = default;
    TBitmap(int width, int height); // a new bitmap is white, 24 bits per pixel
    explicit TBitmap(const QImage &image);

    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;

    // Resizes to width x height (white, 24 bits per pixel).
    void SetSize(int width, int height);
    // The pixels to draw on. Changing their size through this is not allowed.
    QImage &Canvas() { return FImage; }
};

struct TDecodedPixels;

// ---------------------------------------------------------------------------
// The picture container.
class TPicture
{
public:
    using Factory = std::function<std::unique_ptr<TGraphic>()>;

    TPicture() = default;
    TPicture(const TPicture &other);
    TPicture &operator=(const TPicture &other);
    ~TPicture();

    // Loads a file. The decoder is chosen by the extension (the part after the
    // last '.', letter case ignored) before the file is opened. Throws
    // EInvalidGraphic for an unknown extension, EFOpenError for a file that
    // cannot be opened, or the decoder's own error. A failed load leaves the
    // container holding what it held before. See TGraphic::LoadFromFile for
    // shownWithin.
    // The file is opened by the bytes of its name (EncodeFileName), so that
    // a name that is not valid UTF-8 opens too.
    void LoadFromFile(const QString &fileName, QSize shownWithin = QSize());
    // The same with a file someone else opened (file.Name chooses the
    // decoder and names the file in messages).
    void LoadFromOpenFile(const TPictureFile &file, QSize shownWithin = QSize());

    void Assign(const TPicture &other);
    void Assign(const TGraphic *graphic); // copies; nullptr empties
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    void Clear();

    TGraphic *Graphic() const { return FGraphic.get(); }
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    bool Empty() const { return !FGraphic || FGraphic->Empty(); }

    // Called after every change of the content.
    std::function<void()> OnChange;

    // Registers a decoder for an extension (without dot, any case). A later
    // registration of the same extension replaces the earlier one; the
    // previous factory (or an empty one) is returned so it can be restored.
    static Factory RegisterFileFormat(const QString &extension, const QString &description, Factory factory);
    static void UnregisterFileFormat(const QString &extension);
    static bool HasFileFormat(const QString &extension);

private:
    friend class TPictureQueue;
    // Decodes the open file with the factory's decoder, through the decode
    // route when it is one of the program's own (standard).
    void Load(const Factory &factory, bool standard, const TPictureFile &file, QSize shownWithin);
    // Holds pixels decoded elsewhere, in a graphic of the factory's class.
    void SetDecoded(const Factory &factory, TDecodedPixels decoded);
    void Changed();
    std::unique_ptr<TGraphic> FGraphic;
};

// Decoding away from this process: the decoder sandbox (platform/sandbox)
// installs a route at start-up. TPicture::LoadFromFile asks it for the
// program's own decoders only (one registered later by anyone runs here),
// with the file it opened; the route returns false to have the decoder run
// here, or sets the picture's pixels and full size, or throws the decoder's
// error.
struct TDecodedPixels
{
    QImage Image;
    int Width = 0;
    int Height = 0;
};
using TDecodeRoute = bool (*)(const TPictureFile &file, QSize shownWithin, TDecodedPixels &decoded);
// A route may also take the pictures of one thread in a queue, each handed
// over as soon as it is known, so that the next one decodes while the one
// before is used (TPictureQueue).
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
// Makes a queue for the calling thread; nullptr when pictures decode here.
using TDecodeQueueMaker = std::unique_ptr<TDecodeQueue> (*)();
void SetDecodeQueueMaker(TDecodeQueueMaker maker);

// Pictures one thread loads one after another: each file is opened and
// handed to the decode route when it is added, so that it decodes while the
// thread uses the ones before. Where the route decodes here (and for a
// decoder not the program's own), a picture is read when it is taken.
// Either way Take loads what TPicture::LoadFromFile loads, with the same
// errors.
class TPictureQueue
{
public:
    TPictureQueue();
    ~TPictureQueue();
    TPictureQueue(const TPictureQueue &) = delete;
    TPictureQueue &operator=(const TPictureQueue &) = delete;

    void Add(const QString &fileName, QSize shownWithin = QSize());
    // Loads the oldest picture added and not taken into picture, as
    // picture.LoadFromFile(fileName, shownWithin) does.
    void Take(TPicture &picture);
    bool Empty() const { return FEntries.empty(); }
    // How many of the pictures added are in the route's queue now.
    int Handed() const;

private:
    struct TEntry
    {
        enum
        {
            Here,         // loaded at its turn, by LoadFromFile
            NotOpened,    // could not be opened: its turn raises LoadFromFile's error
            ThroughQueue, // open, for the route's queue
        } Kind = Here;
        QString Name;
        QSize ShownWithin;
        int Fd = -1;
        qint64 Size = 0;
        bool Sent = false; // in the route's queue
        TPicture::Factory Factory;
    };
    // Hands the open files not sent yet to the route's queue, in order.
    void SendWaiting();
    std::deque<TEntry> FEntries;
    std::unique_ptr<TDecodeQueue> FQueue;
    bool FQueueMade = false;
};

// prepare, when given, is run by PrepareDecoders() (the sandbox starts its
// helpers then, in the background). loadsPerCore, when given, says how many
// loads at once keep one core busy (see ParallelLoads).
void SetDecodeRoute(TDecodeRoute route, void (*prepare)() = nullptr, int (*loadsPerCore)() = nullptr);
void PrepareDecodeRoute();

// How many threads should load pictures at once to use the whole machine:
// one per core when pictures decode in the thread that loads them; more when
// the route hands them to other processes, whose threads then wait for them.
int ParallelLoads();

// Sets up the registry and the decoding libraries. Done by the first load in
// any case; calling it once from the main thread at start-up keeps that
// one-time set-up (which touches process-wide state such as the C locale)
// away from threads that decode in parallel later.
void PrepareDecoders();

// The extension of a file name as spelled in it: the part after the last '.'
// of the last path component, empty when there is none.
QString FileExtension(const QString &fileName);
