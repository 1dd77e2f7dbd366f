// Latin-1 to UTF-8 (see text_encoding.h): every Latin-1 character is the
// Unicode code point of the same number.
#include "text_encoding.h"

std::string utf8_from_latin1(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            out += static_cast<char>(0xc0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3f));
        }
    }
    return out;
}
