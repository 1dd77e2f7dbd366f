// The rate and the result text (see result.h).
#include "result.h"

#include "platform/shared/format.h"
#include "workload/workload.h"

double elapsed_ms(std::int32_t start, std::int32_t end) {
    return static_cast<double>(static_cast<std::uint32_t>(end) - static_cast<std::uint32_t>(start));
}

double frame_rate(std::int32_t start, std::int32_t end) {
    const double seconds = elapsed_ms(start, end) / 1000.0;
    return workload::counted_frames / seconds;
}

std::string result_text(double rate) {
    return "avg-FPS =  " + format_number(static_cast<float>(rate), 1) + " FPS";
}
