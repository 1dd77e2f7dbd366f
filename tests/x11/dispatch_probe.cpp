// The layer's event dispatch on its own: opens window 0 as the run does and
// calls dispatch_event() in a loop, writing each code it returns on a line
// of its own whenever it differs from the one before (so a quiet window
// shows one "0"). Ends by itself after 60 s, for a test that forgets it.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/outcome.h"
#include "platform/window_systems.h"

template <const WindowSystem& ws>
int probe() {
    ws.start_platform();
    ws.open_window(0, 0, 0, 1000, 700, "Vindarel", WindowStyle::popup_centred);
    std::puts("open");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int last = -1;
    while (std::chrono::steady_clock::now() < end) {
        const int code = ws.dispatch_event();
        if (code != last) {
            std::printf("%d\n", code);
            std::fflush(stdout);
            last = code;
        }
    }
    ws.close_window(0);
    const std::string report = failure_report(ws.name.text);
    if (!report.empty()) ws.write_error(report.c_str());
    ws.end_platform(0, "");
    return 0;
}

int main() {
    std::string why;
    return on_window_system(pick_window_system("", why), []<const WindowSystem& ws>() { return probe<ws>(); });
}
