// The picture container's decoding, through the decoder sandbox.
#pragma once

#include <QString>

namespace Sandbox {

// True when VORTANE_DECODE_IN_PROCESS is set, non-empty and not "0": the
// decoders then run inside the program, for debugging.
bool InProcessDecoding();

// Makes the picture container decode its own formats in the helpers
// (done at start-up by HelperEntry.cpp).
void InstallContainerRoute();

} // namespace Sandbox
