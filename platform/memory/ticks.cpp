// The clock and its barrier. Every box is in the buffer when pixman_fill
// returns, in this thread, so the barrier has nothing to wait for and
// always completes; the clock is the Linux backends' monotonic one. There
// is no server: it spent nothing, and all the processor time is this
// process's.
#include "backend.h"
#include "platform/shared/clock.h"
#include "platform/shared/processor_time.h"

namespace memory {

bool read_ticks(std::int32_t& ticks, std::int64_t& ns) {
    read_monotonic(ticks, ns);
    return true;
}

void read_processor_times(ProcessorTimes& times) {
    times.client_ns = own_processor_ns();
    times.server_ns = 0;
}

}  // namespace memory
