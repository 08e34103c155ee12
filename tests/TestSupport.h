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
