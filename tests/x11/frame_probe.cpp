// The run's frames without the report: opens window 0 as the run does, runs
// the 50,001 frames, takes the closing tick reading, says "drawn" on
// standard output and keeps the window on screen until it is killed, so a
// test can read back what the frames left on the server.
//   frame_probe [--box] [--frames N] [PPM]
//     PPM         on Wayland, first writes the window's committed buffer to
//                 PPM, for compositors that offer a test no screenshot
//                 (mutter, kwin)
//     --box       once the window has been read, SIGUSR1 lets the probe go
//                 on as the run does: the window closed, the result box
//                 with the rate of these frames, the same exit. Where the
//                 frames take a minute (mutter), one run then serves the
//                 pixels and the box.
//     --frames N  only the run's first N frames, through the same calls:
//                 where a compositor takes milliseconds a commit (mutter),
//                 a test of the window and the box need not wait for all.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "benchmark/frames.h"
#include "benchmark/result.h"
#include "benchmark/run.h"
#include "platform/wayland/backend.h"
#include "platform/window_systems.h"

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

// The go-ahead for the box, or false when none came within ten minutes.
bool go_ahead(const sigset_t& go) {
    const timespec limit = {600, 0};
    return sigtimedwait(&go, nullptr, &limit) == SIGUSR1;
}

}  // namespace

// The run's first half and, with --box, its second, on the table of the
// window system the program would choose.
template <const WindowSystem& ws>
int probe(bool box, std::int32_t frames, const char* ppm, const sigset_t& go) {
    ws.start_platform();
    ws.open_window(0, 0, 0, 1000, 700, "Vindarel", WindowStyle::popup_centred);
    std::int64_t start_ns = 0, end_ns = 0;
    const std::int32_t start = tick_reading<ws>(start_ns);
    run_frames<ws>(frames);
    const std::int32_t end = tick_reading<ws>(end_ns);
    if (ppm && !write_committed_buffer(ppm)) std::fprintf(stderr, "frame_probe: no buffer written\n");
    std::puts("drawn");
    std::fflush(stdout);
    if (!box) {
        for (;;) pause();
    }
    if (!go_ahead(go)) {
        std::fprintf(stderr, "frame_probe: no go-ahead for the box in 600 s\n");
        return 1;
    }
    ws.close_window(0);
    show_result<ws>(result_text(frame_rate(start, end)));
    end_run<ws>(0);
}

int main(int argc, char** argv) {
    int at = 1;
    const bool box = at < argc && std::strcmp(argv[at], "--box") == 0;
    if (box) ++at;
    std::int32_t frames = workload::boxes;
    if (at + 1 < argc && std::strcmp(argv[at], "--frames") == 0) {
        frames = std::atoi(argv[at + 1]);
        at += 2;
    }
    const char* ppm = at < argc ? argv[at] : nullptr;
    // Blocked from the start, so a go-ahead sent early waits for us.
    sigset_t go;
    sigemptyset(&go);
    sigaddset(&go, SIGUSR1);
    sigprocmask(SIG_BLOCK, &go, nullptr);

    std::string why;
    return on_window_system(pick_window_system("", why),
                            [&]<const WindowSystem& ws>() { return probe<ws>(box, frames, ppm, go); });
}
