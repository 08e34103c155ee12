// What tells whether a file is still the one read earlier: its size and its
// last modification time.
#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

struct TFileStamp
{
    bool Exists = false;
    qint64 Size = -1;
    QDateTime Modified;

    static TFileStamp Of(const QString &path)
    {
        const QFileInfo info(path);
        if (!info.exists())
            return {};
        return {true, info.size(), info.lastModified()};
    }

    // True when both stamps are of an existing file of the same size and time.
    bool SameAs(const TFileStamp &other) const
    {
        return Exists && other.Exists && Size == other.Size && Modified == other.Modified;
    }
};
