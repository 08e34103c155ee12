#include "platform/system/ReadyThreads.h"

#include "platform/system/HeapTrim.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

void StartEveryThread(QThreadPool &pool, std::function<void()> warmUp)
{
    pool.setExpiryTimeout(-1);
    struct TArrivals
    {
        std::mutex Lock;
        std::condition_variable All;
        int Arrived = 0;
        int Expected = 0;
    };
    auto arrivals = std::make_shared<TArrivals>();
    arrivals->Expected = pool.maxThreadCount();
    for (int i = 0; i < arrivals->Expected; ++i)
        pool.start([arrivals, warmUp] {
            if (warmUp)
                warmUp();
            // Each task holds its thread until all have one, so that the
            // pool makes a thread for every task. Bounded, in case the pool
            // is busy with other work or limited meanwhile.
            std::unique_lock guard(arrivals->Lock);
            if (++arrivals->Arrived >= arrivals->Expected) {
                arrivals->All.notify_all();
                // What the warm-ups took goes back to the system; the
                // threads keep their arenas.
                TrimHeaps();
            }
            arrivals->All.wait_for(guard, std::chrono::seconds(2),
                                   [&] { return arrivals->Arrived >= arrivals->Expected; });
        });
}
