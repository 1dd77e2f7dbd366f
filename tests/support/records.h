// The records a test makes with --json: read, and checked against the
// record's schema (docs/record.schema.json) by tests/support/validate-record.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// What the schema finds wrong with the file at `path`, one line per
// problem; empty when it is a valid record.
std::string record_problems(const std::string& path);

// The file's JSON; a discarded value when it is not JSON.
nlohmann::json read_record(const std::string& path);
