// What a Linux host's own files tell of its machine: the processor (its
// vendor, family, model, stepping and model name, /proc/cpuinfo), whether
// it runs under a hypervisor and which, the system's pretty name
// (os-release) and the memory (/proc/meminfo). Read from a root: "" on
// Linux, "Z:" under Wine, whose Z: drive is the host's / (so the win32
// build's records name the Linux machine they ran on).
#pragma once

#include <optional>
#include <string>

#include "platform/window_system.h"

// A small file's whole text, or none where it cannot be read: each build
// reads files its own way (the Windows program with no C++ streams, whose
// runtime needs functions Windows XP lacks).
using ReadTextFile = std::optional<std::string>(const std::string& path);

// Sets cpu_model, cpu_vendor, cpu_family, cpu_model_number, cpu_stepping,
// virtual_machine, hypervisor, os and memory_bytes of `machine`; each null
// where the files do not say. False where root holds no /proc/cpuinfo.
bool read_host_machine(Conditions& machine, const std::string& root, ReadTextFile* read);
