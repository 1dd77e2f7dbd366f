// The physical limit of the bench: the run's 50,001 boxes filled with pixman
// into a 1000 x 700 buffer in memory, with no window system at all, timed
// with the run's clock and formula. What the boxes cost at the least on this
// machine; every window system's row is also read as a share of it. Prints
// the rate alone on standard output.
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "workload/ranrot.h"
#include "workload/workload.h"

namespace {

constexpr int width = workload::width;
constexpr int height = workload::height;
constexpr std::uint32_t button_face = 0xfff0f0f0u;

std::uint32_t monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

}  // namespace

// Outside the anonymous namespace so that a profiler can be told to count
// this function alone: it is the timed part.
__attribute__((noinline)) void draw_frames(std::uint32_t* pixels) {
    Ranrot generator;
    ranrot_seed(generator, workload::seed);
    for (int frame = 0; frame < workload::boxes; ++frame) {
        const workload::Box box = workload::next_box([&](std::int32_t bound) { return ranrot_draw(generator, bound); });
        // Clipped to the buffer as a window clips it.
        const int right = box.x + box.width < width ? box.x + box.width : width;
        const int bottom = box.y + box.height < height ? box.y + box.height : height;
        // 0x00BBGGRR to x8r8g8b8.
        const std::uint32_t pixel = (box.colour & 0xffu) << 16 | (box.colour & 0xff00u) | (box.colour >> 16 & 0xffu);
        if (right > box.x && bottom > box.y)
            pixman_fill(pixels, width, 32, box.x, box.y, right - box.x, bottom - box.y, 0xff000000u | pixel);
    }
}

int main() {
    // Every page touched before the clock starts, as a window's buffer is.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    pixman_fill(pixels.data(), width, 32, 0, 0, width, height, button_face);

    const std::uint32_t start = monotonic_ms();
    draw_frames(pixels.data());
    const std::uint32_t end = monotonic_ms();

    const double rate = workload::counted_frames / (static_cast<double>(end - start) / 1000.0);
    std::printf("%.1f\n", static_cast<double>(static_cast<float>(rate)));
    return 0;
}
