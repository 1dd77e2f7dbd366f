// The layer's own events (see event_queue.h), in a fixed ring: queuing
// allocates nothing.
#include "event_queue.h"

namespace {

constexpr int queue_size = 16;
int queued[queue_size];
int queued_first = 0;

}  // namespace

int queued_event_count = 0;

void queue_event(int event) {
    if (queued_event_count == queue_size) return;
    queued[(queued_first + queued_event_count++) % queue_size] = event;
}

bool take_first_queued_event(int& event) {
    event = queued[queued_first];
    queued_first = (queued_first + 1) % queue_size;
    --queued_event_count;
    return true;
}
