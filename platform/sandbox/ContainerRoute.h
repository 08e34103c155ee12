// The picture container's decoding, through the decoder sandbox.
#pragma once

#include <QString>

namespace Sandbox {

// True when VORTANE_DECODE_IN_PROCESS is set, non-empty and not "0": the
// decoders then run inside the program, for debugging.
bool InProcessDecoding();

// Makes the picture container decode its own formats in the helpers, one
// picture at a time and through decode-ahead queues, and start them when
// the decoders are prepared (PrepareDecoders). Called once at start-up, on
// the main thread, before the first picture is loaded: by the program's
// InitApplication, the tests' and the benchmarks' main and the sandbox's
// fuzz target.
void InstallContainerRoute();

} // namespace Sandbox
