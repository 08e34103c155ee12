// Work shared out between the calling thread and a few more, for the jobs
// of one picture that are long enough to be worth splitting (a slide's
// colour conversion, a page of pictures into the display's profile).
#pragma once

#include <cstddef>
#include <functional>

// How many parts `units` of work make when each part should hold at least
// `least` units: one for little work, never more than the processor's
// cores (at most 8).
std::size_t PartsFor(long long units, long long least);

// Calls work(part) once for every part in [0, parts): part 0 on this
// thread, each other on a thread of its own. Returns when all are done.
void RunInParts(std::size_t parts, const std::function<void(std::size_t)> &work);
