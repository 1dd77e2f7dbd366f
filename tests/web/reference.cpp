// The reference image of the web tests: the run's 50,001 boxes rendered in
// memory, as the other backends' tests render them (tests/support/boxes.h),
// written to standard output as width x height RGBA bytes, top row first,
// the layout of a canvas's getImageData.
//   reference WIDTH HEIGHT > image.rgba
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/boxes.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "%s: no image of %d x %d\n", argv[0], width, height);
        return 2;
    }
    const std::vector<std::uint32_t> pixels = render_boxes(run_boxes(), width, height);
    std::vector<unsigned char> rgba;
    rgba.reserve(pixels.size() * 4);
    for (const std::uint32_t p : pixels) {
        rgba.push_back(static_cast<unsigned char>(p & 0xff));
        rgba.push_back(static_cast<unsigned char>((p >> 8) & 0xff));
        rgba.push_back(static_cast<unsigned char>((p >> 16) & 0xff));
        rgba.push_back(0xff);
    }
    return std::fwrite(rgba.data(), 1, rgba.size(), stdout) == rgba.size() ? 0 : 1;
}
