// Every decoder refuses a header claiming more than MaxDecodePixels before
// it allocates the picture: each load runs in a child process that reports
// how much its peak memory (virtual and resident) grew during the load.
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/DecoderPool.h"

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Little- and big-endian fields.
QByteArray Le16(quint32 v) { QByteArray b(2, 0); qToLittleEndian(quint16(v), b.data()); return b; }
QByteArray Le32(quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; }
QByteArray Be16(quint32 v) { QByteArray b(2, 0); qToBigEndian(quint16(v), b.data()); return b; }
QByteArray Be32(quint32 v) { QByteArray b(4, 0); qToBigEndian(v, b.data()); return b; }

QByteArray PngChunk(const char *kind, const QByteArray &body)
{
    QByteArray typed = QByteArray(kind, 4) + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()));
    return Be32(quint32(body.size())) + typed + Be32(quint32(crc));
}

// Headers claiming a picture of w x h pixels, followed by a little data.
QByteArray HugeBmp(quint32 w, quint32 h)
{
    const QByteArray info = Le32(40) + Le32(w) + Le32(h) + Le16(1) + Le16(24) + Le32(0) + Le32(0)
        + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
    return "BM" + Le32(54 + 64) + Le32(0) + Le32(54) + info + QByteArray(64, '\x7f');
}

QByteArray HugeGif(quint32 w, quint32 h)
{
    return "GIF89a" + Le16(w) + Le16(h) + QByteArray("\x80\x00\x00", 3) + QByteArray("\0\0\0\xff\xff\xff", 6)
        + ',' + Le16(0) + Le16(0) + Le16(w) + Le16(h) + QByteArray("\x00\x02\x02\x4c\x01\x00;", 7);
}

QByteArray HugeJpg(quint32 w, quint32 h)
{
    // SOI, a quantisation table, a baseline frame, grey.
    QByteArray j("\xff\xd8", 2);
    j += QByteArray("\xff\xdb", 2) + Be16(67) + QByteArray(1, 0) + QByteArray(64, 1);
    j += QByteArray("\xff\xc0", 2) + Be16(11) + QByteArray(1, 8) + Be16(h) + Be16(w)
        + QByteArray("\x01\x01\x11\x00", 4);
    // A Huffman table with one code for each class, then a scan of zeros.
    const QByteArray counts = QByteArray(1, 1) + QByteArray(15, 0);
    j += QByteArray("\xff\xc4", 2) + Be16(2 + 17 + 1) + QByteArray(1, 0x00) + counts + QByteArray(1, 0);
    j += QByteArray("\xff\xc4", 2) + Be16(2 + 17 + 1) + QByteArray(1, 0x10) + counts + QByteArray(1, 0);
    j += QByteArray("\xff\xda", 2) + Be16(8) + QByteArray("\x01\x01\x00\x00\x3f\x00", 6) + QByteArray(64, 0);
    return j + QByteArray("\xff\xd9", 2);
}

QByteArray HugePng(quint32 w, quint32 h)
{
    const QByteArray raw(1000, 0);
    QByteArray packed(int(compressBound(uLong(raw.size()))), 0);
    uLongf n = uLongf(packed.size());
    compress(reinterpret_cast<Bytef *>(packed.data()), &n, reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()));
    packed.truncate(int(n));
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + PngChunk("IHDR", Be32(w) + Be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5))
        + PngChunk("IDAT", packed) + PngChunk("IEND", QByteArray());
}

QByteArray HugeTif(quint32 w, quint32 h)
{
    // One strip of 8-bit grey, uncompressed.
    auto entry = [](quint16 tag, quint16 type, quint32 value) {
        return Le16(tag) + Le16(type) + Le32(1) + (type == 3 ? Le16(value) + Le16(0) : Le32(value));
    };
    QByteArray t = "II" + Le16(42) + Le32(8);
    const int entries = 8;
    const quint32 data = 8 + 2 + entries * 12 + 4;
    t += Le16(entries);
    t += entry(256, 4, w) + entry(257, 4, h) + entry(258, 3, 8) + entry(259, 3, 1) + entry(262, 3, 1)
        + entry(273, 4, data) + entry(278, 4, h) + entry(279, 4, 64);
    t += Le32(0);
    return t + QByteArray(64, '\x7f');
}

QByteArray HugePcx(quint32 w, quint32 h)
{
    QByteArray b("\x0a\x05\x01\x08", 4);
    b += Le16(0) + Le16(0) + Le16(w - 1) + Le16(h - 1) + Le16(72) + Le16(72) + QByteArray(48, 0);
    b += QByteArray(1, 0) + QByteArray(1, 3) + Le16(w) + Le16(1) + QByteArray(58, 0);
    return b + QByteArray(64, '\x7f');
}

QByteArray HugeTga(quint32 w, quint32 h)
{
    QByteArray b(3, 0);
    b[2] = 2; // true colour, uncompressed
    b += QByteArray(5, 0) + Le16(0) + Le16(0) + Le16(w) + Le16(h) + QByteArray(1, 24) + QByteArray(1, 0x20);
    return b + QByteArray(64, '\x7f');
}

QByteArray HugePsd(quint32 w, quint32 h)
{
    // Version 2 (large document): sides up to 300000.
    QByteArray b = "8BPS" + Be16(2) + QByteArray(6, 0) + Be16(3) + Be32(h) + Be32(w) + Be16(8) + Be16(3);
    b += Be32(0) + Be32(0) + QByteArray(8, 0) + Be16(0);
    return b + QByteArray(64, '\x7f');
}

struct Outcome
{
    std::string error;    // the exception's text, or "decoded W x H"
    long peakGrowthKb = 0; // virtual memory
    long residentGrowthKb = 0;
};

long StatusKb(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            value = std::atol(line + n + 1);
            break;
        }
    std::fclose(f);
    return value;
}

// Loads the file in a child process.
Outcome LoadInChild(const QString &path, QSize within)
{
    // A child forked while another thread allocates can find the allocator
    // locked for good (the sanitizers' allocator has no fork handling): no
    // thread of the program is at work when it forks.
    Sandbox::TDecoderPool::Instance().WaitForStarts();
    QThreadPool::globalInstance()->waitForDone();
    int fds[2];
    if (pipe(fds) != 0)
        return {"pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const long peak = StatusKb("VmPeak"), resident = StatusKb("VmHWM");
        std::string text;
        try {
            TPicture picture;
            picture.LoadFromFile(path, within);
            text = "decoded " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
        } catch (const Exception &e) {
            text = e.what();
        } catch (const std::exception &e) {
            text = std::string("other exception: ") + e.what();
        }
        const std::string report = std::to_string(StatusKb("VmPeak") - peak) + ' '
            + std::to_string(StatusKb("VmHWM") - resident) + ' ' + text;
        const ssize_t written = write(fds[1], report.data(), report.size());
        _exit(written == ssize_t(report.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"child died, status " + std::to_string(status)};
    Outcome o;
    size_t a = report.find(' '), b = report.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos)
        return {"no report"};
    o.peakGrowthKb = std::stol(report.substr(0, a));
    o.residentGrowthKb = std::stol(report.substr(a + 1, b - a - 1));
    o.error = report.substr(b + 1);
    return o;
}

struct Claim
{
    const char *name;
    QByteArray (*make)(quint32 w, quint32 h);
    quint32 largestSide; // what the header can say
    const char *language; // of the too-large message: "en", "fr", or the library's own message
};

std::string TooLarge(const char *language, quint32 w, quint32 h)
{
    if (std::strcmp(language, "en") == 0)
        return "Picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels (at most 400 megapixels)";
    if (std::strcmp(language, "fr") == 0)
        return "Image trop grande : " + std::to_string(w) + " x " + std::to_string(h) + " pixels (au plus 400 mégapixels)";
    return language;
}

} // namespace

// Each header claims once a picture as large as its format can say (far
// beyond the limit) and once one just beyond the limit (20480 x 19532, whose
// 1.6 GB an allocation would get). Photo CD is not here: its pictures have
// fixed sizes that no header states.
TEST(DecodeLimit, EveryDecoderRefusesAHugeHeaderBeforeAllocating)
{
    PrepareDecoders();
    const Claim claims[] = {
        {"huge.bmp", HugeBmp, 100000, "Image bitmap incorrecte"}, // Qt's reader refuses it from the header
        {"huge.gif", HugeGif, 65535, "en"},
        {"huge.jpg", HugeJpg, 65500, "fr"},
        {"huge.png", HugePng, 100000, "en"},
        {"huge.tif", HugeTif, 100000, "en"},
        {"huge.pcx", HugePcx, 65535, "en"},
        {"huge.tga", HugeTga, 65535, "en"},
        {"huge.psd", HugePsd, 100000, "Invalid PSD file: width or height exceeds limit."},
    };
    static_assert(20480LL * 19532 > MaxDecodePixels && 20480LL * 19531 <= MaxDecodePixels);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Claim &claim : claims) {
        for (const QSize claimed : {QSize(int(claim.largestSide), int(claim.largestSide)), QSize(20480, 19532)}) {
            SCOPED_TRACE(std::string(claim.name) + " " + std::to_string(claimed.width()) + " x "
                         + std::to_string(claimed.height()));
            const quint32 w = quint32(claimed.width()), h = quint32(claimed.height());
            const QString path = dir.filePath(QString::fromLatin1(claim.name));
            WriteBytes(path, claim.make(w, h));
            for (QSize within : {QSize(), QSize(159, 159)}) {
                const Outcome o = LoadInChild(path, within);
                EXPECT_EQ(o.error, TooLarge(claim.language, w, h));
                // Far below the 1.6 GB of the smallest picture beyond the limit.
                EXPECT_LT(o.peakGrowthKb, 256 * 1024);
                EXPECT_LT(o.residentGrowthKb, 32 * 1024);
            }
        }
    }
}
