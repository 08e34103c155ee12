// The program's side of the decoder sandbox: a pool of helper processes
// (DecoderHelper.h), as many as the decoding threads, each started on its
// first use and kept for the next pictures.
#pragma once

#include "platform/sandbox/SandboxProtocol.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace Sandbox {

// How long a helper may take over one picture (and over its start) before it
// is stopped and the picture fails.
inline constexpr std::chrono::milliseconds DecodeTimeLimit{10'000};

// Helpers per core, and threads handing pictures to them: a thread waits
// while its helper decodes, and the hand-over each way takes a wake-up of the
// other side; with two pairs a core, one decodes while the other hands over.
inline constexpr int HelperLoadsPerCore = 2;

// How a helper failed a picture, for the error raised in its place.
enum class TFault {
    Crashed,        // ended by a signal
    Forbidden,      // killed by its seccomp filter
    TimedOut,       // past DecodeTimeLimit
    Ended,          // exited, or closed its socket
    Malformed,      // answered something that is not a well-formed reply
    NotStarted,     // could not be started or locked down
};

// The error class and the language of the messages of the decoder that
// failed; the text says what happened.
struct TFaultStyle
{
    TErrorClass ErrorClass = TErrorClass::InvalidGraphic;
    bool French = false;
};
QString FaultText(TFault fault, int signal, bool french);

class TDecoderPool
{
public:
    // The program's pool: as many helpers as QThread::idealThreadCount().
    static TDecoderPool &Instance();

    explicit TDecoderPool(int helpers);
    ~TDecoderPool(); // the helpers are stopped
    TDecoderPool(const TDecoderPool &) = delete;
    TDecoderPool &operator=(const TDecoderPool &) = delete;

    // Decodes the open file (fd, of size bytes) in a helper. Throws the
    // decoder's own error, or, when the helper failed, an error of
    // style.ErrorClass with FaultText; that helper is then replaced.
    TDecoded Decode(int fd, qint64 size, const QString &name, QSize shownWithin, TFaultStyle style);

    // Starts every helper not running yet, each on a thread of its own, and
    // returns at once; a decode that needs one of them waits for its start.
    // Done when the program prepares its decoders at start-up, so that the
    // first folder finds the helpers ready.
    void StartAll();
    // Returns when the starts begun by StartAll() are over.
    void WaitForStarts();

    // For the tests.
    void SetTimeLimit(std::chrono::milliseconds limit);
    std::vector<pid_t> HelperPids() const;   // running helpers
    int HelpersStarted() const;              // since the pool was made
    THello LastHello() const;                // what the last started helper got

private:
    struct Helper
    {
        pid_t Pid = -1;
        int Socket = -1;
        int Window = -1; // its pixel window (SandboxProtocol.h)
        bool Busy = false;
        std::chrono::milliseconds ReceiveLimit{-1}; // the socket's receive time-out, -1 before it is set
    };

    Helper *Acquire();
    void Release(Helper *helper);
    // Starts the helper; false with fault set when it could not.
    bool Start(Helper &helper, TFault &fault, int &signal);
    // Kills and reaps it; signal is the one that ended it (0 when it had
    // exited; SIGKILL when it was still running).
    void Stop(Helper &helper, int &signal);

    std::vector<std::string> FEnvironment; // the helpers', fixed when the pool is made
    mutable std::mutex FLock;
    std::condition_variable FFree;
    std::vector<std::unique_ptr<Helper>> FHelpers;
    std::chrono::milliseconds FTimeLimit = DecodeTimeLimit;
    int FStarted = 0;
    THello FHello;
    std::atomic<quint64> FSerial{0};
    std::mutex FStartersLock;
    std::vector<std::thread> FStarters;
};

} // namespace Sandbox
