// The messages between the program and a decoder helper process, over a
// SOCK_SEQPACKET socket: one request (with the open picture file as an
// SCM_RIGHTS descriptor) and one reply per picture, the replies in the order
// of the requests; the program may send the next request before it has the
// reply to the last. The pixels of a decode that succeeded are in the slot of
// the helper's pixel window (a memfd the program made and holds, see
// DecoderHelper.h) that the request names, when they fit, else in a sealed
// memfd sent with the reply.
//
// The helper is not trusted: every reply is checked in full before anything
// in it is used (DecodeReply, CheckPixels).
#pragma once

#include "platform/graphics/DecodeRoute.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace Sandbox {

// A picture as a decoder hands it out: the container's own type, so that the
// pixels a helper sends go to the picture as they are.
using TDecoded = TDecodedPixels;

// The kinds of error a decoder raises, so that the program raises the same
// exception class the decoder did.
enum class TErrorClass : std::uint32_t {
    Exception = 1,     // Exception
    InvalidGraphic,    // EInvalidGraphic
    FOpenError,        // EFOpenError
    JPEG,              // EJPEG
    GIF,               // EGIFException
    PNG,               // EPNGError
    BadAlloc,          // std::bad_alloc
    Other,             // any other std::exception (its what())
};

// The class of the exception e (of the most derived class above).
TErrorClass ClassOf(const std::exception &e);
// The message a raised exception carries.
QString MessageOf(const std::exception &e);
// Throws the exception of that class with that message.
[[noreturn]] void Raise(TErrorClass errorClass, const QString &message);

struct TRequest
{
    QString Name;        // the file's name, for the decoder's choice and messages only
    qint64 Size = 0;     // the file's size when the program opened it
    QSize ShownWithin;   // the reduced-size request (invalid: full size)
    quint64 Serial = 0;  // echoed by the reply, so that a stale reply is never taken for it
    int WindowSlot = 0;  // where in the pixel window its pixels go (below PixelWindowSlots)
    // The slide it is decoded for (invalid: none): the helper then hands out
    // the pixels ReducedForSlide gives, when it gives any.
    TSlideFrame Slide;
};

QByteArray EncodeRequest(const TRequest &request);
std::optional<TRequest> DecodeRequest(const QByteArray &bytes);

struct TReply
{
    bool Ok = false;
    quint64 Serial = 0;  // the request's
    // Ok: the picture's full size and its pixels' layout in the memfd.
    int Width = 0;
    int Height = 0;
    int ImageWidth = 0;
    int ImageHeight = 0;
    QImage::Format Format = QImage::Format_Invalid;
    qint64 BytesPerLine = 0;
    bool InWindow = false; // the pixels are in the request's slot of the helper's window, not in a memfd of their own
    // Not Ok: the decoder's error.
    TErrorClass ErrorClass = TErrorClass::Exception;
    QString Message;
};

// The pixel formats a reply may carry: the decoders' own (32 bits a pixel),
// and the 24 bits a pixel of a picture reduced for a slide.
bool FormatAllowed(QImage::Format format);

QByteArray EncodeReply(const TReply &reply);
// nullopt for anything that is not a well-formed reply: wrong size, unknown
// error class or format, sizes out of range or inconsistent.
std::optional<TReply> DecodeReply(const QByteArray &bytes);

// The number of bytes the pixels of a (decoded, well-formed) reply take.
qint64 PixelBytes(const TReply &reply);

// Longest request or reply: a file name or a message longer than this is cut.
inline constexpr int MaxMessageBytes = 64 * 1024;
// The largest slide a request may name: its side in logical pixels, and the
// screen's device pixel ratio.
inline constexpr int MaxSlideSide = 1 << 14;
inline constexpr double MaxSlideRatio = 16;

// Each helper's pixel window: a memfd the program makes and keeps, sealed
// against shrinking and growing, shared with the helper for its life. The
// pixels of a decode that fit are decoded or copied into it instead of into
// a memfd of their own: making, filling, sealing and freeing a memfd per
// picture cost more than the copy (for a slide of 12 MB, about 11 ms of new
// pages each time). The window has two slots, so that the helper decodes the
// next picture into one while the program reads the last out of the other;
// the program sends a request for a slot only once it has read what the slot
// held. The helper may change the window at any time; the program only ever
// copies pixels out of it, at the size the (checked) reply gives.
//
// A slot is large enough for a slide's picture as the reduced decode gives
// it (a 12-megapixel photograph at half its size for a 1024 x 768 slide is
// 12 MB, a 200-megapixel one at an eighth 12.5 MB) and for a 16-megapixel
// picture whole; only the pages a picture touches take memory.
inline constexpr int PixelWindowSlots = 2;
inline constexpr qint64 PixelSlotBytes = qint64(64) << 20;
inline constexpr qint64 PixelWindowBytes = PixelSlotBytes * PixelWindowSlots;
// What a slot keeps of its memory between pictures whatever their sizes: a
// slot keeps the pages its last picture used (the slides of a show are
// alike in size, and kept pages need no making again), and gives back what
// an earlier, larger one took beyond them and beyond this.
inline constexpr qint64 PixelSlotKeptBytes = qint64(256) << 10;

} // namespace Sandbox

namespace Sandbox {

// The helper's first message, once it is locked down: what it got.
struct THello
{
    bool UserNamespace = false;
    bool NetworkNamespace = false;
    bool MountNamespace = false;
    bool EmptyRoot = false;      // its file system is an empty read-only tmpfs
    bool MemoryLimit = false;    // RLIMIT_AS set
    bool PixelWindow = false;    // its pixel window mapped
};

QByteArray EncodeHello(const THello &hello);
std::optional<THello> DecodeHello(const QByteArray &bytes);

} // namespace Sandbox
