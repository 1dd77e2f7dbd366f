// Writing a file whole or not at all (see whole_file.h).
#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "platform/shared/windows_error.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#endif

namespace {

bool write_stream(std::FILE* stream, const std::string& text, std::string& error) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    if (!written) error = std::strerror(errno);
    return written;
}

#if defined(_WIN32)

// Renames `from` over `to`; false, with the system's words in `error`,
// when it could not. Windows' rename does not replace an existing file,
// and MoveFileEx says why it failed through GetLastError, not errno.
bool replace(const std::string& from, const std::string& to, std::string& error) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD code = GetLastError();
    char text[300];
    error = describe_windows_error(code, text) ? std::string(text) : "error " + std::to_string(code);
    return false;
}

bool write_file(const std::string& path, const std::string& text, std::string& error) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    bool written = write_stream(file, text, error);
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = std::strerror(errno);
    }
    if (written && !replace(partial, path, error)) written = false;
    if (!written) std::remove(partial.c_str());
    return written;
}

#else

// The temporary file of the write under way, for the handler below: a
// signal that ends the process during the write removes it first.
char pending[PATH_MAX + 16];
volatile std::sig_atomic_t pending_set = 0;

// The signals that end a process by default and that a user, a shell or a
// full disk (SIGXFSZ) sends; the others leave a core or cannot be caught.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2};
constexpr int ending_count = sizeof ending_signals / sizeof ending_signals[0];

// Removes the temporary file, then ends the process as the signal would
// have: the handler resets itself, and the signal raised again is
// delivered once it returns.
void remove_pending_and_end(int signal_number) {
    if (pending_set) unlink(pending);
    raise(signal_number);
}

// Only the signals that would end the process now are caught: one the
// program ignores (SIGPIPE, for the window systems) stays ignored.
struct PendingFile {
    struct sigaction before[ending_count];
    bool caught[ending_count] = {};

    explicit PendingFile(const std::string& path) {
        std::memcpy(pending, path.c_str(), path.size() + 1);
        pending_set = 1;
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        action.sa_flags = SA_RESETHAND;
        sigfillset(&action.sa_mask);
        for (int i = 0; i < ending_count; ++i)
            if (sigaction(ending_signals[i], nullptr, &before[i]) == 0 && before[i].sa_handler == SIG_DFL)
                caught[i] = sigaction(ending_signals[i], &action, nullptr) == 0;
    }
    ~PendingFile() {
        for (int i = 0; i < ending_count; ++i)
            if (caught[i]) sigaction(ending_signals[i], &before[i], nullptr);
        pending_set = 0;
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
};

bool write_all(int fd, const std::string& text, std::string& error) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// /dev/stdout, /dev/fd/N and /proc/PID/fd/N name a descriptor the caller
// opened: what it leads to is the caller's, and is written, never replaced.
bool names_a_descriptor(const std::string& path) {
    return path == "/dev/stdout" || path == "/dev/stderr" || path.rfind("/dev/fd/", 0) == 0 ||
           (path.rfind("/proc/", 0) == 0 && path.find("/fd/") != std::string::npos);
}

// A device, a FIFO or a descriptor written where it is. A FIFO no one
// reads is refused at once rather than waited on.
bool write_in_place(const std::string& path, const std::string& text, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENXIO ? "nothing reads from it" : std::strerror(errno);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool written = write_all(fd, text, error);
    if (close(fd) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    return written;
}

// The mode a new file gets from open(2): 0666 less the umask. In the
// browser the files are the program's own memory, and emscripten's umask
// says 0777 though its open(2) applies none: a new record made 0000 could
// not be read back for the page to offer.
mode_t new_file_mode() {
#if defined(__EMSCRIPTEN__)
    return 0666;
#else
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
#endif
}

// `target` replaced by a file holding `text`: a temporary file of a
// unique name beside it (mkstemp: O_CREAT | O_EXCL, so no planted name or
// link is followed), given the old file's mode (and owner, where we may),
// then renamed over it.
bool replace_file(const std::string& target, const struct stat* old, const std::string& text, std::string& error) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "." + name.substr(0, 200) + ".XXXXXX";
    if (temporary.size() >= sizeof pending) {
        error = std::strerror(ENAMETOOLONG);
        return false;
    }
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const PendingFile guard(temporary);
    bool written = write_all(fd, text, error);
    if (written && fchmod(fd, old ? old->st_mode & 07777 : new_file_mode()) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    // Another's file stays another's; only root may keep it so, and an
    // owner the system will not give is no failure.
    if (written && old && (old->st_uid != geteuid() || old->st_gid != getegid())) {
        [[maybe_unused]] const int owned = fchown(fd, old->st_uid, old->st_gid);
    }
    if (written && fsync(fd) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    if (close(fd) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    if (written && rename(temporary.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    if (!written) unlink(temporary.c_str());
    return written;
}

bool write_file(const std::string& path, const std::string& text, std::string& error) {
    if (names_a_descriptor(path)) return write_in_place(path, text, error);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        const int why = errno;
        struct stat link {};
        if (why == ENOENT && lstat(path.c_str(), &link) == 0) {
            error = "it is a symbolic link to nothing, not written through";
            return false;
        }
        if (why != ENOENT) {
            error = std::strerror(why);
            return false;
        }
        return replace_file(path, nullptr, text, error);
    }
    if (S_ISDIR(status.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) return write_in_place(path, text, error);
    if (!S_ISREG(status.st_mode)) {
        error = S_ISBLK(status.st_mode)  ? "it is a block device, not written over"
                : S_ISSOCK(status.st_mode) ? "it is a socket, not written over"
                                           : "it is not a file, not written over";
        return false;
    }
    // A file the user may not write is left as it is, as cp leaves it.
    if (access(path.c_str(), W_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // A link is followed to the file it names, which is replaced in its
    // own folder; the link stays a link.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) {
        error = std::strerror(errno);
        return false;
    }
    const std::string target = resolved;
    std::free(resolved);
    return replace_file(target, &status, text, error);
}

#endif

}  // namespace

bool write_whole_file(const std::string& path, const std::string& text, std::string& error) {
    if (path == "-") return write_stream(stdout, text, error);
    return write_file(path, text, error);
}
