// The page's services: its console, where a page's standard error goes,
// and the end. A page has no process to end: once the box is dismissed,
// the page says the run is over, and the program's stack is put aside for
// good.
#include <emscripten.h>

#include <string>

#include "backend.h"

namespace web {

namespace {

EM_JS(void, web_write_to_console, (const char* line), { console.error(UTF8ToString(line)); });

// The one line the page shows when the run is over, in place of whatever
// it showed before.
EM_JS(void, web_say_on_page, (const char* line), {
    const status = document.getElementById("status");
    if (status) status.textContent = UTF8ToString(line);
});

// The page may do more once the run is over (boxbench.html offers the
// record); it says so with a function on the module.
EM_JS(void, web_tell_page_run_over, (), {
    if (Module.onRunOver) Module.onRunOver();
});

// An await that never ends: the run is over and nothing is left to do, and
// leaving the stack suspended ends it without an error in the page.
EM_ASYNC_JS(void, web_rest, (), { await new Promise(() => {}); });

}  // namespace

void write_error(const char* line) { web_write_to_console(line); }

// The page is all the services there are; it is there before the run.
void start_platform() { watch_visibility(); }

// The run has closed the windows and reported the failures. The page
// keeps the mark where a result was not a measurement; it has no exit
// status to give.
void end_platform(int, const char* mark) {
    web_say_on_page(*mark ? mark : "The run is over.");
    web_tell_page_run_over();
    for (;;) web_rest();
}

}  // namespace web
