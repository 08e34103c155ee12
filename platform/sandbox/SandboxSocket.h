// One packet over the helper's SOCK_SEQPACKET socket, with at most one
// descriptor beside it (SCM_RIGHTS): the same calls on both sides, so the
// helper's seccomp filter and the program agree on what a packet is.
#pragma once

#include <QByteArray>

namespace Sandbox {

// Sends bytes, with fd beside them unless fd is negative. True when the
// whole packet went out.
bool SendPacket(int socket, const QByteArray &bytes, int fd);

struct TPacket
{
    QByteArray Bytes;
    int Fd = -1;     // the one descriptor it carried, or -1
    bool Ok = false; // false at the end of the stream or for a malformed packet
    bool TimedOut = false; // none came within the socket's receive time-out
};

// Receives one packet (flags for recvmsg, e.g. MSG_DONTWAIT). A packet that
// was cut short or carried more than one descriptor is not Ok, and none of
// its descriptors is kept. A receive interrupted by a signal starts again.
TPacket ReceivePacket(int socket, int flags);

} // namespace Sandbox
