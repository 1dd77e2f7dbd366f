// Makes the program's icon from its own first frames: the run's frame loop
// (benchmark/frames.h, with the shared generator), made for a table of its
// own here, draws into a recorder in place of a window, and the window as
// its first boxes leave it is painted at each icon size, edges on whole pixels so that even 16 x 16
// stays sharp. Writes, into the folder it is given:
//   boxbench.ico  16, 24, 32, 48 and 64 as 32-bit bitmaps (what Windows XP
//                 reads), 256 as PNG (Vista and later)
//   boxbench.png  the same 256 x 256 PNG, for the Linux desktop entry
// The committed copies in packaging/ are this program's output; a test
// makes them again and compares (make icon rewrites them).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "benchmark/frames.h"
#include "platform/window_system.h"

namespace {

constexpr int window_width = 1000;
constexpr int window_height = 700;
// Enough boxes to fill the window with colour, few enough that each one
// still shows at 32 x 32.
constexpr std::size_t boxes_shown = 24;
constexpr std::uint32_t button_face = 0xf0f0f0;  // 0x00BBGGRR, as the window's background
constexpr std::uint32_t outline = 0x404040;

struct Box {
    int x, y, width, height;
    std::uint32_t colour;  // 0x00BBGGRR
};

std::vector<Box> first_boxes;

// A window system that records the first boxes: the four operations the
// frame loop calls do that, the others are never called here.
void record_box(int x, int y, int width, int height, std::uint32_t colour) {
    if (first_boxes.size() < boxes_shown) first_boxes.push_back({x, y, width, height, colour});
}
int no_event() { return event_none; }
void no_context(int) {}
bool handed_over() { return true; }
void nothing() {}
void no_window(int, int, int, int, int, const char*, WindowStyle) {}
bool no_ticks(std::int32_t&, std::int64_t&) { return false; }
void no_times(ProcessorTimes&) {}
bool no_box(const char*, const char*) { return false; }
void no_conditions(Conditions&, Conditions&) {}
void no_presentation(Conditions&) {}
void no_line(const char*) {}
void no_end(int, const char*) {}

constexpr WindowSystem recorder = {
    .name = "recorder",
    .build = "recorder",
    .has_box = false,
    .has_screen = false,
    .has_window_manager = false,
    .start_platform = nothing,
    .open_window = no_window,
    .read_ticks = no_ticks,
    .read_processor_times = no_times,
    .dispatch_event = no_event,
    .begin_drawing = no_context,
    .fill_box = record_box,
    .end_drawing = handed_over,
    .end_presented_drawing = handed_over,
    .close_window = no_context,
    .show_message = no_box,
    .read_conditions = no_conditions,
    .read_presentation = no_presentation,
    .write_error = no_line,
    .end_platform = no_end,
};

// Straight RGBA, top row first.
struct Image {
    int size;
    std::vector<std::uint8_t> rgba;
};

// The window centred on a transparent square with a dark outline, its
// boxes on top in the order the run drew them, clipped to it as the window
// clips them; each edge at the nearest whole pixel.
Image paint(int size) {
    Image image{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0)};
    const int top = (size - size * window_height / window_width) / 2;
    const int bottom = size - top;
    const int border = size >= 64 ? 2 : 1;
    auto fill = [&](int x0, int y0, int x1, int y1, std::uint32_t colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
                p[0] = colour & 0xff;
                p[1] = (colour >> 8) & 0xff;
                p[2] = (colour >> 16) & 0xff;
                p[3] = 0xff;
            }
    };
    auto clamp = [](int v, int low, int high) { return v < low ? low : v > high ? high : v; };
    // Window coordinates to icon pixels, rounded, inside the outline.
    auto to_x = [&](int x) { return clamp((x * size * 2 + window_width) / (window_width * 2), border, size - border); };
    auto to_y = [&](int y) {
        return clamp(top + (y * (bottom - top) * 2 + window_height) / (window_height * 2), top + border,
                     bottom - border);
    };
    fill(0, top, size, bottom, outline);
    fill(border, top + border, size - border, bottom - border, button_face);
    for (const Box& b : first_boxes) fill(to_x(b.x), to_y(b.y), to_x(b.x + b.width), to_y(b.y + b.height), b.colour);
    return image;
}

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
void put32_big(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void png_chunk(std::string& out, const char* type, const std::string& data) {
    put32_big(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    put32_big(out, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An 8-bit RGBA PNG, no filtering, zlib at its best compression.
std::string png(const Image& image) {
    std::string raw;
    for (int y = 0; y < image.size; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(&image.rgba[static_cast<std::size_t>(y) * image.size * 4]),
                   static_cast<std::size_t>(image.size) * 4);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packed_size);

    std::string header;
    put32_big(header, static_cast<std::uint32_t>(image.size));
    put32_big(header, static_cast<std::uint32_t>(image.size));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    std::string out("\x89PNG\r\n\x1a\n", 8);
    png_chunk(out, "IHDR", header);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", "");
    return out;
}

// An icon image as Windows keeps it: a BITMAPINFOHEADER of twice the
// height, 32-bit BGRA rows bottom-up, then the 1-bit mask (1 = see-through).
std::string bitmap(const Image& image) {
    const int n = image.size;
    const int mask_stride = (n + 31) / 32 * 4;
    std::string out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(n));
    put32(out, static_cast<std::uint32_t>(2 * n));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    put32(out, static_cast<std::uint32_t>(n * n * 4 + mask_stride * n));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
            out += static_cast<char>(p[2]);
            out += static_cast<char>(p[1]);
            out += static_cast<char>(p[0]);
            out += static_cast<char>(p[3]);
        }
    for (int y = n - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(mask_stride), '\0');
        for (int x = 0; x < n; ++x)
            if (image.rgba[(static_cast<std::size_t>(y) * n + x) * 4 + 3] == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        out += row;
    }
    return out;
}

// ICONDIR, one ICONDIRENTRY per image, then the images.
std::string ico(const std::vector<std::pair<int, std::string>>& images) {
    std::string out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const auto& [size, data] : images) {
        out += static_cast<char>(size & 0xff);  // 256 is written 0
        out += static_cast<char>(size & 0xff);
        out += '\0';
        out += '\0';
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(data.size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(data.size());
    }
    for (const auto& image : images) out += image.second;
    return out;
}

bool write(const std::string& path, const std::string& data) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon FOLDER\n");
        return 2;
    }
    run_frames<recorder>();
    std::vector<std::pair<int, std::string>> images;
    for (int size : {16, 24, 32, 48, 64}) images.emplace_back(size, bitmap(paint(size)));
    const std::string large = png(paint(256));
    images.emplace_back(256, large);
    const std::string folder = argv[1];
    for (const auto& [name, data] : {std::pair<std::string, std::string>{"boxbench.ico", ico(images)},
                                     {"boxbench.png", large}})
        if (!write(folder + "/" + name, data)) {
            std::fprintf(stderr, "make_icon: cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    return 0;
}
