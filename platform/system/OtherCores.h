// Start-up work on threads of its own, kept off the window thread's core.
//
// A thread started beside the window's thread at start-up lands on its core:
// it takes the core from it, or the window's thread, waking from its waits on
// the display, moves to another core and leaves its caches behind. Either
// costs the start-up more than the thread's work saves.
#pragma once

#include <sched.h>

struct TCores
{
    cpu_set_t Set;
    bool Any = false;
};

// The cores the calling thread may run on but the one it is on now (none
// when it may run on that one only).
TCores OtherCores();

// Moves the calling thread onto the cores; nothing when there are none.
void MoveOnto(const TCores &cores);
