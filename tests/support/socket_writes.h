// What a program hands to the kernel on each of its descriptors, write by
// write: the program runs under strace, which sees every write, writev and
// sendmsg with the bytes it carried. The kernel's own record of delivery, so
// a test can tell whether requests went out one at a time or gathered in a
// buffer, which nothing the server or compositor receives can show (they
// read a stream). What the bytes mean is read elsewhere: X requests in
// tests/x11/delivery_test.cpp, Wayland ones in wayland_requests.h.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// `argv` run under strace, its record going to `trace_path`. strace ends
// with the program's exit code, or at SIGINT, having written out its
// record and left the program running untraced; its own complaints go to
// standard error. `also` names more calls to record, comma-separated
// ("poll,recvmsg"), for a test to read beside the writes.
std::vector<std::string> traced_writes(const std::vector<std::string>& argv, const std::string& trace_path,
                                       const std::string& also = "");

// The process of strace `tracer` that runs the program at `path`, once it
// does; -1 when none came within `timeout`.
pid_t traced_program(pid_t tracer, const std::string& path, std::chrono::milliseconds timeout);

// The bytes one descriptor was given, in order, and where each call began:
// only what the calls' results say was taken (a short write counts the
// bytes it took, a refused one none).
struct WrittenStream {
    std::string bytes;
    std::vector<std::size_t> write_starts;
    // The line of strace's record, counted from 0, that ends each call.
    std::vector<std::size_t> write_lines;
    // The call that carried byte `offset`, counted from 0.
    std::size_t write_of(std::size_t offset) const;
};

// strace's record read back, one stream per descriptor number; `failure`
// names a line that could not be read, and then the map is empty.
std::map<int, WrittenStream> written_streams(const std::string& trace, std::string& failure);
