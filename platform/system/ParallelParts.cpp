#include "platform/system/ParallelParts.h"

#include <QThread>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t MostParts = 8;

} // namespace

std::size_t PartsFor(long long units, long long least)
{
    // Qt asks the kernel for the cores this process may run on; the C
    // library's count reads a file, which a decoder helper may not open.
    const std::size_t cores = std::clamp<std::size_t>(std::size_t(std::max(1, QThread::idealThreadCount())), 1, MostParts);
    if (units <= 0 || least <= 0)
        return 1;
    return std::clamp<std::size_t>(std::size_t(units / least), 1, cores);
}

void RunInParts(std::size_t parts, const std::function<void(std::size_t)> &work)
{
    std::vector<std::thread> others;
    others.reserve(parts > 1 ? parts - 1 : 0);
    std::size_t started = 1;
    // A thread that cannot be made (out of memory, a process limit) leaves
    // its part and those after it to this thread.
    try {
        for (; started < parts; ++started)
            others.emplace_back(work, started);
    } catch (const std::system_error &) {
    }
    if (parts > 0)
        work(0);
    for (std::size_t part = started; part < parts; ++part)
        work(part);
    for (std::thread &t : others)
        t.join();
}
