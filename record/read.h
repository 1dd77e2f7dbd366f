// Reading a record's file, for whoever reads records (compare, report):
// a bounded read, nlohmann's parser with bounds of its own, and the format
// and its version checked. What the fields hold is the reader's to check.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

using Json = nlohmann::json;

// Why a file is no record this program can read, in a few words (the
// file's name is added by whoever reports it).
struct NotARecord : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Records are small (100 runs at most): a file larger than this is not one,
// and is not read further.
constexpr long long largest_record = 16ll * 1024 * 1024;

// The record in `path`, of this format and version (record/format.h);
// throws NotARecord.
Json read_record_file(const std::string& path);
// The same of a file's bytes already read.
Json record_of_text(const std::string& text);
