// Helpers shared by the tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <string>

// The project's samples/ folder and the test fixtures folder.
QString SamplesDir();
QString FixturesDir();

// A sample picture of samples/ by its file name.
QString Sample(const char *name);

// Whether two colours are within tolerance of each other in red, green and
// blue; for QRgb, in alpha too.
bool Near(const QColor &a, const QColor &b, int tolerance);
bool Near(QRgb a, QRgb b, int tolerance);
// A pixel as #aarrggbb, for failure messages.
std::string Hex(QRgb p);
// libjpeg's error message of that number, as the JPEG decoder raises it.
QString Jpeg(int code);
// A picture of random pixels, the same for the same seed: in RGB32 (opaque)
// or RGB888.
QImage Noise(QSize size, unsigned seed, QImage::Format format = QImage::Format_RGB32);

// Keeps the current folder and puts it back when it goes (a test fixture's
// member, declared last so that it goes first).
class TKeepCurrentFolder
{
public:
    TKeepCurrentFolder();
    ~TKeepCurrentFolder();
    TKeepCurrentFolder(const TKeepCurrentFolder &) = delete;
    TKeepCurrentFolder &operator=(const TKeepCurrentFolder &) = delete;

private:
    QString FSaved;
};

// Writes a picture of one colour (format from the file's extension, through Qt).
void WritePicture(const QString &path, int width, int height, const QColor &color = Qt::red);

// Writes raw bytes to a file.
void WriteBytes(const QString &path, const QByteArray &bytes);

// Moves the file at path to a name of the same folder made of the bytes
// rawName (which need not be valid UTF-8), and returns the new path as the
// program holds it (DecodeFileName).
QString RenameToBytes(const QString &path, const QByteArray &rawName);
class QImage;
class QRect;
class QWidget;

// Pictures made at a device pixel ratio, read in logical pixels: the colour of
// logical pixel (x, y) is that of every device pixel it covers (between the
// device edges of its own edges, the program's mapping). When those device
// pixels differ (a drawing whose edges fall inside the logical pixel), the
// answer is an invalid colour, so that a comparison fails.
QColor LogicalPixel(const QImage &image, int x, int y);

// What the screen shows of a window's logical rectangle, in device pixels
// (the image carries the screen's device pixel ratio).
QImage GrabShown(const QWidget *window, const QRect &logical);
