// The decoder helper process: the program's own executable started again
// with HelperFlag (see HelperEntry.cpp), which locks itself down and then
// decodes the pictures the program sends it, one at a time, until the
// program closes its socket.
#pragma once

#include "platform/sandbox/SandboxProtocol.h"

#include <QSize>
#include <QString>

namespace Sandbox {

inline constexpr char HelperFlag[] = "--vortane-decoder-helper";
// The helper's end of its socket.
inline constexpr int HelperSocket = 3;
// The helper's pixel window as it starts (see PixelWindowBytes), which it
// maps, then closes, before it locks itself down.
inline constexpr int HelperWindow = 4;
// The pool's ledger of the memory the helpers hold for whole pictures
// (PixelBudget.h), given beside the window, mapped and closed likewise; the
// helper's slot in it is in the environment variable HelperSlotVariable.
inline constexpr int HelperLedger = 5;
inline constexpr char HelperSlotVariable[] = "VORTANE_LEDGER_SLOT";
// The helper's address space limit (RLIMIT_AS): the largest picture the
// decoders accept (400 megapixels) with its decoder's working copies fits.
inline constexpr long long HelperMemoryLimit = 8LL << 30;

// Decodes an open picture file in the helper; throws the decoder's error.
using TDecodeFunction = TDecoded (*)(int fd, qint64 size, const QString &name, QSize shownWithin);

// Decoders chosen by the name's extension (letter case ignored) before the
// default one, for the tests' own decoders. Only from an ELF constructor of
// priority below 200, before the helper starts; at most 32.
void AddHelperDecoder(const char *extension, TDecodeFunction decode);

// Runs the helper: never returns.
[[noreturn]] void RunHelper();

// In the helper, the picture decoders' set-up before the lockdown, and the
// default decoder (ContainerRoute.cpp).
void PrepareHelperDecoders();
TDecoded DecodeWithContainer(int fd, qint64 size, const QString &name, QSize shownWithin);

} // namespace Sandbox
