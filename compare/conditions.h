// The conditions a record's runs ran under, in words: what it ran on in
// short, and each condition by name, so that records can be set side by
// side and the ones that differ named.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fields.h"

// A condition the runs ran under, in the words the comparison prints:
// "window manager", "Openbox". Every record has every label, in the same
// order, with "-" where it does not apply to its window system.
struct Condition {
    std::string label;
    std::string value;
};

struct Described {
    std::string ran_on;  // the configuration: "Xvfb 21.1.7, Openbox", "Xwayland 22.1.9 under sway 1.7"
    std::string column;  // the window system and its server, no versions: "X11 on Xvfb", "Xwayland under sway"
    std::vector<Condition> conditions;
};

// An X.Org server's version from its release number (major x 10^7 + minor
// x 10^5 + patch x 10^3 + snapshot): "1.20.11", or from 21 on, when the
// major 1 was dropped from the version it gives, "21.1.7". "" where the
// vendor is another or the number is not known.
std::string x_server_version(const std::optional<std::string>& vendor, const std::optional<long long>& release);

// A Debian package's version as its makers number it: "1.7" of "1.7-1",
// "43.8" of "1:43.8-2+deb12u1".
std::string upstream_version(const std::string& debian);

// What a record ran on, from its "program" and "conditions"; throws
// NotARecord for a field of the wrong type.
Described describe_conditions(const Field& top);

// The conditions that are not the same in every record (each record's
// list, in the records' order), one line each: "window manager: Openbox / none".
std::vector<std::string> differing_conditions(const std::vector<std::vector<Condition>>& each);
