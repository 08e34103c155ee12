// The picture container: loads a picture file into a drawable picture,
// choosing the decoder by the file name's extension.
#pragma once

#include "platform/graphics/DecodeRoute.h"
#include "platform/system/Exception.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

class QPainter;
class QRect;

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
// A decoded picture. Width() and Height() are always the full picture's size;
// Image() holds the pixels, which may be smaller than that after a
// reduced-size load (see TPicture::LoadFromFile).
class TGraphic
{
public:
    virtual ~TGraphic() = default;

    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    // What the decoder says of its pictures and errors, the same for every
    // picture it decodes.
    // A photograph: printed as JPEG rather than pixel for pixel.
    virtual bool Photographic() const { return false; }
    // The class and language of the errors it raises, so that a failure met
    // outside it (a decoder helper that crashed) is raised as it would be.
    struct TErrors
    {
        enum TClass { InvalidGraphic, JPEG, GIF, PNG } Class = InvalidGraphic;
        bool French = false;
    };
    virtual TErrors Errors() const { return {}; }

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
    friend class TPicture; // sets the pixels of a picture decoded elsewhere (DecodeRoute.h)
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
    TErrors Errors() const override { return {TErrors::InvalidGraphic, true}; }

    // Resizes to width x height (white, 24 bits per pixel).
    void SetSize(int width, int height);
    // The pixels to draw on. Changing their size through this is not allowed.
    QImage &Canvas() { return FImage; }
};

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
    // With a slide (a valid frame), a picture the slide area-reduces is held
    // already reduced to the slide's rectangle (ReducedForSlide, SlideFit.h):
    // Width() and Height() stay the full picture's.
    void LoadFromFile(const QString &fileName, QSize shownWithin = QSize(), const TSlideFrame &slide = {});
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
    // The decoder of a file name's extension, made to be asked what it says of
    // its pictures (TGraphic::Photographic, Errors); nullptr when none is
    // registered.
    static std::unique_ptr<TGraphic> DecoderFor(const QString &fileName);
    // The extensions of the program's own decoders (which a decode route
    // takes), lower case, in order.
    static QStringList StandardExtensions();

private:
    friend class TPictureQueue;
    // Decodes the open file with the factory's decoder, through the decode
    // route when it is one of the program's own (standard).
    void Load(const Factory &factory, bool standard, const TPictureFile &file, QSize shownWithin,
              const TSlideFrame &slide = {});
    // Holds pixels decoded elsewhere, in a graphic of the factory's class.
    void SetDecoded(const Factory &factory, TDecodedPixels decoded);
    // A decoded picture far larger than shownWithin needs, reduced to what a
    // reduced read would give (RowReduce.h).
    static void ReduceForShowing(TGraphic &graphic, QSize shownWithin);
    // The same picture reduced to its slide's rectangle, when the slide
    // area-reduces it.
    static void ReduceForSlide(TGraphic &graphic, const TSlideFrame &slide);
    void Changed();
    std::unique_ptr<TGraphic> FGraphic;
};

// Pictures one thread loads one after another: each file of the program's
// own decoders is opened and handed to a decode-ahead queue (TDecodeQueue:
// the route's, else one that decodes here) when it is added, so that it may
// decode while the thread uses the ones before; a picture of any other
// decoder is read when it is taken. Either way Take loads what
// TPicture::LoadFromFile loads, with the same errors.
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
    // How many of the pictures added are in the decode-ahead queue now.
    int Handed() const;

private:
    struct TEntry
    {
        enum
        {
            Other,     // not the program's own decoder: loaded at its turn, by LoadFromFile
            NotOpened, // could not be opened: its turn raises LoadFromFile's error
            Open,      // open, for the decode-ahead queue
        } Kind = Other;
        QString Name;
        QSize ShownWithin;
        int Fd = -1;
        qint64 Size = 0;
        bool Sent = false; // in the decode-ahead queue
        TPicture::Factory Factory;
    };
    // Hands the open files not sent yet to the decode-ahead queue, in order.
    void SendWaiting();
    std::deque<TEntry> FEntries;
    std::unique_ptr<TDecodeQueue> FQueue;
};

// Sets up the registry, and prepares the decode route (the sandbox starts
// its helpers then, in the background); without a route, or where the route
// decodes in this process, loads and sets up the decoding libraries
// (DecoderModule.h). Done by the first load in any case; calling it once from
// the main thread keeps that one-time set-up (which touches process-wide
// state such as the C locale) away from threads that decode in parallel
// later.
void PrepareDecoders();

// The extension of a file name as spelled in it: the part after the last '.'
// of the last path component, empty when there is none.
QString FileExtension(const QString &fileName);
