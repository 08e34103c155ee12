#include "TestSupport.h"

#include "platform/system/FileName.h"

#include <QFile>
#include <QImage>

#include <cstdio>
#include <stdexcept>

QString SamplesDir()
{
    return QStringLiteral(VORTANE_SOURCE_DIR "/samples");
}

QString FixturesDir()
{
    return QStringLiteral(VORTANE_SOURCE_DIR "/tests/fixtures");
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

QString RenameToBytes(const QString &path, const QByteArray &rawName)
{
    const QByteArray from = EncodeFileName(path);
    const QByteArray to = from.left(from.lastIndexOf('/') + 1) + rawName;
    if (std::rename(from.constData(), to.constData()) != 0)
        throw std::runtime_error("cannot rename " + path.toStdString());
    return DecodeFileName(to);
}
