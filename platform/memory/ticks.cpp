// The clock and its barrier. Every box is in the buffer when pixman_fill
// returns, in this thread, so the barrier has nothing to wait for and
// always completes; the clock is the Linux backends' monotonic one.
#include "backend.h"
#include "platform/shared/clock.h"

namespace memory {

bool read_ticks(std::int32_t& ticks) {
    ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(monotonic_ms()));
    return true;
}

}  // namespace memory
