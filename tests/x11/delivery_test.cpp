// Every frame goes to the X server by itself and costs the client no more
// than the protocol asks: the program's calls on its connection, seen by
// the kernel (strace). Each write carries at most one box; over the frames
// there is one writev and at most one poll a frame, no read that finds
// nothing (recvmsg failing with EAGAIN), and at most a twentieth of a
// request a frame beyond the colour and the box. What the server receives
// cannot show this (it reads a stream, and the closing barrier sends
// whatever is left before the pixels are read), so frames gathered in a
// buffer and sent every few dozen, or a client that reads the socket
// every frame to look for events, would pass every other test.
// gtest goes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "tests/support/boxes.h"
#include "tests/support/files.h"
#include "tests/support/recording.h"
#include "tests/support/socket_writes.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

std::uint32_t word(const std::string& bytes, std::size_t at) {
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(bytes[at + i]);
    return w;
}

// The client's side of an X connection: the setup block, then requests.
bool is_x_connection(const WrittenStream& s) {
    return s.bytes.size() >= 12 && s.bytes[0] == 'l' && s.bytes[2] == 11 && s.bytes[3] == 0;
}

struct Boxes {
    long total = 0;
    long most_in_one_write = 0;
    std::size_t that_write = 0;
    // The requests from the first box to the last, both counted, and the
    // writes that carried those two boxes.
    long requests_over_frames = 0;
    std::size_t first_write = 0, last_write = 0;
    std::string failure;
};

// The requests that draw a box on `window` (a fill, or a point for a 1 x 1
// box), counted write by write.
Boxes boxes_per_write(const WrittenStream& s, Window window) {
    Boxes b;
    const auto units = [&](std::size_t at) {
        return static_cast<unsigned char>(s.bytes[at]) | static_cast<unsigned char>(s.bytes[at + 1]) << 8;
    };
    const auto padded = [](std::size_t n) { return (n + 3) / 4 * 4; };
    std::size_t at = 12 + padded(units(6)) + padded(units(8));
    std::vector<long> per_write(s.write_starts.size(), 0);
    long requests = 0, at_last_box = 0;
    while (at + 4 <= s.bytes.size()) {
        const auto opcode = static_cast<std::uint8_t>(s.bytes[at]);
        std::size_t length = units(at + 2) * 4u;
        std::size_t first = at + 4;
        if (length == 0 && at + 8 <= s.bytes.size()) {  // BIG-REQUESTS: the length follows
            length = word(s.bytes, at + 4) * 4u;
            first = at + 8;
        }
        if (length < 4 || at + length > s.bytes.size()) {
            b.failure = "a request of " + std::to_string(length) + " bytes at byte " + std::to_string(at) +
                        " does not fit the " + std::to_string(s.bytes.size()) + " written";
            return b;
        }
        if ((opcode == request::poly_fill_rectangle || opcode == request::poly_point) &&
            first + 4 <= s.bytes.size() && word(s.bytes, first) == window) {
            const std::size_t w = s.write_of(at);
            if (b.total++ == 0) {
                b.first_write = w;
                requests = 0;
            }
            b.last_write = w;
            at_last_box = requests + 1;
            if (++per_write[w] > b.most_in_one_write) {
                b.most_in_one_write = per_write[w];
                b.that_write = w;
            }
        }
        ++requests;
        at += length;
    }
    b.requests_over_frames = at_last_box;
    return b;
}

// The calls strace recorded from line `from` to line `to`, both counted.
struct Calls {
    long writev = 0, poll = 0, empty_reads = 0;
};

Calls calls_between(const std::string& trace, std::size_t from, std::size_t to, int fd) {
    Calls c;
    std::istringstream lines(trace);
    std::size_t number = 0;
    const std::string on_fd = "(" + std::to_string(fd) + ",";
    for (std::string text; std::getline(lines, text) && number <= to; ++number) {
        if (number < from) continue;
        const std::size_t name = text.find_first_not_of(' ', text.find(' '));
        if (name == std::string::npos) continue;
        const auto is = [&](const std::string& call) { return text.compare(name, call.size() + 1, call + "(") == 0; };
        if (is("writev") && text.compare(name + 6, on_fd.size(), on_fd) == 0) ++c.writev;
        if (is("poll")) ++c.poll;
        if (is("recvmsg") && text.find(" = -1 EAGAIN") != std::string::npos) ++c.empty_reads;
    }
    return c;
}

TEST(Delivery, EveryFrameReachesTheServerInAWriteOfItsOwn) {
    XSession x;
    ASSERT_TRUE(x.ok());
    const std::string trace = temp_file("writes");
    Process run(traced_writes({built_binary("boxbench")}, trace, "poll,recvmsg,recvfrom,read"), x.name());
    const Window window = x.wait_for_window("Vindarel", 60s);
    ASSERT_NE(window, None) << run.errors();
    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 180s);
    ASSERT_NE(box, None) << run.errors();
    ASSERT_TRUE(x.wait_for_focus(box, 10s)) << "the box takes the keyboard focus";
    x.run({"xdotool", "key", "Return"});
    ASSERT_TRUE(run.wait(30s)) << "Enter did not dismiss the box";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();

    std::string failure;
    const std::string record = read_file(trace);
    std::remove(trace.c_str());
    const std::map<int, WrittenStream> streams = written_streams(record, failure);
    ASSERT_EQ(failure, "");
    const WrittenStream* connection = nullptr;
    int connection_fd = -1;
    for (const auto& [fd, s] : streams)
        if (is_x_connection(s)) {
            connection = &s;
            connection_fd = fd;
        }
    ASSERT_NE(connection, nullptr) << "no X connection among the " << streams.size() << " descriptors written";
    const Boxes b = boxes_per_write(*connection, window);
    ASSERT_EQ(b.failure, "");

    // Every box with an area is drawn; those 0 wide or high send nothing.
    long drawn = 0, first = -1, last = -1;
    const std::vector<Box> boxes = run_boxes();
    for (long i = 0; i < static_cast<long>(boxes.size()); ++i)
        if (boxes[i].width > 0 && boxes[i].height > 0) {
            ++drawn;
            if (first < 0) first = i;
            last = i;
        }
    EXPECT_EQ(b.total, drawn) << "boxes sent on the window";
    EXPECT_EQ(b.most_in_one_write, 1) << "write " << b.that_write << " of " << connection->write_starts.size()
                                      << " carried " << b.most_in_one_write << " boxes";

    // From the frame of the first box to the frame of the last.
    ASSERT_EQ(b.total, drawn);
    const double frames = static_cast<double>(last - first + 1);
    const Calls c = calls_between(record, connection->write_lines[b.first_write],
                                  connection->write_lines[b.last_write], connection_fd);
    EXPECT_LE(c.writev, frames) << "writes over " << frames << " frames";
    EXPECT_GE(c.writev, drawn) << "writes over " << frames << " frames";
    EXPECT_LE(c.poll, frames) << "polls over " << frames << " frames";
    EXPECT_EQ(c.empty_reads, 0) << "reads that found nothing over " << frames << " frames";
    std::printf("over %.0f frames: %ld writev, %ld poll, %ld empty reads, %ld requests\n", frames, c.writev, c.poll,
                c.empty_reads, b.requests_over_frames);
    EXPECT_LE(b.requests_over_frames / frames, 2.05) << b.requests_over_frames << " requests over " << frames
                                                      << " frames";
}

}  // namespace
