// The decoder helper's entry, linked into every program built on the
// library (the program, the tests, the benchmarks, the fuzz targets) as an
// object of its own, so that each of them can be started again as a helper
// (HelperProcess.cpp). It runs from the executable's initialisers, before any
// of its own static objects are made and before main(): a helper is the
// executable with nothing of the program's set-up, and the picture code it
// runs must not depend on static objects of its own (it has none).
//
// In every other process it does nothing: the program installs the sandbox
// as the picture container's decoding route itself, at start-up
// (Sandbox::InstallContainerRoute).
#include "platform/sandbox/DecoderHelper.h"

#include <cstring>

// Priority 200: after the tests' helper decoders (AddHelperDecoder).
__attribute__((constructor(200))) static void VortaneDecoderHelperEntry(int argc, char **argv, char **)
{
    if (argc >= 2 && argv && std::strcmp(argv[1], Sandbox::HelperFlag) == 0)
        Sandbox::RunHelper();
}
