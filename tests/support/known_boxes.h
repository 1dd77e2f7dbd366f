// Boxes of the run written down as numbers: the pixel tests' own oracle.
// boxes.h renders the expected picture with the program's generator and
// colour code, so a fault in either would be in the picture too and pass;
// these numbers owe nothing to that code. Boxes cover [x, x + width) x
// [y, y + height), later ones over earlier ones; the last frame's is on top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boxes.h"

struct KnownBox {
    int frame;
    int x, y, width, height;
    int red, green, blue;
    // 0x00BBGGRR, spelled out here rather than through compose_colour.
    std::uint32_t colour() const {
        return static_cast<std::uint32_t>(blue) << 16 | static_cast<std::uint32_t>(green) << 8 |
               static_cast<std::uint32_t>(red);
    }
};

inline constexpr KnownBox known_boxes[] = {
    {0, 276, 558, 315, 79, 59, 53, 254},
    {1, 928, 341, 245, 106, 89, 187, 211},
    {2, 925, 689, 154, 262, 131, 28, 144},
    {50000, 454, 531, 203, 84, 191, 214, 52},
};
inline constexpr KnownBox last_known_box = known_boxes[3];

// Where the boxes the expected picture is made of differ from the ones
// written down; empty when they agree.
inline std::string differences_from_known(const std::vector<Box>& boxes) {
    std::string differences;
    for (const KnownBox& k : known_boxes) {
        const Box& b = boxes.at(static_cast<std::size_t>(k.frame));
        if (b.x != k.x || b.y != k.y || b.width != k.width || b.height != k.height || b.red != k.red ||
            b.green != k.green || b.blue != k.blue)
            differences += "frame " + std::to_string(k.frame) + " ";
    }
    return differences;
}

// What the last frame leaves on top, checked through `in_colour(x, y,
// width, height, colour)`, the number of pixels of that rectangle of the
// window showing `colour`: every pixel of the last box in its colour, and
// none of the ring just around it (the box ends where it should). Empty
// when so; else what is wrong.
template <typename InColour>
std::string last_box_on_top(InColour in_colour) {
    const KnownBox& k = last_known_box;
    std::string wrong;
    const long inside = in_colour(k.x, k.y, k.width, k.height, k.colour());
    if (inside != static_cast<long>(k.width) * k.height)
        wrong += std::to_string(inside) + " of the last box's " + std::to_string(k.width * k.height) +
                 " pixels in its colour; ";
    const struct {
        const char* side;
        int x, y, width, height;
    } ring[] = {{"left", k.x - 1, k.y - 1, 1, k.height + 2},
                {"right", k.x + k.width, k.y - 1, 1, k.height + 2},
                {"top", k.x, k.y - 1, k.width, 1},
                {"bottom", k.x, k.y + k.height, k.width, 1}};
    for (const auto& r : ring) {
        const long outside = in_colour(r.x, r.y, r.width, r.height, k.colour());
        if (outside != 0) wrong += std::to_string(outside) + " pixels of its colour just " + r.side + " of it; ";
    }
    return wrong;
}
