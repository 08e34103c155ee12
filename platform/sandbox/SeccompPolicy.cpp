// The decoder helper's seccomp filter (libseccomp).
//
// What decoding needs, and nothing more:
// - read, pread64, readv, preadv, lseek: reading the picture file's descriptor
//   (the helper holds only its socket, the current picture, the pixels' memfd
//   and /dev/null; a path can never be opened).
// - fstat, and newfstatat / statx with AT_EMPTY_PATH: the status of an open
//   descriptor (stdio and Qt's file device ask for it); a path's status,
//   access or link answers ENOENT, as the helper's empty file system would
//   (MagickCore asks about the name it is given and about its own program).
// - recvmsg, sendmsg on the socket alone: the requests and replies.
// - write on descriptor 2 alone: libraries' warnings (to /dev/null, or to the
//   program's standard error in sanitizer builds, for their reports).
// - memfd_create, ftruncate, pwrite64, fcntl (descriptor flags, duplicating
//   with close-on-exec, seals): the pixels' memfd, and the private stream
//   libjpeg and MagickCore read through. pwrite64 above descriptor 2 can
//   reach nothing else: the picture is open for reading only, and the
//   socket refuses it.
// - close.
// - brk, mmap, munmap, mremap, madvise, mprotect: memory, never executable.
// - clone with CLONE_THREAD only, set_robust_list, rseq, futex,
//   sched_getaffinity, sched_yield, prctl(PR_SET_NAME), eventfd2 (the wake-up
//   descriptor of each Qt thread): Qt converts large pictures on worker
//   threads; clone3, whose flags a filter cannot see, answers ENOSYS so that
//   the C library falls back to clone.
// - rt_sigprocmask, rt_sigaction, rt_sigreturn, getpid, gettid, tgkill on the
//   helper itself: what thread start-up, abort() and the C++ runtime's fatal
//   paths use.
// - clock_gettime, gettimeofday, times, getcwd: MagickCore times its work and
//   asks where it is (the empty root); sysinfo: the memory size, which the C
//   library gives libtiff; clock_nanosleep, nanosleep, getrandom,
//   restart_syscall, exit, exit_group.
// Everything else (open, openat, socket, connect, execve, fork, kill, ptrace,
// mount, ...) kills the process.
#include "platform/sandbox/SeccompPolicy.h"

#include <seccomp.h>

#include <cerrno>
#include <initializer_list>
#include <csignal>
#include <fcntl.h>
#include <linux/sched.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef __has_feature
#define __has_feature(x) 0
#endif

namespace Sandbox {

bool SanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer) \
    || defined(VORTANE_SANITIZER_BUILD)
    return true;
#else
    return false;
#endif
}

namespace {

struct Filter
{
    scmp_filter_ctx ctx;
    bool ok = true;

    void Allow(int nr) { ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0) == 0; }
    void Allow(int nr, scmp_arg_cmp a) { ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 1, a) == 0; }
    void Allow(int nr, scmp_arg_cmp a, scmp_arg_cmp b) { ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 2, a, b) == 0; }
    void Errno(int nr, int error) { ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(error), nr, 0) == 0; }
    void ErrnoIf(int nr, int error, scmp_arg_cmp a) { ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(error), nr, 1, a) == 0; }
};

} // namespace

bool LoadDecoderFilter(int socketFd, bool trapForDiagnosis)
{
    Filter f{seccomp_init(trapForDiagnosis ? SCMP_ACT_TRAP : SCMP_ACT_KILL_PROCESS)};
    if (!f.ctx)
        return false;

    for (int nr : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(preadv), SCMP_SYS(lseek),
                   SCMP_SYS(fstat), SCMP_SYS(close), SCMP_SYS(memfd_create), SCMP_SYS(ftruncate),
                   SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise),
                   SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(futex), SCMP_SYS(sched_getaffinity),
                   SCMP_SYS(sched_yield), SCMP_SYS(eventfd2), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
                   SCMP_SYS(rt_sigreturn), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(clock_gettime),
                   SCMP_SYS(gettimeofday), SCMP_SYS(times), SCMP_SYS(getcwd), SCMP_SYS(sysinfo),
                   SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep), SCMP_SYS(getrandom), SCMP_SYS(restart_syscall),
                   SCMP_SYS(exit), SCMP_SYS(exit_group)})
        f.Allow(nr);

    // The status of an open descriptor. A path's status, access or link is
    // answered "no such file", as in the helper's empty file system.
    f.Allow(SCMP_SYS(newfstatat), SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    f.Allow(SCMP_SYS(statx), SCMP_A2(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    f.ErrnoIf(SCMP_SYS(newfstatat), ENOENT, SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, 0));
    f.ErrnoIf(SCMP_SYS(statx), ENOENT, SCMP_A2(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, 0));
    for (int nr : {SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
                   SCMP_SYS(readlink), SCMP_SYS(readlinkat)})
        f.Errno(nr, ENOENT);

    f.Allow(SCMP_SYS(recvmsg), SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(socketFd)));
    f.Allow(SCMP_SYS(sendmsg), SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(socketFd)));
    if (!SanitizerBuild())
        f.Allow(SCMP_SYS(write), SCMP_A0(SCMP_CMP_EQ, 2));

    f.Allow(SCMP_SYS(pwrite64), SCMP_A0(SCMP_CMP_GT, 2));

    for (int cmd : {F_GETFD, F_SETFD, F_GETFL, F_DUPFD_CLOEXEC, F_ADD_SEALS, F_GET_SEALS})
        f.Allow(SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(cmd)));

    // Memory, never executable.
    f.Allow(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    f.Allow(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));

    // Threads, never processes.
    f.Allow(SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    f.Errno(SCMP_SYS(clone3), ENOSYS);
    f.Allow(SCMP_SYS(prctl), SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));

    // Signals to the helper itself only (abort()).
    f.Allow(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(::getpid())));

    if (SanitizerBuild()) {
        // What the sanitizer runtimes need beyond that: their report goes to
        // descriptor 2 (the module list is taken before the filter, see
        // DecoderHelper.cpp); UndefinedBehaviorSanitizer's type checks test
        // whether memory can be read by writing it into a pipe of their own,
        // whose descriptors come after the socket: writing stays refused on
        // 0, 1 and the socket. Each thread gets a signal stack.
        f.Allow(SCMP_SYS(write), SCMP_A0(SCMP_CMP_EQ, 2));
        f.Allow(SCMP_SYS(write), SCMP_A0(SCMP_CMP_GT, scmp_datum_t(socketFd)));
        f.Allow(SCMP_SYS(pipe2));
        f.Allow(SCMP_SYS(sigaltstack));
        // A report opens /proc/self/maps and the program's file for the
        // names of modules and functions: both opening calls answer EACCES
        // here instead of ending the helper, so that the report goes out
        // with bare addresses. Nothing can be opened either way.
        f.Errno(SCMP_SYS(open), EACCES);
        f.Errno(SCMP_SYS(openat), EACCES);
        // Whether the report's descriptor is a terminal (for colours).
        f.Allow(SCMP_SYS(ioctl), SCMP_A0(SCMP_CMP_EQ, 2), SCMP_A1(SCMP_CMP_EQ, TCGETS));
    }

    const bool loaded = f.ok && seccomp_load(f.ctx) == 0;
    seccomp_release(f.ctx);
    return loaded;
}

} // namespace Sandbox
