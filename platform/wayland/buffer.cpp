// Shared-memory buffers: one memfd per buffer, mapped here and handed to the
// compositor as a wl_shm pool holding that one buffer. The X11 backend has
// no such file: there the server keeps a window's pixels, here the client.
#include "buffer.h"

#include <pixman.h>
#include <sys/mman.h>
#include <unistd.h>

#include "backend.h"

namespace wayland {

Buffer create_buffer(int width, int height, std::uint32_t pixel) {
    Buffer b;
    if (!connected() || !conn.shm || width <= 0 || height <= 0) return b;
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("boxbench-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (fd >= 0) close(fd);
        record_failure("no shared memory for a window buffer");
        return b;
    }
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        record_failure("no shared memory for a window buffer");
        return b;
    }
    wl_shm_pool* pool = wl_shm_create_pool(conn.shm, fd, static_cast<std::int32_t>(size));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    b.pixels = static_cast<std::uint32_t*>(memory);
    b.width = width;
    b.height = height;
    b.stride = stride;
    b.size = size;
    pixman_fill(b.pixels, stride / 4, 32, 0, 0, width, height, pixel);
    return b;
}

void destroy_buffer(Buffer& b) {
    destroy_proxy(b.buffer, wl_buffer_destroy);
    if (b.pixels) munmap(b.pixels, b.size);
    b = Buffer{};
}

}  // namespace wayland
