// What tells whether a file is still the one read earlier: its size and its
// last modification time.
#pragma once

#include "platform/system/FileName.h"

#include <QDateTime>
#include <QString>

#include <sys/stat.h>

struct TFileStamp
{
    bool Exists = false;
    qint64 Size = -1;
    QDateTime Modified;

    // By the path's bytes (see FileName.h), as the picture container opens it.
    static TFileStamp Of(const QString &path)
    {
        struct stat info;
        if (::stat(EncodeFileName(path).constData(), &info) != 0)
            return {};
        return {true, qint64(info.st_size),
                QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000)};
    }

    // True when both stamps are of an existing file of the same size and time.
    bool SameAs(const TFileStamp &other) const
    {
        return Exists && other.Exists && Size == other.Size && Modified == other.Modified;
    }
};
