// Text fit to show (see text.h).
#include "text.h"

#include <cstdio>

#include "platform/shared/format.h"

namespace {

// The code point at `text[i]` and its length in bytes; length 0 where the
// bytes there are not UTF-8.
struct Decoded {
    char32_t point;
    std::size_t length;
};

Decoded decode(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    if (first < 0x80) return {first, 1};
    std::size_t length = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 && first < 0xE0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return {0, 0};
    char32_t point = first & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and points past Unicode are not UTF-8.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return {0, 0};
    return {point, length};
}

bool steers_display(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

std::string printable(const std::string& text, std::size_t longest) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (count == longest) return out + "...";
        const Decoded d = decode(text, i);
        if (d.length == 0 || steers_display(d.point)) {
            out += '?';
            i += d.length == 0 ? 1 : d.length;
        } else {
            out.append(text, i, d.length);
            i += d.length;
        }
        ++count;
    }
    return out;
}

std::string shown(const nlohmann::json& value) {
    return printable(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 40);
}

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// As the run prints its rates, through a float, so that the two agree to
// the last digit; a rate far outside any measured one, from a record made
// elsewhere, in its own digits rather than as "inf" or 300 digits.
std::string rate_text(double rate) {
    if (rate >= 0.05 && rate < 1e15) return format_number(static_cast<float>(rate), 1);
    char text[32];
    std::snprintf(text, sizeof text, rate == 0 ? "%.1f" : "%.3g", rate);
    return text;
}

std::string ratio_text(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, ratio < 1e9 ? "%.3f" : "%.3g", ratio);
    return text;
}

std::string html_escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '/':
                out += "&#47;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
