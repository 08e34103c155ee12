// When a decoder helper is replaced by a new one.
//
// Helpers are kept for the program's whole run, and the decoding libraries
// are large C code run over whatever files a folder holds: some lose memory
// on some damaged files (MagickCore 6.9.11 loses 16,800 bytes on each damaged
// PCX or PSD file whose header reads well; see scripts/lsan.supp), and any
// other such loss would grow a helper without end. So a helper is replaced,
// between two pictures, once it has decoded a set number of pictures, or once
// its private memory has grown past a set bound since it started; the
// picture after it goes to the new helper, and none fails or waits for more
// than that helper's start. (TDecoderPool applies the rule.)
#pragma once

#include <QtGlobal>

#include <sys/types.h>

namespace Sandbox {

struct THelperLimits
{
    // Pictures a helper decodes before it is replaced: it bounds any slow
    // loss to that many times the loss of one picture (34 MB for the
    // MagickCore one), and costs one helper start (about 20 ms, on the
    // thread that sends the next picture) per that many pictures: under 1 %
    // of the time a loading thread takes over 2,000 small pictures, and
    // nothing in a folder of up to 2,000 pictures a core.
    int Pictures = 0;
    // Growth of a helper's private memory since its start that replaces it:
    // a fast loss. Large pictures' buffers are given back to the system when
    // freed, but the C library keeps up to about 64 MB of smaller freed
    // blocks for reuse, and the decoders' own pools add a few megabytes:
    // four times that is held by a helper that is losing memory.
    qint64 GrowthBytes = 0;
    // The memory is read (from /proc, about 10 us) after every that many
    // pictures, so that a folder of small pictures does not pay it for each.
    int CheckEvery = 1;
};

inline constexpr THelperLimits HelperLimits{2000, qint64(256) << 20, 16};

// Whether a helper that has decoded `decoded' pictures, and whose private
// memory was startBytes after its start and is nowBytes now (either -1 when
// it could not be read), is due for replacement.
bool IsWornOut(int decoded, qint64 startBytes, qint64 nowBytes, const THelperLimits &limits);

// Whether the memory is read after that many pictures.
inline bool MemoryCheckDue(int decoded, const THelperLimits &limits)
{
    return limits.CheckEvery <= 1 || decoded % limits.CheckEvery == 0;
}

// The private memory of a process in bytes: its resident pages less those it
// shares (the pixel window, the libraries' code), from /proc/<pid>/statm; -1
// when it cannot be read.
qint64 PrivateResidentBytes(pid_t pid);

} // namespace Sandbox
