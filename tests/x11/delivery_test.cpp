// Every frame goes to the X server by itself: the program's writes to its
// connection, seen by the kernel (strace), each carry at most one box.
// What the server receives cannot show this (it reads a stream, and the
// closing barrier sends whatever is left before the pixels are read), so
// frames gathered in Xlib's buffer and sent every few dozen would pass
// every other test.
// gtest goes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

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
            ++b.total;
            const std::size_t w = s.write_of(at);
            if (++per_write[w] > b.most_in_one_write) {
                b.most_in_one_write = per_write[w];
                b.that_write = w;
            }
        }
        at += length;
    }
    return b;
}

TEST(Delivery, EveryFrameReachesTheServerInAWriteOfItsOwn) {
    XSession x;
    ASSERT_TRUE(x.ok());
    const std::string trace = temp_file("writes");
    Process run(traced_writes({built_binary("boxbench")}, trace), x.name());
    const Window window = x.wait_for_window("Vindarel", 60s);
    ASSERT_NE(window, None) << run.errors();
    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 180s);
    ASSERT_NE(box, None) << run.errors();
    ASSERT_TRUE(x.wait_for_focus(box, 10s)) << "the box takes the keyboard focus";
    x.run({"xdotool", "key", "Return"});
    ASSERT_TRUE(run.wait(30s)) << "Enter did not dismiss the box";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();

    std::string failure;
    const std::map<int, WrittenStream> streams = written_streams(read_file(trace), failure);
    std::remove(trace.c_str());
    ASSERT_EQ(failure, "");
    const WrittenStream* connection = nullptr;
    for (const auto& [fd, s] : streams)
        if (is_x_connection(s)) connection = &s;
    ASSERT_NE(connection, nullptr) << "no X connection among the " << streams.size() << " descriptors written";
    const Boxes b = boxes_per_write(*connection, window);
    ASSERT_EQ(b.failure, "");

    // Every box with an area is drawn; those 0 wide or high send nothing.
    long drawn = 0;
    for (const Box& r : run_boxes()) drawn += r.width > 0 && r.height > 0;
    EXPECT_EQ(b.total, drawn) << "boxes sent on the window";
    EXPECT_EQ(b.most_in_one_write, 1) << "write " << b.that_write << " of " << connection->write_starts.size()
                                      << " carried " << b.most_in_one_write << " boxes";
}

}  // namespace
