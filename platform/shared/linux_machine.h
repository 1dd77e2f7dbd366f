// The machine a Linux program runs on, for the record's "machine": both
// Linux backends (X11 and Wayland) read it the same way.
#pragma once

#include "platform/platform.h"

// What the host's files tell (host_machine.h: the processor, whether a
// hypervisor runs it, the OS, the memory), the processors online and the
// kernel's name and release, the first processor's frequency governor,
// whether it runs on battery and its GPUs with their kernel drivers
// (/sys/class/drm); null where the system does not say, no GPUs where it
// shows none.
void read_linux_machine(Conditions& machine);
