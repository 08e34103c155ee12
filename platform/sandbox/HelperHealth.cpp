/*
 * Judges from a picture count and two memory readings whether a helper is due for replacement, and
 * takes such readings from the kernel's text counters; a failed reading, -1, disables the growth
 * rule alone.
 */
#include "platform/sandbox/HelperHealth.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace Sandbox {

bool IsWornOut(int decoded, qint64 startBytes, qint64 nowBytes, const THelperLimits &limits)
{
    if (limits.Pictures > 0 && decoded >= limits.Pictures)
        return true;
    // Growth of exactly GrowthBytes still keeps the helper.
    return limits.GrowthBytes > 0 && startBytes >= 0 && nowBytes >= 0 && nowBytes - startBytes > limits.GrowthBytes;
}

qint64 PrivateResidentBytes(pid_t pid)
{
    // No stdio: this runs on the loading threads between two pictures.
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128];
    ssize_t n;
    do
        n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    // size resident shared text lib data dirty, in pages
    char *at = text;
    long long fields[3];
    for (long long &f : fields) {
        char *end = nullptr;
        f = std::strtoll(at, &end, 10);
        if (end == at)
            return -1;
        at = end;
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    // With 4096-byte pages, 5000 resident and 3000 shared give 2000 * 4096 = 8,192,000 bytes.
    return fields[1] >= fields[2] ? qint64(fields[1] - fields[2]) * page : -1;
}

} // namespace Sandbox
