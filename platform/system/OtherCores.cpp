/*
 * Takes the calling thread's affinity mask and clears the core it is running on. A failed query or
 * a single allowed core leaves Any false, so MoveOnto does nothing.
 */
#include "platform/system/OtherCores.h"

#include <pthread.h>

TCores OtherCores()
{
    TCores others;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return others;
    const int here = sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return others;
    others.Set = allowed;
    CPU_CLR(here, &others.Set);
    others.Any = true;
    return others;
}

void MoveOnto(const TCores &cores)
{
    if (cores.Any)
        pthread_setaffinity_np(pthread_self(), sizeof cores.Set, &cores.Set);
}
