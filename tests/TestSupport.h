// Helpers shared by the tests.
#pragma once

#include <QColor>
#include <QString>
#include <QTemporaryDir>

// The project's samples/ folder and the test fixtures folder.
QString SamplesDir();
QString FixturesDir();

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
