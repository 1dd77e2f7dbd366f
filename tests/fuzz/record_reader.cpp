// The record reader on any bytes: a record, or NotARecord, and nothing
// else (no other exception, no sanitizer's report, bounded time).
#include <cstddef>
#include <cstdint>
#include <string>

#include "record/read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        record_of_text(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const NotARecord&) {
    }
    return 0;
}
