// format_number() (see format.h): printf's own rounding, for the result text.
#include "format.h"

#include <cstdio>

std::string format_number(float value, int digits) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", digits, static_cast<double>(value));
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    // Only a float with many digits asked for gets here; size it exactly.
    std::string wide(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(&wide[0], wide.size(), "%.*f", digits, static_cast<double>(value));
    wide.resize(static_cast<std::size_t>(n));
    return wide;
}

std::string with_thousands(long long number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}
