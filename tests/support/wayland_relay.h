// A relay between one Wayland client and its compositor that can hold
// back what the compositor says, for faults that must start at an exact
// point of the protocol: a compositor that never answers a window, while
// it still reads all that the client sends.
//
// It passes the bytes and the descriptors (shared memory, keymaps) both
// ways untouched. Once the client has sent `hold_after` (a string of a
// request, such as a window's title), nothing more is read from the
// compositor until the client sends `release_at`: what the compositor sent
// in between waits in the socket and arrives late but whole. The client's
// requests are passed on at once, so the compositor's answer to the
// request that held it can only come after the hold began. It can also
// hide a global the compositor offers.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "process.h"

class WaylandRelay {
public:
    // Listens beside the compositor, in the runtime directory of
    // `compositor_environment` (its WAYLAND_DISPLAY and XDG_RUNTIME_DIR).
    // Where `hidden_global` names an interface, the compositor's globals of
    // it reach the client renamed (its first letter made 'x', the message's
    // length kept), so the client finds none: a compositor without it.
    // Empty strings hold nothing and rename nothing.
    WaylandRelay(const Environment& compositor_environment, std::string hold_after, std::string release_at,
                 std::string hidden_global = "");
    ~WaylandRelay();
    WaylandRelay(const WaylandRelay&) = delete;
    WaylandRelay& operator=(const WaylandRelay&) = delete;

    bool ok() const { return listener_ >= 0; }
    // The compositor's environment with WAYLAND_DISPLAY naming the relay.
    Environment client_environment() const;
    // Whether the client has sent each of the two strings so far.
    bool held() const { return held_; }
    bool released() const { return released_; }

private:
    void relay();

    Environment environment_;
    std::string hold_after_, release_at_, hidden_global_, path_, upstream_;
    int listener_ = -1;
    std::atomic<bool> stop_{false}, held_{false}, released_{false};
    std::thread thread_;
};
