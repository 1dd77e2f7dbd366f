// The X requests of every client that connects after the recording starts,
// as the server received them, with the server's time of each: a record
// taken through the RECORD extension by a client of the test's own, so the
// run is seen from outside without the test talking to the server while
// the frames run. Start at ProtocolRecording.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
    std::uint32_t client;       // the client's resource id base
    std::uint8_t opcode;        // core requests only
    std::uint32_t first_word;   // the window or drawable most requests name first
    std::uint32_t server_time;  // the server's millisecond clock when it came
};

class ProtocolRecording {
public:
    explicit ProtocolRecording(const std::string& display_name);
    ~ProtocolRecording();
    ProtocolRecording(const ProtocolRecording&) = delete;
    ProtocolRecording& operator=(const ProtocolRecording&) = delete;

    // Why the recording could not start; empty once it runs.
    const std::string& failure() const { return failure_; }
    // Ends the recording; what it holds stays.
    void stop();
    // What was recorded so far, in the order the server received it.
    std::vector<RecordedRequest> requests() const;

private:
    void take(XRecordInterceptData* data);

    std::string failure_;
    Display* control_ = nullptr;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

// Core request opcodes the tests look for.
namespace request {
constexpr std::uint8_t create_window = 1, destroy_window = 4, map_window = 8, get_input_focus = 43,
                       poly_point = 64, poly_fill_rectangle = 70, get_image = 73;
}
