// The relay of wayland_relay.h: one client, one thread, poll() over both
// sockets, each message's descriptors passed on with its bytes.
#include "wayland_relay.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// libwayland sends at most 28 descriptors with one message.
constexpr int most_descriptors = 28;

std::string value_of(const Environment& environment, const std::string& name) {
    for (const auto& [key, value] : environment)
        if (key == name) return value;
    return "";
}

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Reads what `from` holds and writes it, descriptors and all, to `to`;
// the bytes read go to `seen`, and each `renamed` string (with its NUL, as
// the wire has it) among them reaches `to` with an 'x' for its first byte.
// False once either side has gone.
bool pass_on(int from, int to, std::string* seen, const std::string& renamed = "") {
    char bytes[65536];
    char control[CMSG_SPACE(sizeof(int) * most_descriptors)];
    iovec in{bytes, sizeof bytes};
    msghdr message{};
    message.msg_iov = &in;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0) return false;
    if (seen) seen->append(bytes, static_cast<std::size_t>(got));
    // The registry's globals come in one burst, at the connection's start.
    if (!renamed.empty()) {
        const std::string name(renamed.c_str(), renamed.size() + 1);
        char* const end = bytes + got;
        for (char* at = std::search(bytes, end, name.begin(), name.end()); at != end;
             at = std::search(at + 1, end, name.begin(), name.end()))
            *at = 'x';
    }

    std::vector<int> descriptors;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const int* first = reinterpret_cast<const int*>(CMSG_DATA(c));
        descriptors.insert(descriptors.end(), first, first + count);
    }
    bool sent = true;
    std::size_t done = 0;
    while (sent && done < static_cast<std::size_t>(got)) {
        iovec out{bytes + done, static_cast<std::size_t>(got) - done};
        msghdr reply{};
        reply.msg_iov = &out;
        reply.msg_iovlen = 1;
        char reply_control[CMSG_SPACE(sizeof(int) * most_descriptors)] = {};
        if (done == 0 && !descriptors.empty()) {
            reply.msg_control = reply_control;
            reply.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
            cmsghdr* c = CMSG_FIRSTHDR(&reply);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
            std::memcpy(CMSG_DATA(c), descriptors.data(), sizeof(int) * descriptors.size());
        }
        const ssize_t wrote = sendmsg(to, &reply, MSG_NOSIGNAL);
        sent = wrote > 0;
        if (sent) done += static_cast<std::size_t>(wrote);
    }
    for (int fd : descriptors) close(fd);
    return sent;
}

}  // namespace

WaylandRelay::WaylandRelay(const Environment& compositor_environment, std::string hold_after, std::string release_at,
                           std::string hidden_global)
    : environment_(compositor_environment),
      hold_after_(std::move(hold_after)),
      release_at_(std::move(release_at)),
      hidden_global_(std::move(hidden_global)) {
    const std::string dir = value_of(environment_, "XDG_RUNTIME_DIR");
    const std::string display = value_of(environment_, "WAYLAND_DISPLAY");
    upstream_ = display.starts_with('/') ? display : dir + "/" + display;
    path_ = dir + "/relay-" + std::to_string(getpid());
    unlink(path_.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = address_of(path_);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0) {
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
        return;
    }
    // The client may run as the compositor's unprivileged user.
    chmod(path_.c_str(), 0777);
    thread_ = std::thread([this] { relay(); });
}

WaylandRelay::~WaylandRelay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    unlink(path_.c_str());
}

Environment WaylandRelay::client_environment() const {
    Environment environment = environment_;
    for (auto& [key, value] : environment)
        if (key == "WAYLAND_DISPLAY") value = path_;
    return environment;
}

void WaylandRelay::relay() {
    // poll() wakes at least this often to see whether the test is over.
    constexpr int look_ms = 50;
    // Each connection of the client (a probe may come before the run's
    // own), with the compositor's end beside it.
    struct Pair {
        int client, compositor;
    };
    std::vector<Pair> pairs;
    // What the client sent lately: enough to find a string that two reads
    // split between them.
    std::string recent;
    const std::size_t keep = std::max(hold_after_.size(), release_at_.size());
    while (!stop_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.compositor, static_cast<short>(held_ && !released_ ? 0 : POLLIN), 0});
        }
        if (poll(fds.data(), fds.size(), look_ms) <= 0) continue;
        std::vector<Pair> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const Pair& p = pairs[i];
            bool alive = true;
            if (fds[1 + 2 * i].revents) {
                std::string seen = recent;
                alive = pass_on(p.client, p.compositor, &seen);
                if (!held_ && seen.find(hold_after_) != std::string::npos) held_ = true;
                if (held_ && seen.find(release_at_) != std::string::npos) released_ = true;
                recent = seen.substr(seen.size() - std::min(seen.size(), keep));
            }
            // Looked at again after the client's bytes went on: the
            // compositor may already have answered the request that began
            // the hold.
            if (alive && !(held_ && !released_) && fds[2 + 2 * i].revents)
                alive = pass_on(p.compositor, p.client, nullptr, hidden_global_);
            if (alive) {
                open.push_back(p);
            } else {
                close(p.client);
                close(p.compositor);
            }
        }
        pairs = open;
        if (fds[0].revents) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int compositor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = address_of(upstream_);
            if (client >= 0 && compositor >= 0 &&
                connect(compositor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                pairs.push_back({client, compositor});
            } else {
                if (client >= 0) close(client);
                if (compositor >= 0) close(compositor);
            }
        }
    }
    for (const Pair& p : pairs) {
        close(p.client);
        close(p.compositor);
    }
}
