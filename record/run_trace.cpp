// A run's trace read (see run_trace.h).
#include "run_trace.h"

#include <string>

#include "record/text.h"

namespace {

// A run's frames: the schema's bound, which a reader of any workload's
// records holds to.
constexpr long long most_frames = 50001;

}  // namespace

std::optional<RecordTrace> run_trace(const Field& run) {
    const Field trace = optional_member(run, "trace");
    if (trace.value.is_null()) return std::nullopt;
    object_of(trace);
    RecordTrace read;
    const Field every = member(trace, "every");
    read.every = integer_of(every);
    if (read.every < 1 || read.every > most_frames)
        throw NotARecord("at " + every.place + ": frames between readings expected, found " + shown(every.value));
    const Field gap = member(trace, "longest_gap");
    read.longest_gap_ms = number_of(member(gap, "ms"));
    const Field frame = member(gap, "frame");
    read.longest_gap_frame = integer_of(frame);
    if (read.longest_gap_frame < 1 || read.longest_gap_frame > most_frames)
        throw NotARecord("at " + frame.place + ": a frame from 1 to " + std::to_string(most_frames) +
                         " expected, found " + shown(frame.value));
    const Field progress = member(trace, "progress_ms");
    const Json& readings = array_of(progress);
    // One a reading, and one after the last frame: no more than the frames.
    if (readings.size() < 2 || readings.size() > static_cast<std::size_t>(most_frames) + 1)
        throw NotARecord("at " + progress.place + ": 2 to " + std::to_string(most_frames + 1) +
                         " readings expected, found " + std::to_string(readings.size()));
    read.progress_ms.reserve(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i)
        read.progress_ms.push_back(number_of({readings[i], progress.place + "/" + std::to_string(i)}));
    return read;
}
