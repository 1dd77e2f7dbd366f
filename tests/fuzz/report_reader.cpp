// report's reading of one file on any bytes: the record, every field
// report and compare use checked, or NotARecord, and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "record/read.h"
#include "report/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const ReportedRecord r = reported_record(record_of_text(std::string(reinterpret_cast<const char*>(data), size)),
                                                 "fuzz\x1b[1m.json");
        (void)all_complete(r);
    } catch (const NotARecord&) {
    }
    return 0;
}
