// The requests a Wayland client sent, message by message, read from what
// it wrote to its connection (socket_writes.h): each with the write that
// carried it and, for the objects a test follows, the object's interface,
// learnt from the requests that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "socket_writes.h"

struct WaylandRequest {
    std::uint32_t object;
    // wl_display, wl_registry, a global the client bound (wl_compositor,
    // wp_presentation, ...) or wl_surface; empty for any other object.
    std::string interface;
    std::uint16_t opcode;
    std::uint32_t first_argument;  // 0 for a request without one
    std::size_t write;             // the call that carried it, from 0
};

// Opcodes the tests look for.
namespace wl_request {
constexpr std::uint16_t display_sync = 0, display_get_registry = 1, registry_bind = 0, compositor_create_surface = 0,
                        surface_attach = 1, surface_frame = 3, surface_commit = 6, presentation_feedback = 1;
}

// The requests of the one stream among `streams` that is a Wayland
// connection (it opens with a request of wl_display, object 1); empty,
// with `failure` saying why, when there is none or it cannot be read.
std::vector<WaylandRequest> wayland_requests(const std::map<int, WrittenStream>& streams, std::string& failure);

// The same, from strace's record at `trace_path`, which then goes.
std::vector<WaylandRequest> traced_wayland_requests(const std::string& trace_path, std::string& failure);

// The surface committed most often: a run's window, whose 50,001 frames
// each end in a commit. 0 when no surface was committed.
std::uint32_t most_committed_surface(const std::vector<WaylandRequest>& requests);

// The frames: the window's last 50,001 commits (its first ones, while it
// is being set up, may share a write). How many there were, and the most
// of them that one write carried, with that write.
struct Frames {
    long commits = 0;
    long most_in_one_write = 0;
    std::size_t that_write = 0;
};
Frames frames_per_write(const std::vector<WaylandRequest>& requests);

// What is wrong with the frames in strace's record at `trace_path` (which
// then goes): empty when the window's 50,001 frames were committed, each in
// a write of its own.
std::string frames_each_in_a_write_of_their_own(const std::string& trace_path);
