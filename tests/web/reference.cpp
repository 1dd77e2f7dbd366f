// The reference image of the web tests: the run's 50,001 boxes rendered in
// memory, as the other backends' tests render them (tests/support/boxes.h),
// written to standard output as width x height RGBA bytes, top row first,
// the layout of a canvas's getImageData. With --drawn-by, the number of
// boxes the page draws in frames 0 to FRAME: an empty box is no call.
//   reference WIDTH HEIGHT > image.rgba
//   reference --drawn-by FRAME
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/boxes.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--drawn-by") {
        const std::vector<Box> boxes = run_boxes();
        const long last = std::min(std::atol(argv[2]), static_cast<long>(boxes.size()) - 1);
        long drawn = 0;
        for (long frame = 0; frame <= last; ++frame) drawn += boxes[frame].width > 0 && boxes[frame].height > 0;
        std::printf("%ld\n", drawn);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT | --drawn-by FRAME\n", argv[0]);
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
