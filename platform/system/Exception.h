// The program's errors. Every failure of the program is raised as an
// exception derived from Exception, which carries the text shown to the user;
// the decoders raise the classes below it, which the decoder sandbox carries
// across to the program by class (SandboxProtocol.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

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
