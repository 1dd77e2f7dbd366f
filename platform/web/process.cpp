// The page's services: failures kept for the end, and the end itself. A
// page has no process to end: once the box is dismissed, the page says
// the run is over, and the program's stack is put aside for good.
#include <emscripten.h>

#include <cstdio>

#include "backend.h"
#include "platform/platform.h"

namespace web {

namespace {

// Only the first failure is kept in full; later ones are counted. The text
// lives in static storage so that recording allocates nothing.
long failure_count = 0;
char first_failure[512];
const char* nothing_drawn_why = nullptr;

EM_JS(void, web_write_to_console, (const char* line), { console.error(UTF8ToString(line)); });

// The one line the page shows when the run is over, in place of whatever
// it showed before.
EM_JS(void, web_say_on_page, (const char* line), {
    const status = document.getElementById("status");
    if (status) status.textContent = UTF8ToString(line);
});

// An await that never ends: the run is over and nothing is left to do, and
// leaving the stack suspended ends it without an error in the page.
EM_ASYNC_JS(void, web_rest, (), { await new Promise(() => {}); });

void report_failures() {
    if (failure_count == 0) return;
    char line[640];
    std::snprintf(line, sizeof line, "boxbench: %ld browser failure%s, the first: %s", failure_count,
                  failure_count == 1 ? "" : "s", first_failure);
    write_to_console(line);
}

}  // namespace

void write_to_console(const char* line) { web_write_to_console(line); }

void record_failure(const char* what) {
    if (failure_count++ > 0) return;
    std::snprintf(first_failure, sizeof first_failure, "%s", what);
}

const char* nothing_drawn() { return nothing_drawn_why; }

void set_nothing_drawn(const char* why) {
    if (!nothing_drawn_why) nothing_drawn_why = why;
}

}  // namespace web

using namespace web;

// The page is all the services there are; it is there before the run.
void start_platform() {}

void end_platform() {
    for (int number = 0; number < max_windows; ++number) close_window(number);
    report_failures();
    if (const char* why = nothing_drawn()) {
        char line[600];
        std::snprintf(line, sizeof line, "boxbench: nothing was drawn: %s", why);
        write_to_console(line);
        web_say_on_page(line);
    } else {
        web_say_on_page("The run is over.");
    }
    for (;;) web_rest();
}
