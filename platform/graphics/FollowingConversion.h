// A picture's colours converted while it is decoded: a thread of its own
// follows the decoder down the rows, so that a large picture's conversion
// (about 12 ns a pixel, 35 ms for a slide decoded at half a 12-megapixel
// photograph's size) is mostly done when its last row is.
#pragma once

#include "platform/graphics/ColourProfile.h"

#include <QImage>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace GraphicsDetail {

class TFollowingConversion
{
public:
    TFollowingConversion() = default;
    // Stops following; rows not converted yet are left as they are.
    ~TFollowingConversion();
    TFollowingConversion(const TFollowingConversion &) = delete;
    TFollowingConversion &operator=(const TFollowingConversion &) = delete;

    // Follows the decoding of image (32-bit pixels, its rows filled top to
    // bottom) with the conversion of an Rgb or GreyInRgb layout. False, and
    // nothing started, for a small picture, another layout or format, or a
    // thread that cannot be made: the caller converts the picture afterwards.
    bool Start(const TColourConversion *conversion, QImage &image);
    bool Started() const { return FThread.joinable(); }
    // Rows [0, rows) are decoded.
    void Decoded(int rows);
    // Every row is decoded: converts what is left, on this thread and a few
    // more, and returns when the whole picture is converted.
    void Finish();

private:
    void Work();

    const TColourConversion *FConversion = nullptr;
    uchar *FBits = nullptr;
    qsizetype FStride = 0;
    int FWidth = 0, FHeight = 0;
    std::mutex FMutex;
    std::condition_variable FWake;
    int FReady = 0;  // rows decoded
    int FNext = 0;   // the first row no thread has taken
    bool FStop = false;
    std::thread FThread;
};

} // namespace GraphicsDetail
