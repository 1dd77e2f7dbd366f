// The machine a Linux program runs on, for the record's "machine": both
// Linux backends (X11 and Wayland) read it the same way.
#pragma once

#include "platform/platform.h"

// The processor's model name and the processors online, the system's
// pretty name (os-release) and the kernel's name and release; null where
// the system does not say.
void read_linux_machine(Conditions& machine);
