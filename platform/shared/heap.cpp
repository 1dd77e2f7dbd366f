// libwayland allocates (calloc) and frees a message for every request a
// frame sends. glibc serves such a request from the smallest free chunk
// that fits before it carves one from the top of the heap, and its calloc
// bypasses the per-thread cache. Start-up reads the registry's and the
// seat's events in bursts, and what their handlers create stays among the
// burst's freed messages: with such a free chunk left, every request
// splits it and every free merges it back, some 400 instructions a frame
// that a client with a compact heap does not pay. Taking those chunks out
// of use once, before the frames, gives every Wayland client of ours the
// same heap at its first frame, whatever its start-up did.
#include "heap.h"

#include <cstdlib>  // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

// 32-byte chunks, the smallest there are, so that every hole is used up
// whatever its size; at most 256 KiB a call, far more than start-up or a
// run's window leaves free.
constexpr int most_blocks = 8192;
constexpr std::size_t block_bytes = 24;
// Each block holds the one taken before it: all stay reachable, and each
// is written, so that no block can be optimised away.
void* volatile last_taken = nullptr;

// Free bytes a request of a message's size could be served from, other
// than the top: what mallinfo2() counts as free, less the top chunk
// (keepcost) and the fast bins (searched only for their own sizes).
std::size_t free_below_top() {
    const struct mallinfo2 heap = mallinfo2();
    return heap.fordblks - heap.fsmblks - heap.keepcost;
}

}  // namespace

void fill_heap_holes() {
    for (int count = 0; count < most_blocks && free_below_top() > 0; ++count) {
        void** block = static_cast<void**>(std::malloc(block_bytes));
        if (!block) return;
        *block = last_taken;
        last_taken = block;
    }
}

#else

void fill_heap_holes() {}

#endif
