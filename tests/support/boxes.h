// The run's 50,001 boxes, drawn from the generator in the run's own order
// (blue, green, red, height, width, y, x), and an in-memory rendering of them, to check what a backend put on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "workload/ranrot.h"
#include "workload/workload.h"

struct Box {
    int x, y, width, height;
    int red, green, blue;
};

inline std::vector<Box> run_boxes() {
    std::vector<Box> boxes;
    boxes.reserve(50001);
    seed_random(250);
    for (int frame = 0; frame <= 50000; ++frame) {
        Box b{};
        b.blue = draw_random(255);
        b.green = draw_random(255);
        b.red = draw_random(255);
        b.height = draw_random(400);
        b.width = draw_random(400);
        b.y = draw_random(700);
        b.x = draw_random(1000);
        boxes.push_back(b);
    }
    return boxes;
}

// Each pixel of a width x height client area as 0x00BBGGRR: the colour of
// the last box covering [x, x + w) x [y, y + h), else button face.
inline std::vector<std::uint32_t> render_boxes(const std::vector<Box>& boxes, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xf0f0f0u);
    for (const Box& b : boxes) {
        const std::uint32_t colour = workload::compose_colour(b.red, b.green, b.blue);
        const int right = b.x + b.width < width ? b.x + b.width : width;
        const int bottom = b.y + b.height < height ? b.y + b.height : height;
        for (int y = b.y; y < bottom; ++y)
            for (int x = b.x; x < right; ++x) pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
    return pixels;
}
