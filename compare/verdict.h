// The verdict a CI job acts on (--fail-below R): does some record's ratio
// to the first lie, with its whole bootstrap interval, below R? A ratio
// without an interval can neither pass nor fail.
#pragma once

#include <string>
#include <vector>

#include "table.h"

// The statuses of a verdict, as compare exits with them.
constexpr int verdict_passed = 0;
constexpr int verdict_failed = 1;
constexpr int verdict_none = 3;

struct Verdict {
    int status;
    std::string line;  // "fail-below 0.95: failed: new.json, ratio 0.912 (0.890 to 0.934), lies wholly below it"
};

// `threshold` as the command line gave it, for the line; `below`, its value.
Verdict verdict(const std::vector<Row>& rows, double below, const std::string& threshold);
