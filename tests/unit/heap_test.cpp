// fill_heap_holes() against glibc's own allocator, in this process: a
// heap with holes among live blocks, as a Wayland client's start-up
// leaves it, and where a frame's message is allocated before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/shared/heap.h"

namespace {

// What libwayland allocates for every request a frame sends.
constexpr std::size_t message_bytes = 208;

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(FillHeapHoles, AFramesMessageIsCarvedFromTheTopNotFromAHole) {
    // Holes big enough for several messages, each kept apart from the next
    // by a live block, as the handlers' objects keep a burst's messages.
    std::vector<void*> holes, live;
    holes.reserve(32);
    live.reserve(32);
    for (int i = 0; i < 32; ++i) {
        holes.push_back(std::malloc(1500));
        live.push_back(std::malloc(40));
    }
    std::uintptr_t highest = 0;
    for (void* p : live) highest = std::max(highest, address(p));
    for (void* p : holes) std::free(p);

    // Without the fill a message lands in a hole: the fixture shows the fault.
    void* before = std::calloc(1, message_bytes);
    EXPECT_LT(address(before), highest) << "the fixture left no hole for a message to land in";
    std::free(before);

    fill_heap_holes();
    for (int frame = 0; frame < 100; ++frame) {
        void* message = std::calloc(1, message_bytes);
        ASSERT_GT(address(message), highest) << "frame " << frame << "'s message was served from a hole";
        std::free(message);
    }
    for (void* p : live) std::free(p);
}

}  // namespace
