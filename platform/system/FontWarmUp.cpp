#include "platform/system/FontWarmUp.h"

#include "platform/system/OtherCores.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

TFontWarmUp::TFontWarmUp()
{
    // Off the core the window's thread is on (OtherCores.h).
    const TCores others = OtherCores();
    try {
        FThread = std::thread([others] {
            MoveOnto(others);
            FcInit();
        });
    } catch (const std::system_error &) {
        // No thread: the toolkit reads it itself when it needs it.
    }
}

TFontWarmUp::~TFontWarmUp()
{
    if (FThread.joinable())
        FThread.join();
}
