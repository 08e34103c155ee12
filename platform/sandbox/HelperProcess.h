// One decoder helper process, as the pool (DecoderPool.h) holds it: the
// process, its end of the socket, and its pixel window; how it is started
// and stopped, and how a packet and the pixels of a reply are read from it.
// The helper is not trusted: what it sends is checked before it is used.
//
// A helper is the program's own executable started again (posix_spawn of
// /proc/self/exe with HelperFlag; see HelperEntry.cpp), never a bare fork of
// this multithreaded process: posix_spawn's child only executes, and the new
// image starts clean, with its own address space layout. The program, the
// tests, the benchmarks and the fuzz targets all link the entry hook, so
// each of them is its own helper.
#pragma once

#include "platform/sandbox/SandboxProtocol.h"
#include "platform/sandbox/SandboxSocket.h"

#include <QImage>

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace Sandbox {

struct THelperProcess
{
    pid_t Pid = -1;
    int Socket = -1;
    int Window = -1; // its pixel window (SandboxProtocol.h), -1 when it has none
    std::chrono::milliseconds ReceiveLimit{-1}; // the socket's receive time-out, -1 before it is set
    quint64 Starts = 0; // how many times it was started
};

// Starts the helper with that environment, on a new socket and pixel window
// (the helper then sends every picture in a memfd of its own when no window
// can be made), and with the pool's ledger (PixelBudget.h) at that slot when
// ledgerFd and ledgerSlot are not -1; false when it could not be started.
// Its hello is still to be received (ReceiveFrom).
bool SpawnHelper(THelperProcess &helper, const std::vector<std::string> &environment, int ledgerFd,
                 int ledgerSlot);
// Kills and reaps it, and closes its socket and window; signal is the one
// that ended it (0 when it had exited; SIGKILL when it was still running).
void StopHelper(THelperProcess &helper, int &signal);

// Waits up to limit for one packet from the helper, in one blocking receive
// that the socket's receive time-out ends. Ok false on time-out (timedOut
// set), end of stream or a malformed packet.
TPacket ReceiveFrom(THelperProcess &helper, std::chrono::milliseconds limit, bool &timedOut);

// A reply's pixels, read from fd (from offset: the slot of the helper's
// window) into the program's own memory; null when fd holds too few.
QImage ReadRows(const TReply &reply, int fd, qint64 offset = 0);
// A reply's pixels from a memfd of their own, which must be sealed against
// any change and hold them all; null when it is not so.
QImage ReadPixels(const TReply &reply, int fd);

// A memfd sealed at its size, its descriptor above the helper's fixed ones
// (so that handing them to a helper never overwrites one with another); -1
// when none can be made.
int SealedMemfd(const char *name, qint64 bytes);
// Closes fd when it is open, and sets it to -1.
void CloseFd(int &fd);

} // namespace Sandbox
