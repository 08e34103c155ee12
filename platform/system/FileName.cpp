/*
 * Converts names between bytes and UTF-16 with its own strict UTF-8 reader and writer, then builds
 * the path calls on that pair. Names go out to the system through the encoder, and paths the
 * system returns come back through the decoder, so a name with stray bytes still reaches the same
 * file. The round trip rests on both directions agreeing on which surrogates are escapes.
 */
#include "platform/system/FileName.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char32_t EscapeBase = 0xDC00; // byte b (0x80..0xFF) <-> U+DC00 + b

// The length of the valid UTF-8 sequence at p (at most n bytes available),
// or 0 when the bytes there do not start one. Strict: no overlong forms, no
// surrogates, nothing beyond U+10FFFF, so that every escaped byte stays
// escaped when encoded again.
int ValidSequence(const uchar *p, qsizetype n, char32_t *code)
{
    const uchar b = p[0];
    int length;
    char32_t c, least;
    if (b < 0x80) {
        *code = b;
        // Plain ASCII, including a zero byte, stands for itself, so bytes below 0x80 are never
        // escaped.
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        length = 2; c = b & 0x1F; least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3; c = b & 0x0F; least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4; c = b & 0x07; least = 0x10000;
    } else {
        // Continuation bytes (0x80..0xBF), 0xC0 and 0xC1 (only overlong forms) and 0xF5 and above
        // cannot start a sequence.
        return 0;
    }
    if (n < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts with c = 3 and gives 3 << 6 | 0x29 =
        // 0xE9.
        c = c << 6 | (p[i] & 0x3F);
    }
    // E0 80 80 has the right shape but gives 0, below the least value 0x800 for three bytes, so it
    // is refused as overlong.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}

void AppendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | c >> 6));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | c >> 12));
        out.append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | c >> 18));
        out.append(char(0x80 | (c >> 12 & 0x3F)));
        out.append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

bool IsEscape(char16_t u)
{
    return u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF;
}

} // namespace

QString DecodeFileName(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t c = 0;
        const int length = ValidSequence(p + i, n - i, &c);
        if (length == 0) {
            // Only this one byte is escaped, and reading resumes at the next, which may start a
            // valid sequence. Byte 0xE9 becomes U+DCE9.
            out.append(QChar(char16_t(EscapeBase + p[i])));
            ++i;
            continue;
        }
        if (c < 0x10000) {
            out.append(QChar(char16_t(c)));
        } else {
            // U+1F600 leaves v = 0xF600 and becomes the pair D83D DE00.
            const char32_t v = c - 0x10000;
            out.append(QChar(char16_t(0xD800 + (v >> 10))));
            out.append(QChar(char16_t(0xDC00 + (v & 0x3FF))));
        }
        i += length;
    }
    return out;
}

QByteArray EncodeFileName(const QString &name)
{
    QByteArray out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        // The pair test must come before the escape test: the low half of a real pair may lie in
        // U+DC80..U+DCFF and would otherwise be written as a single raw byte. DecodeFileName makes
        // a high surrogate only as part of a pair, so its escapes are not mistaken for low halves.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            AppendUtf8(out, QChar::surrogateToUcs4(u, name.at(i + 1).unicode()));
            ++i;
        } else if (IsEscape(u)) {
            out.append(char(u - EscapeBase));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

QString DisplayFileName(const QString &name)
{
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out.at(i).unicode();
        // A high surrogate followed by a low one is a character beyond
        // U+FFFF, not an escape.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (IsEscape(u))
            out[i] = QChar(0xFFFD);
    }
    return out;
}

QString CurrentFolder()
{
    // With a null buffer glibc allocates one of the needed size, which must be freed here once the
    // name is copied.
    char *here = ::getcwd(nullptr, 0);
    if (!here)
        return QString();
    const QString folder = DecodeFileName(QByteArray(here));
    std::free(here);
    return folder;
}

bool SetCurrentFolder(const QString &folder)
{
    return !folder.isEmpty() && ::chdir(EncodeFileName(folder).constData()) == 0;
}

QString AbsolutePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    const QString here = CurrentFolder();
    // Only the root folder ends in a slash; the test avoids a doubled one.
    return here.endsWith(QLatin1Char('/')) ? here + path : here + QLatin1Char('/') + path;
}

bool PathExists(const QString &path)
{
    struct stat info;
    // stat follows links, so a link whose target is gone counts as not existing.
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &info) == 0;
}

bool IsFolder(const QString &path)
{
    struct stat info;
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString CanonicalPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // realpath allocates the result, and fails when some part of the path does not exist.
    char *resolved = ::realpath(EncodeFileName(path).constData(), nullptr);
    if (!resolved)
        return QString();
    const QString canonical = DecodeFileName(QByteArray(resolved));
    std::free(resolved);
    return canonical;
}
