// Giving the memory that the program's heaps hold free back to the system.
#pragma once

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif

// glibc's malloc_trim(0). Nothing elsewhere, and nothing under the address
// sanitizer, whose allocator stands in for glibc's: glibc's heaps are then
// set up only by such a call, and two threads making that first call at
// once crash in it.
inline void TrimHeaps()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}
