// The heap as the frames find it (glibc).
#pragma once

// Takes out of use, until the process ends, the free chunks that start-up
// left among the heap's live blocks, so that a short-lived allocation made
// during the frames is carved from the top of the heap and returned to it.
// Called once the window is shown, before the first tick. Elsewhere than
// glibc it does nothing.
void fill_heap_holes();
