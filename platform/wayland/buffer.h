// Shared-memory buffers, the pixels the compositor shows (buffer.cpp).
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

namespace wayland {

// One wl_shm buffer of XRGB8888 pixels, mapped into our memory.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int stride = 0;  // bytes per row
    std::size_t size = 0;
};

// A buffer of width x height pixels filled with `pixel`; an empty one when
// shared memory cannot be had (recorded).
Buffer create_buffer(int width, int height, std::uint32_t pixel);
void destroy_buffer(Buffer& buffer);

}  // namespace wayland
