// boxbench compare's whole path on any records: table, conditions,
// verdict, page and both exports, as `boxbench compare` runs them. Only
// its exit statuses may come out (0 to 4), never a crash, a sanitizer's
// report or an exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "compare/compare.h"
#include "files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments = fuzz::record_files(data, size);
    // A second record to compare against where the input holds one.
    if (arguments.size() == 1) arguments.push_back(arguments.front());
    // Three devices, as three outputs must be three files; /dev/full's
    // write fails, as a full disk's would.
    arguments.insert(arguments.end(),
                     {"--fail-below", "0.95", "--html", "/dev/null", "--markdown", "/dev/zero", "--csv", "/dev/full"});
    std::vector<char*> argv = fuzz::argv_of(arguments);
    const int status = compare_records(static_cast<int>(argv.size()) - 1, argv.data());
    if (status < 0 || status > 4) std::abort();
    return 0;
}
