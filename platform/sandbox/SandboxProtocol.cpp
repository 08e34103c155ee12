/*
 * Turns the requests, replies and start-up hello that pass between the program and a decoder
 * helper into packets and back. An encoder fills a fixed header and appends the text it counts;
 * the matching decoder copies the header out, checks it and gives nullopt at the first value it
 * refuses. A decoder's exception crosses as a class number and a message: ClassOf and MessageOf
 * take it apart, and Raise throws it anew. No state is kept between calls, so matching a reply to
 * its request by serial is left to the caller.
 */
#include "platform/sandbox/SandboxProtocol.h"

#include "platform/graphics/Graphics.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace Sandbox {

namespace {

// The two headers are both 56 bytes long, so length alone can't tell a request from a reply; the
// differing magic numbers do.
constexpr std::uint32_t RequestMagic = 0x56445251; // "VDRQ"
constexpr std::uint32_t ReplyMagic = 0x56445250;   // "VDRP"

// Fixed-size little headers, copied byte for byte (both ends are the same
// program on the same machine), followed by UTF-16 text.
struct RequestHeader
{
    std::uint32_t Magic;
    std::int32_t WithinWidth;
    std::int32_t WithinHeight;
    std::uint32_t NameUnits;
    std::int64_t Size;
    std::uint64_t Serial;
    std::uint32_t WindowSlot;
    std::int32_t SlideWidth;
    std::int32_t SlideHeight;
    // Fills the four bytes that would otherwise be padding before the double, so that no
    // indeterminate bytes are copied into the packet.
    std::uint32_t Unused;
    double SlideRatio;
};

struct ReplyHeader
{
    std::uint32_t Magic;
    std::uint32_t Ok;
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t ImageWidth;
    std::int32_t ImageHeight;
    std::int32_t Format;
    // Read by DecodeReply only when Ok is 0.
    std::uint32_t ErrorClass;
    std::int64_t BytesPerLine;
    std::uint32_t MessageUnits;
    std::uint32_t InWindow;
    std::uint64_t Serial;
};

QByteArray WithText(const void *header, size_t headerBytes, const QString &text)
{
    QByteArray bytes(reinterpret_cast<const char *>(header), qsizetype(headerBytes));
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    return bytes;
}

// The text after a header of headerBytes, of exactly `units` UTF-16 units.
std::optional<QString> TextAfter(const QByteArray &bytes, size_t headerBytes, std::uint32_t units)
{
    // The limit of 32768 units is tested first, which keeps the sum below small. The total must
    // then match exactly: a packet with missing or surplus bytes is refused, so the copy below
    // can't run past the end.
    if (units > std::uint32_t(MaxMessageBytes) / 2
        || qsizetype(headerBytes + size_t(units) * 2) != bytes.size())
        return std::nullopt;
    QString text(qsizetype(units), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData() + headerBytes, size_t(units) * 2);
    return text;
}

// Keeps 32704 units, 65408 bytes, so that text and header together (65464 bytes) stay within
// MaxMessageBytes. The encoders must count the units after this cut, or TextAfter would refuse the
// packet.
QString Cut(const QString &text)
{
    return text.left(MaxMessageBytes / 2 - 64);
}

} // namespace

// The order of the tests matters: a base class tested before a class derived from it would hide
// the derived one, and Raise would then throw the broader type.
TErrorClass ClassOf(const std::exception &e)
{
    // Most derived first.
    if (dynamic_cast<const EJPEG *>(&e))
        return TErrorClass::JPEG;
    if (dynamic_cast<const EGIFException *>(&e))
        return TErrorClass::GIF;
    if (dynamic_cast<const EPNGError *>(&e))
        return TErrorClass::PNG;
    if (dynamic_cast<const EFOpenError *>(&e))
        return TErrorClass::FOpenError;
    if (dynamic_cast<const EInvalidGraphic *>(&e))
        return TErrorClass::InvalidGraphic;
    if (dynamic_cast<const Exception *>(&e))
        return TErrorClass::Exception;
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return TErrorClass::BadAlloc;
    return TErrorClass::Other;
}

QString MessageOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// A value outside the enumeration matches no case and ends at the runtime_error below, as Other
// does, so the function never returns. For BadAlloc the message is dropped.
void Raise(TErrorClass errorClass, const QString &message)
{
    switch (errorClass) {
    case TErrorClass::Exception: throw Exception(message);
    case TErrorClass::InvalidGraphic: throw EInvalidGraphic(message);
    case TErrorClass::FOpenError: throw EFOpenError(message);
    case TErrorClass::JPEG: throw EJPEG(message);
    case TErrorClass::GIF: throw EGIFException(message);
    case TErrorClass::PNG: throw EPNGError(message);
    case TErrorClass::BadAlloc: throw std::bad_alloc();
    case TErrorClass::Other: break;
    }
    throw std::runtime_error(message.toStdString());
}

QByteArray EncodeRequest(const TRequest &request)
{
    const QString name = Cut(request.Name);
    // No slide: 0 x 0 (a frame that is not valid names none).
    const bool slide = request.Slide.Valid();
    // The values are positional and must follow the field order of RequestHeader; the bare 0
    // before the ratio is for Unused.
    const RequestHeader h{RequestMagic, request.ShownWithin.width(), request.ShownWithin.height(),
                          std::uint32_t(name.size()), request.Size, request.Serial,
                          std::uint32_t(request.WindowSlot), slide ? request.Slide.Size.width() : 0,
                          slide ? request.Slide.Size.height() : 0, 0, slide ? request.Slide.Ratio : 0};
    return WithText(&h, sizeof h, name);
}

std::optional<TRequest> DecodeRequest(const QByteArray &bytes)
{
    RequestHeader h;
    if (bytes.size() < qsizetype(sizeof h))
        return std::nullopt;
    std::memcpy(&h, bytes.constData(), sizeof h);
    // WindowSlot is unsigned here, so a negative slot cast by the encoder shows up as a huge
    // number and fails the same single comparison.
    if (h.Magic != RequestMagic || h.Size < 0 || h.WindowSlot >= std::uint32_t(PixelWindowSlots))
        return std::nullopt;
    // A slide of at most MaxSlideSide logical pixels a side, on a screen of
    // a ratio in (0, MaxSlideRatio]; or none.
    const bool noSlide = h.SlideWidth == 0 && h.SlideHeight == 0;
    // One zero side, such as 0 x 768, doesn't count as "no slide" and is refused. The ratio test
    // is written as a negated range so that a NaN, for which every comparison is false, is refused
    // too.
    if (!noSlide
        && (h.SlideWidth <= 0 || h.SlideHeight <= 0 || h.SlideWidth > MaxSlideSide || h.SlideHeight > MaxSlideSide
            || !(h.SlideRatio > 0 && h.SlideRatio <= MaxSlideRatio)))
        return std::nullopt;
    const std::optional<QString> name = TextAfter(bytes, sizeof h, h.NameUnits);
    if (!name)
        return std::nullopt;
    const TSlideFrame slide = noSlide ? TSlideFrame() : TSlideFrame{QSize(h.SlideWidth, h.SlideHeight), h.SlideRatio};
    return TRequest{*name, h.Size, QSize(h.WithinWidth, h.WithinHeight), h.Serial, int(h.WindowSlot), slide};
}

// DecodeReply repeats this list as plain numbers and derives the bytes per pixel from it, so a new
// format has to be added in all three places.
bool FormatAllowed(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
           || format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB888;
}

QByteArray EncodeReply(const TReply &reply)
{
    // A successful reply is sent without text, because DecodeReply refuses one that carries any.
    // InWindow goes out as given and must be false in a failed reply, which would otherwise be
    // refused as well.
    const QString message = reply.Ok ? QString() : Cut(reply.Message);
    const ReplyHeader h{ReplyMagic, reply.Ok ? 1u : 0u, reply.Width, reply.Height,
                        reply.ImageWidth, reply.ImageHeight, int(reply.Format),
                        std::uint32_t(reply.ErrorClass), reply.BytesPerLine,
                        std::uint32_t(message.size()), reply.InWindow ? 1u : 0u, reply.Serial};
    return WithText(&h, sizeof h, message);
}

std::optional<TReply> DecodeReply(const QByteArray &bytes)
{
    ReplyHeader h;
    if (bytes.size() < qsizetype(sizeof h))
        return std::nullopt;
    std::memcpy(&h, bytes.constData(), sizeof h);
    // Comparing InWindow with Ok covers two rules at once: it may be 0 or 1 for a success, and
    // only 0 for a failure.
    if (h.Magic != ReplyMagic || h.Ok > 1 || h.InWindow > h.Ok)
        return std::nullopt;
    const std::optional<QString> message = TextAfter(bytes, sizeof h, h.MessageUnits);
    if (!message)
        return std::nullopt;

    TReply r;
    r.Ok = h.Ok == 1;
    r.Serial = h.Serial;
    // A failure returns here with sizes and format at their defaults, whatever the header held in
    // those fields.
    if (!r.Ok) {
        if (h.ErrorClass < std::uint32_t(TErrorClass::Exception) || h.ErrorClass > std::uint32_t(TErrorClass::Other))
            return std::nullopt;
        r.ErrorClass = TErrorClass(h.ErrorClass);
        r.Message = *message;
        return r;
    }
    if (!message->isEmpty())
        return std::nullopt;
    r.Width = h.Width;
    r.Height = h.Height;
    r.ImageWidth = h.ImageWidth;
    r.ImageHeight = h.ImageHeight;
    r.BytesPerLine = h.BytesPerLine;
    // Sizes: never negative; a full size beyond the decoders' limit, pixels
    // larger than the picture, or rows that do not hold their pixels are refused.
    if (r.Width < 0 || r.Height < 0 || qint64(r.Width) * r.Height > MaxDecodePixels)
        return std::nullopt;
    r.InWindow = h.InWindow == 1;
    if (r.ImageWidth == 0 && r.ImageHeight == 0) {
        if (h.BytesPerLine != 0 || r.InWindow)
            return std::nullopt;
        return r; // no pixels
    }
    // Checked as a number first: not every int is a QImage::Format.
    if (h.Format != int(QImage::Format_RGB32) && h.Format != int(QImage::Format_ARGB32)
        && h.Format != int(QImage::Format_ARGB32_Premultiplied) && h.Format != int(QImage::Format_RGB888))
        return std::nullopt;
    r.Format = QImage::Format(h.Format);
    // Both sides being zero was settled above, so a single zero side is an inconsistency and is
    // refused here.
    if (!FormatAllowed(r.Format) || r.ImageWidth <= 0 || r.ImageHeight <= 0
        || r.ImageWidth > r.Width || r.ImageHeight > r.Height)
        return std::nullopt;
    const qint64 pixelBytes = r.Format == QImage::Format_RGB888 ? 3 : 4;
    // Rows are aligned to 4 bytes with at most 64 bytes of slack. For example, 5 pixels of RGB888
    // need 15 bytes: 16 is accepted, 15 fails the alignment, and 80 exceeds 15 + 64 = 79.
    if (r.BytesPerLine < qint64(r.ImageWidth) * pixelBytes || r.BytesPerLine % 4 != 0
        || r.BytesPerLine > qint64(r.ImageWidth) * pixelBytes + 64)
        return std::nullopt;
    // A 4096 x 4096 picture at 4 bytes a pixel without slack takes 67108864 bytes and just fills a
    // slot; one row more must come in its own memfd.
    if (r.InWindow && PixelBytes(r) > PixelSlotBytes)
        return std::nullopt;
    return r;
}

// Counts the slack at the end of each row, the last included, and gives 0 for a reply without
// pixels.
qint64 PixelBytes(const TReply &reply)
{
    return reply.BytesPerLine * reply.ImageHeight;
}

} // namespace Sandbox

namespace Sandbox {

namespace {
constexpr std::uint32_t HelloMagic = 0x56444849; // "VDHI"
}

// Packs one flag per bit, in the order DecodeHello reads them: UserNamespace and EmptyRoot alone
// give 1 + 8 = 9.
QByteArray EncodeHello(const THello &hello)
{
    const std::uint32_t words[2] = {HelloMagic, std::uint32_t(hello.UserNamespace) | std::uint32_t(hello.NetworkNamespace) << 1
                                                    | std::uint32_t(hello.MountNamespace) << 2
                                                    | std::uint32_t(hello.EmptyRoot) << 3
                                                    | std::uint32_t(hello.MemoryLimit) << 4
                                                    | std::uint32_t(hello.PixelWindow) << 5};
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words);
}

std::optional<THello> DecodeHello(const QByteArray &bytes)
{
    std::uint32_t words[2];
    if (bytes.size() != qsizetype(sizeof words))
        return std::nullopt;
    std::memcpy(words, bytes.constData(), sizeof words);
    // 63 is the six known bits all set, so an unknown bit refuses the whole message. A seventh
    // flag needs this limit raised along with its bit on both sides.
    if (words[0] != HelloMagic || words[1] > 63)
        return std::nullopt;
    THello h;
    h.UserNamespace = words[1] & 1;
    h.NetworkNamespace = words[1] & 2;
    h.MountNamespace = words[1] & 4;
    h.EmptyRoot = words[1] & 8;
    h.MemoryLimit = words[1] & 16;
    h.PixelWindow = words[1] & 32;
    return h;
}

} // namespace Sandbox
