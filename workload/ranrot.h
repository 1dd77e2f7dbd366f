// RANROT type W: the run's random generator. Two rings of 17 words, stepped
// with rotations and additions; every run seeded alike draws alike.
#pragma once

#include <cstdint>

struct Ranrot {
    std::uint32_t a[17];
    std::uint32_t b[17];
    int p1;
    int p2;
};

void ranrot_seed(Ranrot& g, std::uint32_t seed);
std::uint32_t ranrot_step(Ranrot& g);

// One step scaled into [0, bound] by the upper half of a 64-bit product.
inline std::int32_t ranrot_draw(Ranrot& g, std::int32_t bound) {
    const std::uint64_t y = ranrot_step(g);
    return static_cast<std::int32_t>((y * (static_cast<std::uint64_t>(static_cast<std::uint32_t>(bound)) + 1u)) >> 32);
}

// The process's one generator, the run's. In the open so that a draw
// costs the frame what a generator of its own would: the step is called,
// the scaling is inlined.
extern Ranrot process_generator;

// Resets it; the draws that follow form one fixed sequence.
void seed_random(std::int32_t seed);

// A draw in [0, bound], both ends included.
inline std::int32_t draw_random(std::int32_t bound) { return ranrot_draw(process_generator, bound); }
