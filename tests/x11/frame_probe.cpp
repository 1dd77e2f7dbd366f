// The run's frames without the report: opens window 0 as the run does, runs
// the 50,001 frames, takes the closing tick reading, says "drawn" on
// standard output and keeps the window on screen until it is killed, so a
// test can read back what the frames left on the server.
//   frame_probe [PPM]  on Wayland, first writes the window's committed
//                      buffer to PPM, for compositors that offer a test no
//                      screenshot (mutter, kwin)
#include <unistd.h>

#include <cstdio>

#include "benchmark/frames.h"
#include "platform/platform.h"
#include "platform/wayland/backend.h"

namespace {

// The buffer the compositor was last given, as a binary PPM; false when
// this is no Wayland run or the file cannot be written.
bool write_committed_buffer(const char* path) {
    const wayland::Buffer& b = wayland::conn.windows[0].buffer;
    if (!wayland::conn.display || !b.pixels) return false;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", b.width, b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const std::uint32_t p = b.pixels[y * (b.stride / 4) + x];
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    start_platform();
    open_window(0, 0, 0, 1000, 700, "Vindarel", WindowStyle::popup_centred);
    read_ticks();
    run_frames();
    read_ticks();
    if (argc > 1 && !write_committed_buffer(argv[1])) std::fprintf(stderr, "frame_probe: no buffer written\n");
    std::puts("drawn");
    std::fflush(stdout);
    for (;;) pause();
}
