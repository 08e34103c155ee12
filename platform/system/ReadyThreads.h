// Worker threads started ahead of their first work.
#pragma once

#include <QThreadPool>

#include <functional>

// Starts every thread the pool may run (its maxThreadCount()) now, each
// running warmUp once (when given) on its way, and keeps them for the
// pool's life instead of letting idle ones expire. Returns at once.
//
// A pool makes its threads one at a time as work arrives: the first batch
// of work would otherwise wait for the threads to be made and for each
// thread's first allocations (its malloc arena, its stack) while the
// threads made first are already busy.
void StartEveryThread(QThreadPool &pool, std::function<void()> warmUp = {});
