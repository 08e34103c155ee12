// The memory the decoder helpers may hold for pictures at once.
//
// A helper decoding a picture its decoder reads whole (an interlaced PNG, a
// GIF, a TIFF, a BMP, the MagickCore formats, a JPEG at full size) holds it
// at 4 bytes a pixel or more, and a pool has a helper for each core: fifteen
// 100-megapixel pictures at once would be 6 GB. So before such a decode a
// helper holds the bytes it needs in a ledger it shares with the program and
// the other helpers, and waits while the pictures already held leave no room:
// fewer large decodes run at once, and none fails for it. A picture larger
// than the whole budget waits until it is alone. The program lets go of what
// a helper held when it stops that helper, however the helper ended.
//
// The ledger is a small shared memory block (a memfd the pool makes and hands
// to each helper): one slot a helper, each written by its helper alone (and
// by the program once the helper is stopped), read by all.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>

namespace Sandbox {

inline constexpr int PixelLedgerSlots = 256;

// Pictures smaller than this are not held: fifteen of them at once stay
// within 240 MiB, and a folder of small pictures never waits for the ledger.
inline constexpr qint64 PixelLedgerMinimum = qint64(16) << 20;

// The longest a helper waits in the ledger before it goes ahead all the
// same: 40 % of a picture's time limit (10 s, DecoderPool.h), which leaves
// the decode the rest.
inline constexpr std::chrono::milliseconds LedgerWaitLimit{4'000};

// An eighth of the machine's memory, and at least 512 MiB: 3 GiB on a
// machine of 24 GiB, where fifteen helpers each decoding a 12-megapixel
// photograph hold 720 MB.
qint64 DefaultPixelBudget();
qint64 PixelBudgetFor(qint64 physicalBytes);

struct TPixelLedger
{
    std::atomic<qint64> Budget{0};
    std::atomic<qint64> Held[PixelLedgerSlots];

    TPixelLedger(qint64 budget = 0);

    // What all slots hold.
    qint64 Total() const;
    // Holds bytes in slot if they fit beside what the others hold (or the
    // others hold nothing); false, holding nothing, if not. Fewer than
    // PixelLedgerMinimum bytes are never held, and always fit.
    bool TryHold(int slot, qint64 bytes);
    // TryHold until it succeeds, waiting a little between tries.
    void Hold(int slot, qint64 bytes, std::chrono::microseconds pause = std::chrono::microseconds(500));
    // The same for at most `limit`; false when it gave up (holding nothing).
    bool HoldFor(int slot, qint64 bytes, std::chrono::milliseconds limit,
                 std::chrono::microseconds pause = std::chrono::microseconds(500));
    void Release(int slot);
};

static_assert(std::atomic<qint64>::is_always_lock_free, "the ledger is shared between processes");

// Whether a picture of `bytes` may start beside `othersHold` within budget.
inline bool FitsBeside(qint64 othersHold, qint64 bytes, qint64 budget)
{
    return othersHold <= 0 || othersHold + bytes <= budget;
}

} // namespace Sandbox
