#include "platform/sandbox/PixelBudget.h"

#include <algorithm>
#include <thread>

#include <unistd.h>

namespace Sandbox {

qint64 PixelBudgetFor(qint64 physicalBytes)
{
    return std::max(physicalBytes / 8, qint64(512) << 20);
}

qint64 DefaultPixelBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    return PixelBudgetFor(pages > 0 && page > 0 ? qint64(pages) * page : 0);
}

TPixelLedger::TPixelLedger(qint64 budget)
    : Budget(budget)
{
    for (auto &h : Held)
        h.store(0);
}

qint64 TPixelLedger::Total() const
{
    qint64 total = 0;
    for (const auto &h : Held)
        total += std::max<qint64>(0, h.load());
    return total;
}

bool TPixelLedger::TryHold(int slot, qint64 bytes)
{
    if (slot < 0 || slot >= PixelLedgerSlots || bytes < PixelLedgerMinimum)
        return true;
    // The bytes are put in the slot first, then the whole is read: of two
    // helpers holding at once, each sees the other's, so that they never
    // both go past the budget. Both may then step back; the pause after a
    // refusal, different for each, lets one of them through on a later try.
    Held[slot].store(bytes);
    const qint64 others = Total() - bytes;
    if (FitsBeside(others, bytes, Budget.load()))
        return true;
    Held[slot].store(0);
    return false;
}

void TPixelLedger::Hold(int slot, qint64 bytes, std::chrono::microseconds pause)
{
    HoldFor(slot, bytes, std::chrono::milliseconds::max(), pause);
}

bool TPixelLedger::HoldFor(int slot, qint64 bytes, std::chrono::milliseconds limit, std::chrono::microseconds pause)
{
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 0; !TryHold(slot, bytes); ++attempt) {
        if (limit != std::chrono::milliseconds::max() && std::chrono::steady_clock::now() - start >= limit)
            return false;
        std::this_thread::sleep_for(pause * (1 + (slot + attempt) % 7));
    }
    return true;
}

void TPixelLedger::Release(int slot)
{
    if (slot >= 0 && slot < PixelLedgerSlots)
        Held[slot].store(0);
}

} // namespace Sandbox
