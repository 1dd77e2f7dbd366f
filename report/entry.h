// A record as the report sets it among others: compare's reading of it
// (the runs, the median and its interval, the conditions in words) and the
// keys it is grouped and filtered by.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compare/record_file.h"

// The keys, in the order the page's filters list them.
enum Key { window_system, server, server_version, window_manager, build, version, cpu, os, key_count };
extern const char* const key_names[key_count];

struct ReportedRecord {
    ComparedRecord compared;
    // Each run's stop, in words: "" for a complete run.
    std::vector<std::string> stops;
    std::string keys[key_count];
    std::string commit;
    std::string time_utc;  // "2026-12-14T19:19:40Z", as the record has it
    // The configuration (compare's words: the window system, its server or
    // compositor and their versions, the window manager) and the machine
    // (entry.cpp: what stays while the hardware does; then machines.h), in
    // words: records with the same words are grouped.
    std::string configuration, machine;
    std::string column;  // the matrix's: "X11 on Xvfb", "Wayland on sway"
    // The machine's ceiling as the record measured it (its machine's
    // "ceiling"), none in records before it and in builds without memory.
    std::optional<double> ceiling;
    // The median as a share of its machine's ceiling: the record's own,
    // else that of the one machine its machine's words name (machines.h).
    std::optional<double> share_of_ceiling;
    std::vector<std::string> warnings;
    // A record the bench wrote of a floor's runs (its program's "client"):
    // in the pictures and tables, not in the machine x window system matrix.
    bool floor = false;
};

// The record of `json` read from `path`; throws NotARecord.
ReportedRecord reported_record(const Json& json, const std::string& path);

// Whether every run of the record is complete.
bool all_complete(const ReportedRecord& record);
