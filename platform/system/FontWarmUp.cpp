#include "platform/system/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace {

// The cores the calling thread may run on but the one it is on, when there
// are such cores.
bool OtherCores(cpu_set_t &others)
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    const int here = sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return false;
    others = allowed;
    CPU_CLR(here, &others);
    return true;
}

} // namespace

TFontWarmUp::TFontWarmUp()
{
    // Off the core the window's thread is on. Put beside it, the reading
    // would take the core from it, or the window's thread would move to
    // another core as it wakes from its waits on the display, leaving its
    // caches behind: either costs the start-up more than the reading saves.
    cpu_set_t others;
    const bool elsewhere = OtherCores(others);
    try {
        FThread = std::thread([elsewhere, others] {
            if (elsewhere)
                pthread_setaffinity_np(pthread_self(), sizeof others, &others);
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
