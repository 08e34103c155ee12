/*
 * Converts a picture's rows in place while they are still being decoded. FReady bounds the rows
 * decoded and FNext the rows claimed, both under FMutex; Work claims a chunk between them and
 * converts it with the lock released, so several threads can run it without sharing a row. Start
 * launches the follower, Decoded moves FReady on, and Finish releases the remaining rows and
 * waits.
 */
#include "platform/graphics/FollowingConversion.h"

#include "platform/system/ParallelParts.h"

#include <algorithm>
#include <system_error>

namespace GraphicsDetail {

namespace {

// Rows taken at a time: for a slide's 2000-pixel rows, about 0.4 ms of work.
constexpr int ChunkRows = 16;

} // namespace

TFollowingConversion::~TFollowingConversion()
{
    if (!FThread.joinable())
        return;
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

bool TFollowingConversion::Start(const TColourConversion *conversion, QImage &image)
{
    if (!conversion || FThread.joinable() || image.isNull() || image.format() != QImage::Format_RGB32)
        return false;
    if (!ConvertsInPlace(*conversion))
        return false;
    if (qint64(image.width()) * image.height() < 2 * ConversionBandPixels || PartsFor(2, 1) < 2)
        return false;
    FConversion = conversion;
    // Only this pointer is kept: the image must stay alive, with the same pixel memory, until the
    // thread is joined.
    FBits = image.bits();
    FStride = image.bytesPerLine();
    FWidth = image.width();
    FHeight = image.height();
    try {
        FThread = std::thread([this] { Work(); });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

// With FReady at 16, a call with 31 returns at once and one with 32 wakes the follower.
void TFollowingConversion::Decoded(int rows)
{
    {
        std::lock_guard lock(FMutex);
        // Only whole chunks wake the follower; the last rows come with Finish.
        if (rows - FReady < ChunkRows)
            return;
        FReady = std::min(rows, FHeight);
    }
    FWake.notify_one();
}

void TFollowingConversion::Finish()
{
    if (!FThread.joinable())
        return;
    qint64 left;
    {
        std::lock_guard lock(FMutex);
        FReady = FHeight;
        left = qint64(FHeight - FNext) * FWidth;
    }
    FWake.notify_all();
    // This thread and, for much left, a few more take the rest beside the
    // follower.
    RunInParts(std::max<std::size_t>(1, PartsFor(left, ConversionBandPixels) - 1), [this](std::size_t) { Work(); });
    // The follower may still be converting the last chunk it claimed.
    FThread.join();
}

void TFollowingConversion::Work()
{
    for (;;) {
        int from, to;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FStop || FNext < FReady || FNext >= FHeight; });
            if (FStop || FNext >= FHeight)
                return;
            from = FNext;
            // With FNext at 32 and FReady at 40, this takes the 8 rows from 32 to 39.
            to = std::min(FReady, from + ChunkRows);
            FNext = to;
        }
        ConvertRowsInPlace(*FConversion, FBits + from * FStride, FStride, FWidth, to - from);
    }
}

} // namespace GraphicsDetail
