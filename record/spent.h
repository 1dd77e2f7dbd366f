// Who spent a record's time: per frame, the span's elapsed time and the
// processor time of the program (the client) and of its server, each the
// median over the runs that have it, and which side set the pace. For
// compare and report alike.
#pragma once

#include <optional>
#include <string>

#include "record_file.h"

struct SpentPerFrame {
    double elapsed_us;
    std::optional<double> client_us, server_us;  // none where the record does not know
};

// Over the complete runs, or all where none is complete; none where no
// run has its nanoseconds (records before them).
std::optional<SpentPerFrame> spent_per_frame(const ComparedRecord& record);

// Which side set the pace, in words: the busier, where it was busy for at
// least half the span ("the client", "the server"); else that neither was,
// or that it is unknown where one side's time is.
std::string pace_setter(const SpentPerFrame& spent);

// "3.70 µs", "12.3 µs".
std::string microseconds_text(double us);
// One side's time a frame and its share of the span, "3.24 µs (88 %)", or
// "unknown".
std::string side_text(std::optional<double> us, double elapsed_us);

// "3.70 µs elapsed, client 3.69 µs (100 %), server 3.24 µs (88 %): the
// client set the pace", a frame each.
std::string spent_text(const SpentPerFrame& spent);
