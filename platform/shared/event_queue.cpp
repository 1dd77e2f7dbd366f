// The layer's own events (see event_queue.h), in a fixed ring: queuing
// allocates nothing.
#include "event_queue.h"

namespace {

constexpr int queue_size = 16;
int queued[queue_size];
int queued_first = 0;
int queued_count = 0;

}  // namespace

void queue_event(int event) {
    if (queued_count == queue_size) return;
    queued[(queued_first + queued_count++) % queue_size] = event;
}

bool take_queued_event(int& event) {
    if (queued_count == 0) return false;
    event = queued[queued_first];
    queued_first = (queued_first + 1) % queue_size;
    --queued_count;
    return true;
}
