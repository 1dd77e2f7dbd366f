// Text from a record or a command line, made fit to show: a record's
// strings are whatever the system they were read from said (a window
// manager names itself), so what could steer a terminal or reorder a line
// is replaced, and a long one is cut.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

// `text` with control characters (C0, DEL, C1), bidirectional overrides
// and bytes that are not UTF-8 replaced by '?', cut to `longest`
// characters with "..." at the end.
std::string printable(const std::string& text, std::size_t longest = 100);

// A JSON value as the record wrote it, printable and short, for messages.
std::string shown(const nlohmann::json& value);

// Characters (code points) in UTF-8 text, for the table's columns.
std::size_t characters(const std::string& text);

// A rate as the result line gives it ("27502.8"), and a ratio to three
// decimals ("1.234"): the words every view of records uses for them.
std::string rate_text(double rate);
std::string ratio_text(double ratio);

// `text` fit for HTML text and attribute values: & < > " ' and / as
// character references.
std::string html_escaped(const std::string& text);
