/*
 * Keeps the process's gate in one atomic pointer, read once per call; without a gate, or for zero
 * bytes or fewer, nothing is called.
 */
#include "platform/graphics/WholePictureGate.h"

#include <atomic>

namespace {
std::atomic<TWholePictureGate> Gate{nullptr};
}

void SetWholePictureGate(TWholePictureGate gate)
{
    Gate.store(gate);
}

namespace GraphicsDetail {

void BeforeWholePicture(qint64 bytes)
{
    if (const TWholePictureGate gate = Gate.load(); gate && bytes > 0)
        gate(bytes);
}

} // namespace GraphicsDetail
