// The selection (the clipboard), offered while the result box holds text
// (clipboard.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace wayland {

// Offers `latin1` as the selection (the clipboard), as of the input event
// with `serial`; it is served while the connection lasts.
void clipboard_take(std::uint32_t serial, const std::string& latin1);

// Withdraws the offer (the box is about to go).
void clipboard_release();

// The seat's data device too, at the end of the run.
void clipboard_end();

}  // namespace wayland
