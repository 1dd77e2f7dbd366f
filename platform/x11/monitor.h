// The primary monitor, from XRandR. The Wayland backend has no such file:
// a Wayland client sees only the output's size, which display.cpp keeps.
#pragma once

#include "backend.h"

namespace x11 {

// The primary monitor's rectangle, or the whole screen without XRandR 1.5
// or without monitors.
Rect primary_monitor();

}  // namespace x11
