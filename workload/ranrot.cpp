// The RANROT generator (see ranrot.h), and the process's one generator
// behind seed_random() and draw_random().
#include "ranrot.h"

namespace {

constexpr std::uint32_t rotl(std::uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }

// Each ring word comes from s <- 1 - s * 1403630843 (mod 2^32).
std::uint32_t next_seed(std::uint32_t s) { return 1u - s * 1403630843u; }

}  // namespace

Ranrot process_generator;

void ranrot_seed(Ranrot& g, std::uint32_t seed) {
    std::uint32_t s = seed;
    for (int i = 0; i < 17; ++i) {
        s = next_seed(s);
        g.b[i] = s;
        s = next_seed(s);
        g.a[i] = s;
    }
    g.p1 = 0;
    g.p2 = 10;
    for (int i = 0; i < 31; ++i) ranrot_step(g);
}

std::uint32_t ranrot_step(Ranrot& g) {
    const std::uint32_t y = rotl(g.b[g.p1], 19) + g.b[g.p2];
    const std::uint32_t z = rotl(g.a[g.p1], 27) + g.a[g.p2];
    g.a[g.p1] = y;
    g.b[g.p1] = z;
    if (--g.p1 < 0) g.p1 = 16;
    if (--g.p2 < 0) g.p2 = 16;
    return y;
}

void seed_random(std::int32_t seed) { ranrot_seed(process_generator, static_cast<std::uint32_t>(seed)); }
