// Screenshots as images, and comparing them with the pictures the tests
// expect (see image.h).
#include "image.h"

#include <cairo.h>

#include <cstdio>
#include <sstream>

bool image_from_ppm(const std::string& data, Image& image) {
    std::istringstream in(data);
    std::string magic;
    int max = 0;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    if (magic != "P6" || max != 255 || image.width <= 0 || image.height <= 0) return false;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    const std::size_t offset = static_cast<std::size_t>(in.tellg());
    if (data.size() < offset + count * 3) return false;
    image.pixels.resize(count);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + offset;
    for (std::size_t i = 0; i < count; ++i, p += 3) image.pixels[i] = p[0] | p[1] << 8 | p[2] << 16;
    return true;
}

bool image_from_png(const std::string& path, Image& image) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(png);
        image.width = cairo_image_surface_get_width(png);
        image.height = cairo_image_surface_get_height(png);
        const int stride = cairo_image_surface_get_stride(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
                image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                    (argb >> 16 & 0xff) | (argb & 0xff00) | (argb & 0xff) << 16;
            }
    }
    cairo_surface_destroy(png);
    return ok;
}

long wrong_pixels_at(const Image& shot, int x, int y, const std::vector<std::uint32_t>& want, int width, int height,
                     std::string& first) {
    if (x < 0 || y < 0 || x + width > shot.width || y + height > shot.height) return -1;
    long wrong = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const std::uint32_t got = shot.pixels[static_cast<std::size_t>(y + row) * shot.width + x + column];
            const std::uint32_t expected = want[static_cast<std::size_t>(row) * width + column];
            if (got == expected) continue;
            if (wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): 0x%06x, not 0x%06x", column, row, got, expected);
                first = text;
            }
        }
    return wrong;
}

bool find_picture(const Image& shot, const std::vector<std::uint32_t>& want, int width, int height, int& x, int& y) {
    const int probes[][2] = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}};
    for (y = 0; y + height <= shot.height; ++y)
        for (x = 0; x + width <= shot.width; ++x) {
            bool all = true;
            for (const auto& p : probes)
                all = all && shot.pixels[static_cast<std::size_t>(y + p[1]) * shot.width + x + p[0]] ==
                                 want[static_cast<std::size_t>(p[1]) * width + p[0]];
            if (all) return true;
        }
    return false;
}
