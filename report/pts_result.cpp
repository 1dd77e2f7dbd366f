// Records as a PTS result file (see pts_result.h). What PTS compares by
// must be what a run of the profile writes, word for word: the Result's
// Identifier, AppVersion, Arguments and Description make the hash that
// merge-results joins results by. The rest is read, not matched: the
// System strings are "Name: value" pairs between ", ", which PTS splits on,
// so those marks are kept out of the values.
#include "pts_result.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "compare/page.h"
#include "record/text.h"
#include "record/whole_file.h"
#include "workload/workload.h"

namespace {

// What marks a result file as ours, so that a second report may replace it.
const char* const test_client = "boxbench report";
// PTS takes 128 characters; printable() cuts to this and adds "...".
const std::size_t longest_identifier = 125;

// HTML's escapes are XML's.
std::string xml_text(const std::string& text) { return html_escaped(text); }

// A value inside a "Name: value, Name: value" string.
std::string component(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A comma or colon is dropped only before a space, the form in which it would read as a
        // separator: "A, B: C" becomes "A B C", while "1:2" stays as it is.
        const bool mark = (text[i] == ',' || text[i] == ':') && i + 1 < text.size() && text[i + 1] == ' ';
        if (!mark) out += text[i];
    }
    return out;
}

// The first condition with the label wins. A missing one gives "unknown", which known() turns
// down, so callers need no separate test for it.
std::string condition(const ReportedRecord& r, const std::string& label) {
    for (const Condition& c : r.compared.conditions)
        if (c.label == label) return c.value;
    return "unknown";
}

bool known(const std::string& value) { return value != "unknown" && value != "-" && value != "none" && !value.empty(); }

std::string one_decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// PTS's "Display Server", with what PTS cannot see from outside: the
// server the run was connected to, Xwayland and the compositor with its
// version.
std::string display_server(const ReportedRecord& r) {
    const std::string& ws = r.keys[window_system];
    const std::string& server_name = r.keys[server];
    if (ws == "X11") {
        // The server as compare names it: "Xvfb", "Xorg", "Xwayland under
        // sway", or the compositor whose Xwayland it was.
        const std::string& version = r.keys[server_version];
        // rfind with position 0 asks whether the text starts with the words. A version that starts
        // with "release " is not shown, nor is an unknown one; otherwise it carries its own
        // leading space.
        const std::string shown = known(version) && version.rfind("release ", 0) != 0 ? " " + version : "";
        for (const char* own : {"Xvfb", "Xorg", "an X server"})
            if (server_name.rfind(own, 0) == 0) return "X Server" + shown + " (" + server_name + ")";
        // Drops the eight letters of "Xwayland" so that the version fits between: "Xwayland under
        // sway" with version 23.1 becomes "Xwayland 23.1 under sway". Any other name that gets
        // this far is put in brackets after Xwayland.
        if (server_name.rfind("Xwayland", 0) == 0) return "Xwayland" + shown + server_name.substr(8);
        return "Xwayland" + shown + " (" + server_name + ")";
    }
    if (ws == "Wayland") {
        const std::string& version = r.keys[server_version];
        return "Wayland (" + server_name + (known(version) ? " " + version : "") + ")";
    }
    if (ws == "memory") return "none (drawn in memory by " + server_name + " " + r.keys[server_version] + ")";
    return server_name + (known(r.keys[server_version]) ? " " + r.keys[server_version] : "");
}

// The session's own name comes first, then a window manager that is not just "the compositor",
// then, on Wayland, the server. An empty answer makes pairs() leave the Desktop entry out.
std::string desktop(const ReportedRecord& r) {
    const std::string session = condition(r, "desktop");
    if (known(session)) return session;
    if (known(r.keys[window_manager]) && r.keys[window_manager] != "the compositor") return r.keys[window_manager];
    return r.keys[window_system] == "Wayland" ? r.keys[server] : "";
}

std::string screen_resolution(const ReportedRecord& r) {
    std::smatch m;
    const std::string screen = condition(r, "screen");
    // Takes the two numbers at the start and drops what follows: "1920 x 1080 at 60 Hz" gives
    // "1920x1080". Any other form gives an empty text, which pairs() skips.
    return std::regex_search(screen, m, std::regex("^([0-9]+) x ([0-9]+)")) ? m[1].str() + "x" + m[2].str() : "";
}

std::string pairs(const std::vector<std::pair<std::string, std::string>>& named) {
    std::string text;
    for (const auto& [name, value] : named) {
        // An empty value takes its name with it, which is how the callers leave out what they do
        // not know. Values are cleaned by component() here, so callers pass them as they are.
        if (value.empty()) continue;
        if (!text.empty()) text += ", ";
        text += name + ": " + component(value);
    }
    return text;
}

std::string hardware(const ReportedRecord& r) {
    const std::string cpus = condition(r, "cpus");
    return pairs({{"Processor", r.keys[cpu] + (known(cpus) ? " (" + cpus + " Cores)" : "")},
                  {"Memory", known(condition(r, "memory size")) ? condition(r, "memory size") : ""},
                  {"Graphics", known(condition(r, "gpus")) ? condition(r, "gpus") : ""}});
}

std::string software(const ReportedRecord& r) {
    return pairs({{"OS", r.keys[os]},
                  {"Kernel", condition(r, "kernel")},
                  {"Desktop", desktop(r)},
                  {"Display Server", display_server(r)},
                  {"Screen Resolution", screen_resolution(r)}});
}

// Every condition the record names, for the System's Notes.
std::string notes(const ReportedRecord& r) {
    std::string text = "boxbench records of " + r.configuration + " on " + r.machine + ".";
    // "none" is kept here, though known() turns it down: that a thing was absent is worth a note.
    for (const Condition& c : r.compared.conditions)
        if (c.label != "measured (UTC)" && c.value != "-" && c.value != "unknown") text += " " + c.label + ": " + c.value + ";";
    return text;
}

// "2026-12-14T18:14:34Z" as PTS writes a time, "2026-12-14 18:14:34".
std::string pts_time(const std::string& utc) {
    std::smatch m;
    // A time of any other form, the empty one included, gives this fixed date, so the file always
    // has a time in the same form.
    if (!std::regex_match(utc, m, std::regex("([0-9]{4}-[0-9]{2}-[0-9]{2})T([0-9]{2}:[0-9]{2}:[0-9]{2})Z")))
        return "1970-01-01 00:00:00";
    return m[1].str() + " " + m[2].str();
}

// One configuration on one machine, in two roles. In `entries` it gives a System its identifier,
// first record and latest time; in `results` there is one for each number of runs, which gathers
// the samples and programs.
struct Entry {
    std::string identifier;
    // Points into the caller's records, which must stay in place while the file is built.
    const ReportedRecord* first = nullptr;
    std::vector<double> samples;
    std::set<std::string> programs;
    std::string latest;  // time_utc of the latest record
};

std::string runs_words(std::size_t runs) { return std::to_string(runs) + (runs == 1 ? " run" : " runs"); }

std::string result_xml(std::size_t runs, const std::vector<const Entry*>& entries) {
    std::ostringstream out;
    out << "  <Result>\n    <Identifier>local/boxbench-" << pts_profile_version << "</Identifier>\n"
        << "    <Title>boxbench</Title>\n    <AppVersion>workload " << workload::version << "</AppVersion>\n"
        << "    <Arguments>--runs " << runs << "</Arguments>\n"
        << "    <Description>Runs Per Trial: " << runs_words(runs) << "</Description>\n"
        << "    <Scale>FPS</Scale>\n    <Proportion>HIB</Proportion>\n    <DisplayFormat>BAR_GRAPH</DisplayFormat>\n"
        << "    <Data>\n";
    // Each entry needs at least one sample, as the sum is divided by their number. Samples of
    // 100.0 and 101.0 give the raw text "100.0:101.0" and the value 100.5.
    for (const Entry* e : entries) {
        double sum = 0;
        std::string raw;
        for (const double sample : e->samples) {
            sum += sample;
            if (!raw.empty()) raw += ':';
            raw += one_decimal(sample);
        }
        // The set has already sorted the programs and dropped repeats, so the footnote names each
        // version and commit once.
        std::string programs;
        for (const std::string& p : e->programs) {
            if (!programs.empty()) programs += ", ";
            programs += p;
        }
        // dump() below is told to replace bytes that are not UTF-8; by default it would throw on
        // them and no file would be made.
        const nlohmann::json attributes = {{"install-footnote", programs}};
        out << "      <Entry>\n        <Identifier>" << xml_text(e->identifier) << "</Identifier>\n"
            << "        <Value>" << one_decimal(sum / static_cast<double>(e->samples.size())) << "</Value>\n"
            << "        <RawString>" << raw << "</RawString>\n"
            << "        <JSON>" << xml_text(attributes.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            << "</JSON>\n      </Entry>\n";
    }
    out << "    </Data>\n  </Result>\n";
    return out.str();
}

// The samples, each the median line's value as the profile's template
// reads it: one decimal.
double as_printed(double rate) { return std::stod(one_decimal(rate)); }

}  // namespace

std::string pts_result_file(const std::vector<ReportedRecord>& records, std::size_t& left_out) {
    // Entries by configuration and machine, in the order first met, and
    // for each number of runs per trial the entries that have it.
    std::map<std::pair<std::string, std::string>, Entry> entries;
    // These pointers stay good as entries are added, since a std::map does not move its elements.
    std::vector<Entry*> order;
    std::map<std::size_t, std::map<Entry*, Entry>> results;
    std::set<std::string> identifiers;
    left_out = 0;
    for (const ReportedRecord& r : records) {
        // A record needs a median, at least one run and all runs complete to be a sample; the
        // others are counted for the caller and leave no trace in the file.
        if (!all_complete(r) || r.compared.runs.empty() || !r.compared.median) {
            ++left_out;
            continue;
        }
        auto [place, added] = entries.try_emplace({r.configuration, r.machine});
        Entry& e = place->second;
        if (added) {
            std::string name = printable(r.configuration + ", " + r.machine, longest_identifier);
            // Different names can become alike once cut, so a number is added until the name is
            // new. The text is cut 8 shorter to leave room for it: " [2]" takes 4 characters.
            for (int n = 2; identifiers.count(name); ++n)
                name = printable(r.configuration + ", " + r.machine, longest_identifier - 8) + " [" + std::to_string(n) +
                       "]";
            identifiers.insert(name);
            e.identifier = name;
            e.first = &r;
            order.push_back(&e);
        }
        // Records of one entry with 3 runs and with 5 go to separate results, because the number
        // of runs is part of what a result is matched by. An empty sample list means the element
        // was just made.
        Entry& sampled = results[r.compared.runs.size()][&e];
        if (sampled.samples.empty()) {
            sampled.identifier = e.identifier;
            sampled.first = &r;
        }
        sampled.samples.push_back(as_printed(*r.compared.median));
        sampled.programs.insert("boxbench " + r.keys[version] + " (commit " + r.commit + ")");
        if (r.time_utc > sampled.latest) sampled.latest = r.time_utc;
        if (r.time_utc > e.latest) e.latest = r.time_utc;
    }
    // An empty text tells the caller that no record qualified; `left_out` then equals the number
    // of records.
    if (results.empty()) return "";
    std::ostringstream out;
    std::string latest;
    for (const Entry* e : order) latest = std::max(latest, e->latest);
    out << "<?xml version=\"1.0\"?>\n<PhoronixTestSuite>\n  <Generated>\n    <Title>boxbench records</Title>\n"
        << "    <LastModified>" << pts_time(latest) << "</LastModified>\n"
        << "    <TestClient>" << test_client << "</TestClient>\n"
        << "    <Description>boxbench records, one entry for each configuration and machine</Description>\n"
        << "  </Generated>\n";
    for (const Entry* e : order) {
        // Hardware, software and notes are those of the first record met for the entry, while the
        // time is that of its latest.
        const ReportedRecord& r = *e->first;
        out << "  <System>\n    <Identifier>" << xml_text(e->identifier) << "</Identifier>\n"
            << "    <Hardware>" << xml_text(hardware(r)) << "</Hardware>\n"
            << "    <Software>" << xml_text(software(r)) << "</Software>\n"
            << "    <User></User>\n    <TimeStamp>" << pts_time(e->latest) << "</TimeStamp>\n"
            << "    <TestClientVersion>" << test_client << "</TestClientVersion>\n"
            << "    <Notes>" << xml_text(notes(r)) << "</Notes>\n  </System>\n";
    }
    for (const auto& [runs, sampled] : results) {
        std::vector<const Entry*> in_order;
        // `sampled` is keyed by pointer and so sorted by address, which can change from run to
        // run. Going through `order` instead gives the entries in the same order as the Systems.
        for (Entry* e : order)
            if (const auto found = sampled.find(e); found != sampled.end()) in_order.push_back(&found->second);
        out << result_xml(runs, in_order);
    }
    out << "</PhoronixTestSuite>\n";
    return out.str();
}

bool write_pts_result(const std::string& dir, const std::string& text, std::string& error) {
    // Makes the last folder of the path alone; its parent must exist. One that is there already is
    // no error.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "\"" + dir + "\" could not be made: " + std::strerror(errno);
        return false;
    }
    struct stat about{};
    // EEXIST is also the answer when a plain file has the name, so the path is checked to be a
    // folder before anything is written under it.
    if (stat(dir.c_str(), &about) != 0 || !S_ISDIR(about.st_mode)) {
        error = "\"" + dir + "\" is not a folder";
        return false;
    }
    const std::string path = dir + "/composite.xml";
    if (std::ifstream there(path); there) {
        std::stringstream held;
        held << there.rdbuf();
        // A file already there is replaced only if it holds the mark that pts_result_file()
        // writes; without the mark it is left alone and the call fails.
        if (held.str().find(std::string("<TestClient>") + test_client + "</TestClient>") == std::string::npos) {
            error = "\"" + path + "\" is a result file boxbench report did not write: it is left as it is";
            return false;
        }
    }
    if (!write_whole_file(path, text, error)) {
        // `error` holds the reason from write_whole_file() and is read before it is assigned, so
        // the message keeps that reason at its end.
        error = "\"" + path + "\" could not be written: " + error;
        return false;
    }
    return true;
}
