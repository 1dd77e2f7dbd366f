// boxbench report's whole path on any records: the folder walked, each
// record read, the views, the page and both exports, as `boxbench report`
// runs them. Only its exit statuses may come out (0, 2, 3, 4).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::record_files(data, size);
    // Three devices, as three outputs must be three files; /dev/full's
    // write fails, as a full disk's would.
    std::vector<std::string> arguments = {fuzz::folder(), "--html", "/dev/null", "--csv", "/dev/zero",
                                          "--markdown", "/dev/full"};
    std::vector<char*> argv = fuzz::argv_of(arguments);
    const int status = report_records(static_cast<int>(argv.size()) - 1, argv.data());
    if (status < 0 || status > 4 || status == 1) std::abort();
    return 0;
}
