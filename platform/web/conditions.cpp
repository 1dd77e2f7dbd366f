// What the record says about the system the web build runs on: what the
// page can ask its browser. A page cannot know the processor's model or
// the kernel; those stay null.
#include <emscripten.h>

#include <string>

#include <nlohmann/json.hpp>

#include "backend.h"

namespace web {

namespace {

// Whether the page stayed visible through the runs: false once it was
// hidden at any time since the platform started, as well as when it is
// hidden now. A visibilitychange in the middle of the frames (one task)
// is delivered after them, so it is still counted before the record is
// read.
EM_JS(void, web_watch_visibility, (), {
    Module.everHidden = document.hidden;
    document.addEventListener("visibilitychange", () => {
        if (document.hidden) Module.everHidden = true;
    });
});

EM_JS(int, web_stayed_visible, (), { return Module.everHidden || document.hidden ? 0 : 1; });

EM_JS(double, web_page_pixel_ratio, (), { return window.devicePixelRatio || 0; });

EM_JS(int, web_cpu_count, (), { return navigator.hardwareConcurrency || 0; });

// One text the browser tells the page (0 the user agent, 1 the operating
// system, 2 the browser's name, 3 its version), written into `buffer` of
// `size` bytes as UTF-8; returns the bytes it needs with the final zero, 0
// where the browser does not say. The name is the brand a Chromium gives
// of itself (Client Hints: "Google Chrome", "Chromium") where it gives one,
// else the product its user agent names last; the version is that
// product's in the user agent.
EM_JS(int, web_browser_text, (int which, char* buffer, int size), {
    const agent = navigator.userAgent || "";
    const products = [["Firefox", "Firefox"], ["Edg", "Microsoft Edge"], ["OPR", "Opera"],
                      ["HeadlessChrome", "Chromium"], ["Chrome", "Chromium"], ["Version", "Safari"]];
    let name = null, version = null;
    for (let i = 0; i < products.length && !name; ++i) {
        const found = new RegExp("(^|[^A-Za-z])" + products[i][0] + "/([0-9][0-9.]*)").exec(agent);
        if (found) {
            name = products[i][1];
            version = found[2];
        }
    }
    const brands = (navigator.userAgentData && navigator.userAgentData.brands) || [];
    const brand = brands.map((b) => b.brand).find((b) => !/Not.?A.?Brand/i.test(b) && b != "Chromium") ||
                  brands.map((b) => b.brand).find((b) => b == "Chromium");
    if (brand && (name == "Chromium" || !name)) name = brand;
    const text = which == 0   ? agent
                 : which == 1 ? (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform
                 : which == 2 ? name
                              : version;
    if (!text) return 0;
    stringToUTF8(text, buffer, size);
    return lengthBytesUTF8(text) + 1;
});

Conditions browser_text(int which) {
    std::string text(256, '\0');
    int needed = web_browser_text(which, text.data(), static_cast<int>(text.size()));
    if (needed > static_cast<int>(text.size())) {
        text.resize(static_cast<std::size_t>(needed));
        needed = web_browser_text(which, text.data(), needed);
    }
    if (needed <= 0) return nullptr;
    text.resize(static_cast<std::size_t>(needed - 1));
    return text;
}

}  // namespace

void watch_visibility() { web_watch_visibility(); }

void read_conditions(Conditions& window_system, Conditions& machine) {
    window_system["user_agent"] = browser_text(0);
    const double ratio = web_page_pixel_ratio();
    window_system["device_pixel_ratio"] = ratio > 0 ? Conditions(ratio) : Conditions(nullptr);
    window_system["visible"] = web_stayed_visible() != 0;
    window_system["browser_name"] = browser_text(2);
    window_system["browser_version"] = browser_text(3);

    machine["cpu_model"] = nullptr;
    const int cpus = web_cpu_count();
    machine["cpu_count"] = cpus > 0 ? Conditions(cpus) : Conditions(nullptr);
    machine["os"] = browser_text(1);
    machine["kernel"] = nullptr;
}

}  // namespace web
