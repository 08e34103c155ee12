/*
 * Gives the tests their input and reads back what was drawn: paths into the source tree, pictures
 * and raw files written to disk, and pixels taken from an image or a shown widget. The functions
 * that write or rename files throw std::runtime_error on failure, so a broken setup cannot pass
 * unnoticed. The one piece of state kept between calls is the list of files renamed to raw bytes,
 * which an exit handler deletes. GrabShown returns an image carrying its device pixel ratio, and
 * LogicalPixel relies on that ratio to find the device pixels of a logical one.
 */
#include "TestSupport.h"

#include "platform/system/FileName.h"

#include "platform/graphics/DevicePixels.h"

#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <random>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <unistd.h>

QString SamplesDir()
{
    return QStringLiteral(VORTANE_SOURCE_DIR "/samples");
}

QString FixturesDir()
{
    return QStringLiteral(VORTANE_SOURCE_DIR "/tests/fixtures");
}

QString Sample(const char *name)
{
    return SamplesDir() + QLatin1Char('/') + QLatin1String(name);
}

bool Near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

std::string Hex(QRgb p)
{
    // Padding to eight digits keeps a zero alpha visible: 0x00ff0000 gives #00ff0000.
    return QStringLiteral("#%1").arg(p, 8, 16, QLatin1Char('0')).toStdString();
}

QString Jpeg(int code)
{
    return QStringLiteral("Erreur JPEG #%1").arg(code);
}

QImage Noise(QSize size, unsigned seed, QImage::Format format)
{
    QImage image(size, format);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        if (format == QImage::Format_RGB888) {
            // Each byte takes its own draw here, while the other branch takes one draw per pixel,
            // so the same seed gives different pictures in the two formats.
            for (int x = 0; x < size.width() * 3; ++x)
                line[x] = uchar(random());
        } else {
            // Every format but RGB888 comes this way, so it must have four bytes per pixel.
            auto *pixels = reinterpret_cast<QRgb *>(line);
            for (int x = 0; x < size.width(); ++x)
                pixels[x] = 0xff000000u | (random() & 0xffffffu);
        }
    }
    return image;
}

TKeepCurrentFolder::TKeepCurrentFolder()
    : FSaved(QDir::currentPath())
{
}

TKeepCurrentFolder::~TKeepCurrentFolder()
{
    QDir::setCurrent(FSaved);
}

void WritePicture(const QString &path, int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(path))
        throw std::runtime_error("cannot write test picture " + path.toStdString());
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

namespace {

// Qt cannot name these files to delete them, so the temporary folders that
// hold them would be left behind: they are removed by their bytes at exit.
std::vector<QByteArray> &FilesNamedByBytes()
{
    static std::vector<QByteArray> files;
    return files;
}

void RemoveFilesNamedByBytes()
{
    for (const QByteArray &file : FilesNamedByBytes()) {
        ::unlink(file.constData());
        ::rmdir(file.left(file.lastIndexOf('/')).constData()); // only once it is empty
    }
}

} // namespace

QString RenameToBytes(const QString &path, const QByteArray &rawName)
{
    const QByteArray from = EncodeFileName(path);
    // The + 1 keeps the slash: /tmp/d/a.png becomes /tmp/d/ followed by rawName.
    const QByteArray to = from.left(from.lastIndexOf('/') + 1) + rawName;
    if (std::rename(from.constData(), to.constData()) != 0)
        throw std::runtime_error("cannot rename " + path.toStdString());
    // This call builds the static list before the handler is registered. Exit runs in reverse
    // order, so the handler still finds the list alive. The list never shrinks, so the handler is
    // registered once.
    if (FilesNamedByBytes().empty())
        std::atexit(RemoveFilesNamedByBytes);
    FilesNamedByBytes().push_back(to);
    return DecodeFileName(to);
}

QColor LogicalPixel(const QImage &image, int x, int y)
{
    // At ratio 2, logical pixel (3, 1) covers device columns 6 to 7 and rows 2 to 3. A pixel
    // wholly outside the image leaves an empty rectangle and gets the invalid colour too.
    const QRect device = DeviceRect(QRect(x, y, 1, 1), image.devicePixelRatio()) & image.rect();
    if (device.isEmpty())
        return QColor();
    const QRgb first = image.pixel(device.topLeft());
    for (int dy = device.top(); dy <= device.bottom(); ++dy)
        for (int dx = device.left(); dx <= device.right(); ++dx)
            if (image.pixel(dx, dy) != first)
                return QColor();
    return QColor::fromRgba(first);
}

QImage GrabShown(const QWidget *window, const QRect &logical)
{
    // The window's backing store is what its screen shows; the offscreen
    // screen's own grab measures the window in logical pixels, and so cuts
    // the device pixels it reads short when the ratio is not 1.
    QBackingStore *store = window->window()->backingStore();
    // Without a backing store, or with one that does not paint on a QImage, the screen's own grab
    // below is used.
    if (const auto *pixels = store ? dynamic_cast<const QImage *>(store->paintDevice()) : nullptr) {
        const qreal ratio = pixels->devicePixelRatio();
        // The store belongs to the top-level window, so a child widget's rectangle is shifted by
        // its place there before it is scaled.
        const QPoint origin = window->mapTo(window->window(), QPoint(0, 0));
        QImage part = pixels->copy(DeviceRect(logical.translated(origin), ratio));
        part.setDevicePixelRatio(ratio);
        return part;
    }
    return window->screen()
        ->grabWindow(window->winId(), logical.x(), logical.y(), logical.width(), logical.height())
        .toImage();
}
