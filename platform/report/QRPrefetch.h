// Decodes the pictures a report is about to load ahead of time, on worker
// threads, so that the report's own loads (which stay in order, on the
// user-interface thread) find them ready. A picture is decoded no larger than
// the size it is shown within, and keeps its full size as its Width()/Height().
#pragma once

#include "platform/graphics/Graphics.h"
#include "platform/system/FileStamp.h"

#include <QFuture>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <map>
#include <memory>

class TQRPicturePrefetch
{
public:
    TQRPicturePrefetch();
    ~TQRPicturePrefetch();

    // How many entries are decoded ahead.
    int Depth() const { return FDepth; }

    // Forgets everything decoded or being decoded, and sets the size the
    // next pictures are shown within (an empty size: full size).
    void Reset(QSize shownWithin);

    // Starts decoding entry index, named fileName (relative to the current
    // directory), unless it is already being decoded.
    void Schedule(int index, const QString &fileName);

    // Loads fileName into picture, as TPicture::LoadFromFile does (same
    // errors, same texts), taking entry index's decoded picture when it was
    // decoded from the same file and the file has not changed since it was
    // scheduled (it is still there, with the same size and modification
    // time). Entries before index are forgotten.
    void Load(int index, const QString &fileName, TPicture &picture);

    // Waits until every decode under way has finished.
    void WaitForDone();

    // Keeps only the part of the picture's pixels it is shown with.
    static void Reduce(TPicture &picture, QSize shownWithin);

private:
    // A picture being decoded ahead, with the file's size and modification
    // time as they were when it was scheduled.
    struct Entry
    {
        QString Path;
        TFileStamp Stamp;
        QFuture<std::shared_ptr<TGraphic>> Result;
    };
    void Drop(std::map<int, Entry>::iterator first, std::map<int, Entry>::iterator last);

    QThreadPool FPool;
    QSize FWithin;
    int FDepth;
    std::map<int, Entry> FEntries;
};
