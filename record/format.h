// What makes a file a record, for its writer (benchmark/results.cpp) and
// its readers (read.h) alike: docs/record.schema.json describes the rest.
#pragma once

constexpr const char* record_format = "boxbench-record";
// Raised when a reader of the old format could not read the new one.
constexpr int record_format_version = 1;
