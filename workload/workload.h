// What is measured, defined once: how many boxes, the generator and its
// seed, the window's size, and the order of the seven draws that make each
// box. The run (benchmark/frames.h), its rate, its record and --version,
// the layer's count of frames and the bench's floors all take it from
// here. The tests' pixel oracle (tests/support/boxes.h, known_boxes.h)
// writes the order out on its own, so that a fault here cannot hide there.
// Raise the version only when what is measured changes: records of
// different versions are not compared.
#pragma once

#include <cstdint>

namespace workload {

constexpr int version = 1;

// One box a frame, frames 1 to 50001.
constexpr std::int32_t boxes = 50001;
// What the rate's formula divides by, one fewer than the boxes drawn, as
// every build of this benchmark always has, so that results compare.
constexpr std::int32_t counted_frames = 50000;

// RANROT-W (workload/ranrot.h), seeded alike on every run and machine.
constexpr const char* generator = "RANROT-W";
constexpr std::int32_t seed = 250;

// The window's client area.
constexpr int width = 1000;
constexpr int height = 700;

// Each draw's upper end, both ends included: a colour channel, a side of
// the box, where it starts.
constexpr std::int32_t most_channel = 255;
constexpr std::int32_t most_side = 400;
constexpr std::int32_t most_y = 700;
constexpr std::int32_t most_x = 1000;

// red + 256 * green + 65536 * blue: red in the low byte, the top byte 0.
constexpr std::uint32_t compose_colour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return static_cast<std::uint32_t>(red) + 256u * static_cast<std::uint32_t>(green) +
           65536u * static_cast<std::uint32_t>(blue);
}

// [x, x + width) x [y, y + height) in `colour` (0x00BBGGRR), unclipped.
struct Box {
    std::int32_t x, y, width, height;
    std::uint32_t colour;
};

// The next box: seven draws of `draw(bound)`, each in [0, bound], in the
// order that fixes which number lands where (blue, green, red, height,
// width, y, x). The run passes the process's generator, a floor its own.
template <typename Draw>
inline Box next_box(Draw&& draw) {
    const std::int32_t blue = draw(most_channel);
    const std::int32_t green = draw(most_channel);
    const std::int32_t red = draw(most_channel);
    const std::int32_t height = draw(most_side);
    const std::int32_t width = draw(most_side);
    const std::int32_t y = draw(most_y);
    const std::int32_t x = draw(most_x);
    return {x, y, width, height, compose_colour(red, green, blue)};
}

}  // namespace workload
