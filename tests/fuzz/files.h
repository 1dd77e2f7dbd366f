// What the whole-path harnesses share: the input cut into records at NUL
// bytes (at most four), each written to a file of a folder of its own,
// and standard output sent to /dev/null once (libFuzzer's -close_fd_mask=2
// quiets their standard error and keeps its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The folder, made once for the process; its files are written anew for
// each input.
const std::string& folder();

// The records of one input as files in folder(): "record-0.json" ...
std::vector<std::string> record_files(const std::uint8_t* data, std::size_t size);

// argv for compare_records or report_records.
std::vector<char*> argv_of(std::vector<std::string>& arguments);

}  // namespace fuzz
