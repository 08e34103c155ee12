// The system calls a decoder helper may make once it reads pictures.
#pragma once

namespace Sandbox {

// Builds the helper's seccomp filter and loads it (no-new-privileges must be
// set already). Every system call outside the list in SeccompPolicy.cpp ends
// the process, with the arguments that matter checked: sending and receiving
// only on socketFd, writing only to the standard error descriptor, memory
// never made executable, threads but no new processes, the status of an open
// descriptor but of no path. With trapForDiagnosis, a refused call prints its
// number to the standard error before the process ends (see
// VORTANE_SANDBOX_DEBUG in DecoderHelper.cpp). False when the kernel refused
// the filter.
bool LoadDecoderFilter(int socketFd, bool trapForDiagnosis);

// True when this build runs under AddressSanitizer or UndefinedBehaviorSanitizer.
bool SanitizerBuild();

} // namespace Sandbox
