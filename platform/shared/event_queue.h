// Events the layer makes itself, such as a window's close request turned
// into an event, returned by dispatch_event() before the window system's.
#pragma once

// Stores an event; when the queue is full (of close requests), it is dropped.
void queue_event(int event);

// Takes the oldest stored event; false when there is none.
bool take_queued_event(int& event);
