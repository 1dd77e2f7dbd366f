// Events the layer makes itself, such as a window's close request turned
// into an event, returned by dispatch_event() before the window system's.
#pragma once

// Stores an event; when the queue is full (of close requests), it is dropped.
void queue_event(int event);

// How many events are stored. In the open so that a dispatch that finds
// none, as every frame's does, costs a load and a test.
extern int queued_event_count;

// Takes the oldest stored event, of at least one stored.
bool take_first_queued_event(int& event);

// Takes the oldest stored event; false when there is none.
inline bool take_queued_event(int& event) { return queued_event_count > 0 && take_first_queued_event(event); }
