// The program's side of the decoder sandbox: a pool of helper processes
// (HelperProcess.h, running DecoderHelper.h), as many as the decoding
// threads, each started on its first use and kept for the next pictures,
// until it is worn out (HelperHealth.h) and replaced between two pictures.
#pragma once

#include "platform/graphics/DecodeRoute.h"
#include "platform/sandbox/HelperHealth.h"
#include "platform/sandbox/HelperProcess.h"
#include "platform/sandbox/PixelBudget.h"
#include "platform/sandbox/SandboxProtocol.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace Sandbox {

// How long a helper may take over one picture (and over its start) before it
// is stopped and the picture fails.
inline constexpr std::chrono::milliseconds DecodeTimeLimit{10'000};

// Helpers per core, and threads handing pictures to them. A loading thread
// sends its helper the next picture before it takes the last (TQueue), so
// the helper goes on decoding while the thread scales and keeps the last:
// one pair a core keeps the cores busy. (Threads that waited for each
// picture took two pairs a core to do so, and twice the helpers to start.)
inline constexpr int HelperLoadsPerCore = 1;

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
// The style of the errors of the decoder of that file name (TGraphic::Errors).
TFaultStyle FaultStyleFor(const QString &fileName);

class TDecoderPool
{
    struct Helper;

public:
    // The program's pool: as many helpers as QThread::idealThreadCount().
    static TDecoderPool &Instance();

    explicit TDecoderPool(int helpers);
    ~TDecoderPool(); // the helpers are stopped
    TDecoderPool(const TDecoderPool &) = delete;
    TDecoderPool &operator=(const TDecoderPool &) = delete;

    // Decodes the open file (fd, of size bytes) in a helper. Throws the
    // decoder's own error, or, when the helper failed, an error of
    // style.ErrorClass with FaultText; that helper is then replaced. For a
    // slide, the helper hands out the pixels ReducedForSlide gives, when it
    // gives any.
    TDecoded Decode(int fd, qint64 size, const QString &name, QSize shownWithin, TFaultStyle style,
                    const TSlideFrame &slide = {});

    // Pictures of one thread decoded one after another by one helper, each
    // sent as soon as it is known: the helper decodes the next while the
    // thread uses the last, and neither waits for the other to wake up.
    // The queue holds its helper while it has pictures in it.
    // It is the container's decode-ahead queue of the sandbox (TDecodeQueue).
    class TQueue : public TDecodeQueue
    {
    public:
        explicit TQueue(TDecoderPool &pool);
        ~TQueue() override; // pictures sent and not taken are waited for, and dropped
        TQueue(const TQueue &) = delete;
        TQueue &operator=(const TQueue &) = delete;

        // Sends the open file behind those sent before. Up to
        // PixelWindowSlots pictures may be in the queue; false when it is
        // full or the picture could not be sent (a helper that cannot start).
        // fd stays the caller's, open until the picture is taken.
        bool Send(int fd, qint64 size, const QString &name, QSize shownWithin, const TSlideFrame &slide = {});
        // The oldest picture sent and not taken, as Decode gives it, or
        // Decode's error. A helper that failed is replaced, and the pictures
        // sent to it after this one are sent again to the new one.
        TDecoded Take(TFaultStyle style);
        int Count() const { return int(FSent.size()); }
        // The same for the container, with the style of the file's decoder.
        bool Send(const TPictureFile &file, QSize shownWithin) override;
        void Take(const TPictureFile &file, TDecodedPixels &decoded) override;

    private:
        struct TSent
        {
            int Fd = -1;
            qint64 Size = 0;
            QString Name;
            QSize ShownWithin;
            TSlideFrame Slide;
            int Slot = 0;
            quint64 Serial = 0;
            quint64 Started = 0; // the helper's start it was sent to (Helper::Starts)
        };
        // Sends every picture not sent to the helper as it runs now, in
        // order; false with fault set when it could not be started.
        bool SendAgain(TFault &fault, int &signal);
        void ReleaseWhenEmpty();

        TDecoderPool &FPool;
        Helper *FHelper = nullptr;
        std::deque<TSent> FSent;
    };

    // Starts every helper not running yet, each on a thread of its own, and
    // returns at once; a decode that needs one of them waits for its start.
    // Done when the program prepares its decoders at start-up, so that the
    // first folder finds the helpers ready.
    void StartAll();
    // Returns when the starts begun by StartAll() are over.
    void WaitForStarts();

    // For the tests.
    void SetTimeLimit(std::chrono::milliseconds limit);
    void SetHelperLimits(const THelperLimits &limits);
    // The memory the helpers may hold for whole pictures at once
    // (PixelBudget.h; DefaultPixelBudget() when the pool is made).
    void SetPixelBudget(qint64 bytes);
    std::vector<pid_t> HelperPids() const;   // running helpers
    int HelpersStarted() const;              // since the pool was made
    THello LastHello() const;                // what the last started helper got

private:
    struct Helper : THelperProcess
    {
        bool Busy = false;
        int Decoded = 0;         // pictures answered since its start
        qint64 StartBytes = -1;  // its private memory after its start
        bool WornOut = false;    // due for replacement (HelperHealth.h)
        int Slot = -1;           // its slot in the ledger
    };
    friend class TQueue;

    Helper *Acquire();
    void Release(Helper *helper);
    // Starts the helper; false with fault set when it could not.
    bool Start(Helper &helper, TFault &fault, int &signal);
    // The reply to the request of that serial, with its pixels out of that
    // slot; throws as Decode does, the helper stopped when it failed.
    TDecoded ReceiveReply(Helper &helper, quint64 serial, int slot, TFaultStyle style);
    std::chrono::milliseconds TimeLimit() const;
    // Counts a picture the helper answered, and tells whether it is worn out.
    void CountPicture(Helper &helper);
    // Stops it (StopHelper).
    void Stop(Helper &helper, int &signal);

    std::vector<std::string> FEnvironment; // the helpers', fixed when the pool is made
    mutable std::mutex FLock;
    std::condition_variable FFree;
    std::vector<std::unique_ptr<Helper>> FHelpers;
    std::chrono::milliseconds FTimeLimit = DecodeTimeLimit;
    THelperLimits FLimits = HelperLimits;
    // The helpers' ledger (PixelBudget.h), in a sealed memfd each helper gets;
    // none when it could not be made.
    int FLedgerFd = -1;
    TPixelLedger *FLedger = nullptr;
    int FStarted = 0;
    THello FHello;
    std::atomic<quint64> FSerial{0};
    std::mutex FStartersLock;
    std::vector<std::thread> FStarters;
};

} // namespace Sandbox
