// The choice among this build's window systems (see window_systems.h).
#include "platform/window_systems.h"

#include "platform/shared/standard_error.h"

std::size_t pick_window_system(const std::string& named, std::string& why) {
    if (!named.empty()) {
        for (std::size_t i = 0; i < candidate_count; ++i)
            if (named == candidates[i].table->build.text)
                return candidates[i].probe(why) == Probed::ready ? i : candidate_count;
        why = "this build has no such window system";
        return candidate_count;
    }
    std::size_t fallback = candidate_count;
    for (std::size_t i = 0; i < candidate_count; ++i) {
        const Candidate& c = candidates[i];
        if (c.only_when_named) continue;
        // What the one before found unusable is said once it is passed over.
        if (fallback < candidate_count && !why.empty())
            write_standard_error(("boxbench: " + why + "; trying " + c.table->name.text).c_str());
        fallback = i;
        why.clear();
        const Probed found = c.probe(why);
        if (found == Probed::ready) return i;
        if (found == Probed::absent) why.clear();
    }
    return fallback;
}

std::string window_system_names() {
    std::string names;
    for (const Candidate& c : candidates) names += (names.empty() ? "" : ", ") + std::string(c.table->build.text);
    return names;
}

const WindowSystem* window_system_named(const std::string& name) {
    for (const Candidate& c : candidates)
        if (name == c.table->build.text) return c.table;
    return nullptr;
}
