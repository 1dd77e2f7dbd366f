// Reading a Wayland client's requests from its writes (see
// wayland_requests.h). The wire format: the object's id, then the size in
// bytes (high 16 bits) and the opcode (low 16), then the arguments, each
// a multiple of 4 bytes; a string is its length with the NUL, then the
// text padded to 4.
#include "wayland_requests.h"

#include <cstdio>

#include "files.h"

namespace {

std::uint32_t word(const std::string& bytes, std::size_t at) {
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(bytes[at + i]);
    return w;
}

constexpr std::uint32_t display_id = 1;

}  // namespace

std::vector<WaylandRequest> wayland_requests(const std::map<int, WrittenStream>& streams, std::string& failure) {
    const WrittenStream* stream = nullptr;
    for (const auto& [fd, s] : streams)
        if (s.bytes.size() >= 8 && word(s.bytes, 0) == display_id) stream = &s;
    if (!stream) {
        failure = "no Wayland connection among the " + std::to_string(streams.size()) + " descriptors written";
        return {};
    }
    const std::string& bytes = stream->bytes;
    std::map<std::uint32_t, std::string> interfaces = {{display_id, "wl_display"}};
    std::vector<WaylandRequest> requests;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        WaylandRequest r{};
        r.object = word(bytes, at);
        r.opcode = static_cast<std::uint16_t>(word(bytes, at + 4) & 0xffff);
        const std::size_t size = word(bytes, at + 4) >> 16;
        if (size < 8 || size % 4 != 0 || at + size > bytes.size()) {
            failure = "a message of " + std::to_string(size) + " bytes at byte " + std::to_string(at) +
                      " does not fit the " + std::to_string(bytes.size()) + " written";
            return {};
        }
        if (size >= 12) r.first_argument = word(bytes, at + 8);
        const auto known = interfaces.find(r.object);
        if (known != interfaces.end()) r.interface = known->second;
        r.write = stream->write_of(at);
        // Ids come back into use once their objects are gone: each one made
        // anew is named anew.
        if (r.interface == "wl_display" && r.opcode == wl_request::display_get_registry && size >= 12) {
            interfaces[r.first_argument] = "wl_registry";
        } else if ((r.interface == "wl_display" && r.opcode == wl_request::display_sync) ||
                   (r.interface == "wl_surface" && r.opcode == wl_request::surface_frame)) {
            interfaces[r.first_argument] = "wl_callback";
        } else if (r.interface == "wl_registry" && r.opcode == wl_request::registry_bind && size >= 16) {
            // name, interface, version, new id
            const std::size_t length = word(bytes, at + 12);
            const std::size_t id_at = at + 16 + (length + 3) / 4 * 4 + 4;
            if (length > 0 && id_at + 4 <= at + size)
                interfaces[word(bytes, id_at)] = bytes.substr(at + 16, length - 1);
        } else if (r.interface == "wl_compositor" && r.opcode == wl_request::compositor_create_surface &&
                   size >= 12) {
            interfaces[r.first_argument] = "wl_surface";
        }
        requests.push_back(r);
        at += size;
    }
    if (at != bytes.size()) failure = "the stream ends inside a message header";
    return requests;
}

std::uint32_t most_committed_surface(const std::vector<WaylandRequest>& requests) {
    std::map<std::uint32_t, long> commits;
    for (const WaylandRequest& r : requests)
        if (r.interface == "wl_surface" && r.opcode == wl_request::surface_commit) ++commits[r.object];
    std::uint32_t surface = 0;
    long most = 0;
    for (const auto& [id, count] : commits)
        if (count > most) {
            most = count;
            surface = id;
        }
    return surface;
}

std::vector<WaylandRequest> traced_wayland_requests(const std::string& trace_path, std::string& failure) {
    const std::map<int, WrittenStream> streams = written_streams(read_file(trace_path), failure);
    std::remove(trace_path.c_str());
    if (!failure.empty()) return {};
    return wayland_requests(streams, failure);
}

Frames frames_per_write(const std::vector<WaylandRequest>& requests) {
    const std::uint32_t window = most_committed_surface(requests);
    std::vector<std::size_t> writes;
    for (const WaylandRequest& r : requests)
        if (r.object == window && r.interface == "wl_surface" && r.opcode == wl_request::surface_commit)
            writes.push_back(r.write);
    Frames f;
    if (writes.size() > 50001) writes.erase(writes.begin(), writes.end() - 50001);
    f.commits = static_cast<long>(writes.size());
    std::map<std::size_t, long> per_write;
    for (const std::size_t w : writes)
        if (++per_write[w] > f.most_in_one_write) {
            f.most_in_one_write = per_write[w];
            f.that_write = w;
        }
    return f;
}

std::string frames_each_in_a_write_of_their_own(const std::string& trace_path) {
    std::string failure;
    const std::vector<WaylandRequest> requests = traced_wayland_requests(trace_path, failure);
    if (!failure.empty()) return failure;
    const Frames f = frames_per_write(requests);
    if (f.commits != 50001) return std::to_string(f.commits) + " frames committed on the window, not 50001";
    if (f.most_in_one_write != 1)
        return "write " + std::to_string(f.that_write) + " carried " + std::to_string(f.most_in_one_write) + " frames";
    return "";
}
