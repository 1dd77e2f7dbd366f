// A library the tests preload into a run to hold it still at a known
// frame, whatever the machine's speed: the process stops itself (SIGSTOP)
// just before its Nth writev or sendmsg, N from BOXBENCH_TEST_HOLD_AT_WRITE.
// The run sends each frame to its server in one such call (libxcb's writev,
// libwayland's sendmsg), after a few dozen while its window opens; an empty
// box sends nothing (some 250 of the 50,001). A test that holds it at write
// 1,000 acts at about frame 950, one at write 49,700 at about frame 49,950.
// The test sees the stop
// in /proc (tests/support/hold.h) and lets the run go on with SIGCONT.
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cstdlib>

namespace {

long calls = 0;

void count() {
    static const long hold_at = [] {
        const char* at = std::getenv("BOXBENCH_TEST_HOLD_AT_WRITE");
        return at ? std::atol(at) : 0L;
    }();
    if (++calls == hold_at) raise(SIGSTOP);
}

template <typename Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t writev(int fd, const iovec* iov, int count_of) {
    static const auto real = next<ssize_t (*)(int, const iovec*, int)>("writev");
    count();
    return real(fd, iov, count_of);
}

extern "C" ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    static const auto real = next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    count();
    return real(fd, message, flags);
}
