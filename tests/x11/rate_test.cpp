// The rate against the protocol the run sent, recorded by the server
// (RECORD, tests/support/recording.h) from before the program starts until
// its window is destroyed; nothing else talks to the server meanwhile.
//
// - Order: after the last box drawn on the window, the next request of
//   the program is a round trip (a one-pixel GetImage, or GetInputFocus as
//   XSync sends it), before the window is destroyed. A missing end barrier
//   breaks this; the rate check below would not see it, since the server
//   is only a socket's buffer behind the program.
// - Span: the time the printed rate stands for, 50000 / rate seconds, is
//   at least the server's time from the first box to the last (an end
//   reading taken before the last frame gives less, a negative elapsed
//   time a negative rate), and at most the server's time from mapping the
//   window to destroying it (a start reading taken before the window is
//   up gives more; readings swapped wrap round to a rate of 0.0, an
//   infinite time). The server's and the program's clocks both count
//   whole milliseconds: each bound has 2 ms to spare.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>

#include "tests/support/recording.h"
#include "tests/support/waits.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

// The run as recorded: the program's client and window, and where in the
// record each step of the run is.
struct RecordedRun {
    std::uint32_t client = 0, window = 0;
    long map = -1, first_box = -1, last_box = -1, destroy = -1;
};

bool is_box(const RecordedRequest& r) {
    return r.opcode == request::poly_fill_rectangle || r.opcode == request::poly_point;
}

// The client that drew most, on the drawable it drew most on, and the
// steps of its run; destroy is -1 while the window is still there.
RecordedRun find_run(const std::vector<RecordedRequest>& record) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, long> boxes;
    for (const RecordedRequest& r : record)
        if (is_box(r)) ++boxes[{r.client, r.first_word}];
    RecordedRun run;
    long most = 0;
    for (const auto& [drawn_on, count] : boxes)
        if (count > most) {
            most = count;
            run.client = drawn_on.first;
            run.window = drawn_on.second;
        }
    for (long i = 0; i < static_cast<long>(record.size()); ++i) {
        const RecordedRequest& r = record[i];
        if (r.client != run.client || r.first_word != run.window || run.destroy >= 0) continue;
        if (r.opcode == request::map_window && run.map < 0) run.map = i;
        if (is_box(r)) {
            if (run.first_box < 0) run.first_box = i;
            run.last_box = i;
        }
        if (r.opcode == request::destroy_window) run.destroy = i;
    }
    return run;
}

TEST(Rate, BarrierFollowsTheLastBoxAndTheRateFitsTheRecordedSpan) {
    XSession x;
    ASSERT_TRUE(x.ok());
    ProtocolRecording recording(x.name());
    ASSERT_EQ(recording.failure(), "");
    Process run({built_binary("boxbench")}, x.name());
    // The run's window is gone once the record says so: the test asks the
    // server nothing until then.
    RecordedRun seen;
    ASSERT_TRUE(poll_until(
        [&] {
            seen = find_run(recording.requests());
            return seen.destroy >= 0;
        },
        120s))
        << "no window of the run was destroyed; " << run.errors();
    recording.stop();
    const std::vector<RecordedRequest> record = recording.requests();
    seen = find_run(record);
    ASSERT_GE(seen.map, 0) << "the window was never mapped";
    ASSERT_GT(seen.first_box, seen.map);
    ASSERT_GT(seen.destroy, seen.last_box);

    // The next request of the program after its last box.
    long next = seen.last_box + 1;
    while (next < seen.destroy && record[next].client != seen.client) ++next;
    ASSERT_LT(next, seen.destroy) << "no request between the last box and the window's end";
    EXPECT_TRUE(record[next].opcode == request::get_image || record[next].opcode == request::get_input_focus)
        << "after the last box came request " << int(record[next].opcode) << ", not a round trip";

    // The printed rate, from the box's copy.
    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 60s);
    ASSERT_NE(box, None) << run.errors();
    ASSERT_TRUE(x.wait_for_focus(box, 10s));
    x.run({"xdotool", "key", "ctrl+c"});
    const std::string copied = x.run({"xclip", "-o", "-selection", "clipboard"});
    x.run({"xdotool", "key", "Return"});
    EXPECT_TRUE(run.wait(10s));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(copied, m, std::regex("avg-FPS =  (-?[0-9.]+|[-a-z]+) FPS"))) << copied;
    const double rate = std::strtod(m[1].str().c_str(), nullptr);
    const double implied_ms = 50000.0 * 1000.0 / rate;
    const auto ms_between = [&](long from, long to) {
        return static_cast<double>(record[to].server_time - record[from].server_time);
    };
    const double drawing_ms = ms_between(seen.first_box, seen.last_box);
    const double window_ms = ms_between(seen.map, seen.destroy);
    EXPECT_GE(implied_ms + 2, drawing_ms) << "rate " << m[1] << ": the server drew for longer than the time measured";
    EXPECT_LE(implied_ms, window_ms + 2) << "rate " << m[1] << ": more time measured than the window was up";
    std::printf("implied %.1f ms, boxes drawn over %.0f ms, window up for %.0f ms\n", implied_ms, drawing_ms,
                window_ms);
}

}  // namespace
