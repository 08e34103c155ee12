/*
 * Moves one message at a time over a sequenced-packet socket, which keeps packet borders, so a
 * send or a receive is a single system call and needs no length header or reassembly loop. A
 * descriptor travels in the control data beside the bytes. The receiver owns the descriptor it
 * gets back in the packet and must close it.
 */
#include "platform/sandbox/SandboxSocket.h"

#include "platform/sandbox/SandboxProtocol.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace Sandbox {

bool SendPacket(int socket, const QByteArray &bytes, int fd)
{
    iovec io{const_cast<char *>(bytes.constData()), size_t(bytes.size())};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        std::memset(control, 0, sizeof control);
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n;
    do
        n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n == ssize_t(bytes.size());
}

TPacket ReceivePacket(int socket, int flags)
{
    TPacket p;
    // A packet longer than this buffer is cut by the kernel and marked MSG_TRUNC, which is refused
    // below.
    p.Bytes.resize(MaxMessageBytes + 256);
    iovec io{p.Bytes.data(), size_t(p.Bytes.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC | flags);
    while (n < 0 && errno == EINTR);
    p.TimedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    int count = 0;
    if (n >= 0)
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                const size_t fds = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (size_t i = 0; i < fds; ++i) {
                    int got;
                    std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
                    // Descriptors already received are open in this process: the first is kept and
                    // the others closed at once, or they would leak.
                    if (count++ == 0)
                        p.Fd = got;
                    else
                        ::close(got);
                }
            }
    // A length of 0 counts as the end of the stream. A kept descriptor is closed here too, so a
    // packet that is not Ok owns nothing.
    if (n <= 0 || count > 1 || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        if (p.Fd >= 0)
            ::close(p.Fd);
        p.Fd = -1;
        return p;
    }
    p.Bytes.truncate(n);
    p.Ok = true;
    return p;
}

} // namespace Sandbox
