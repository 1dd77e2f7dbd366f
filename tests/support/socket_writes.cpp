// Reading strace's record of a program's writes (see socket_writes.h).
#include "socket_writes.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "waits.h"

std::vector<std::string> traced_writes(const std::vector<std::string>& argv, const std::string& trace_path,
                                       const std::string& also) {
    // seccomp-bpf stops the program only at the calls traced, so the rest
    // of each frame runs at full speed; -xx writes every byte as \xNN, -s
    // keeps each buffer whole. -I1: strace writing to a file would ignore
    // SIGINT, and a test that stops it early must be able to.
    std::vector<std::string> command = {"strace", "-f",  "-qq", "--seccomp-bpf", "-I1", "-e", "signal=none",
                                        "-e",     "trace=write,writev,sendmsg,sendto" + (also.empty() ? "" : "," + also),
                                        "-xx",    "-s",  "1048576", "-o", trace_path};
    // LeakSanitizer cannot look at a traced process: a sanitized build's
    // program has its leaks looked for by the tests that do not trace it.
    if (const char* options = std::getenv("ASAN_OPTIONS"))
        command.insert(command.end(), {"-E", std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0"});
    command.push_back("--");
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

pid_t traced_program(pid_t tracer, const std::string& path, std::chrono::milliseconds timeout) {
    // strace starts short-lived children of its own to try the kernel's
    // tracing first: the program is the child running `path`.
    const std::string children = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
    pid_t program = -1;
    poll_until(
        [&] {
            std::ifstream list(children);
            for (pid_t child; list >> child;) {
                std::string first;
                std::getline(std::ifstream("/proc/" + std::to_string(child) + "/cmdline"), first, '\0');
                if (first == path) program = child;
            }
            return program > 0;
        },
        timeout);
    return program;
}

std::size_t WrittenStream::write_of(std::size_t offset) const {
    return static_cast<std::size_t>(std::upper_bound(write_starts.begin(), write_starts.end(), offset) -
                                    write_starts.begin()) -
           1;
}

namespace {

// The bytes of every "\xNN..." string after `key` in `text`; with an empty
// key, of the first string only (write and sendto carry one buffer).
std::string buffers(const std::string& text, const std::string& key) {
    std::string bytes;
    std::size_t at = 0;
    const std::string opening = key + "\"";
    while ((at = text.find(opening, at)) != std::string::npos) {
        at += opening.size();
        while (at + 3 < text.size() && text[at] == '\\' && text[at + 1] == 'x') {
            bytes.push_back(static_cast<char>(std::stoi(text.substr(at + 2, 2), nullptr, 16)));
            at += 4;
        }
        if (key.empty()) break;
    }
    return bytes;
}

struct Call {
    int fd = -1;
    std::string bytes;
};

bool traced_call(const std::string& name) {
    return name == "write" || name == "writev" || name == "sendmsg" || name == "sendto";
}

// "PID name(FD, ..." or "PID <... name resumed>...": the process id, the
// call's name, whether it resumes, and what follows. Lines run to a
// megabyte, so no regular expression reads them.
struct Line {
    std::string pid, name;
    bool resumes = false;
    int fd = -1;
    std::string rest;
};

bool read_line(const std::string& text, Line& line) {
    std::size_t at = text.find(' ');
    if (at == std::string::npos || at == 0 || text.find_first_not_of("0123456789") != at) return false;
    line.pid = text.substr(0, at);
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) return false;
    if (text.compare(at, 5, "<... ") == 0) {
        const std::size_t end = text.find(" resumed>", at + 5);
        if (end == std::string::npos) return false;
        line.name = text.substr(at + 5, end - at - 5);
        line.resumes = true;
        line.rest = text.substr(end + 9);
        return traced_call(line.name);
    }
    const std::size_t open = text.find('(', at);
    if (open == std::string::npos) return false;
    line.name = text.substr(at, open - at);
    const std::size_t comma = text.find(',', open);
    if (!traced_call(line.name) || comma == std::string::npos) return false;
    line.fd = std::stoi(text.substr(open + 1, comma - open - 1));
    line.rest = text.substr(comma + 1);
    return true;
}

// The call's result, after its last ") = "; false when there is none.
bool read_result(const std::string& rest, long& taken) {
    const std::size_t at = rest.rfind(") = ");
    if (at == std::string::npos) return false;
    taken = std::stol(rest.substr(at + 4));
    return true;
}

}  // namespace

std::map<int, WrittenStream> written_streams(const std::string& trace, std::string& failure) {
    std::map<int, WrittenStream> streams;
    std::map<std::string, Call> unfinished;  // by process id
    std::istringstream lines(trace);
    std::size_t number = 0;
    for (std::string text; std::getline(lines, text); ++number) {
        Line line;
        if (!read_line(text, line)) continue;  // another call, or the program's end
        Call c;
        if (line.resumes) {
            if (!unfinished.contains(line.pid)) {
                failure = "a call resumed that never began: " + text.substr(0, 200);
                return {};
            }
            c = unfinished[line.pid];
            unfinished.erase(line.pid);
        } else {
            c.fd = line.fd;
            const bool vector = line.name == "writev" || line.name == "sendmsg";
            c.bytes = buffers(line.rest, vector ? "iov_base=" : "");
            if (line.rest.ends_with("<unfinished ...>")) {
                unfinished[line.pid] = c;
                continue;
            }
        }
        long taken = 0;
        // A call strace was stopped in: what it took is unknown, and the
        // record ends there. strace marks it "<detached ...>", or, stopped
        // while it was writing the call's line, leaves the line without
        // its result as the record's last.
        const bool last = lines.peek() == std::char_traits<char>::eof();
        if (line.rest.ends_with("<detached ...>")) break;
        if (!read_result(line.rest, taken)) {
            if (last) break;
            failure = "no result in: ..." + text.substr(text.size() > 200 ? text.size() - 200 : 0);
            return {};
        }
        if (taken <= 0) continue;
        if (static_cast<std::size_t>(taken) > c.bytes.size()) {
            failure = "more taken than written (" + std::to_string(taken) + " of " + std::to_string(c.bytes.size()) +
                      " bytes): " + text.substr(0, 200);
            return {};
        }
        WrittenStream& s = streams[c.fd];
        s.write_starts.push_back(s.bytes.size());
        s.write_lines.push_back(number);
        s.bytes.append(c.bytes, 0, static_cast<std::size_t>(taken));
    }
    return streams;
}
