#include "platform/system/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

TFontWarmUp::TFontWarmUp()
{
    try {
        FThread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread: the toolkit reads it itself when it needs it.
    }
}

TFontWarmUp::~TFontWarmUp()
{
    if (FThread.joinable())
        FThread.join();
}
