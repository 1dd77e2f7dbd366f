// boxbench compare (see compare.h): the arguments, the records, the table
// and the conditions on standard output, the page where one is asked for.
#include "compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conditions.h"
#include "export.h"
#include "page.h"
#include "record/read.h"
#include "record/text.h"
#include "record/whole_file.h"
#include "record_file.h"
#include "table.h"
#include "verdict.h"

namespace {

const char* const usage =
    "usage: boxbench compare [--html PAGE] [--markdown FILE] [--csv FILE] [--fail-below RATIO] RECORD...\n";

struct Arguments {
    std::vector<std::string> files;
    // Empty: none asked for.
    std::string page, markdown, csv;
    std::string fail_below;  // as given
    double below = 0;
};

int refuse(const std::string& line) {
    std::fprintf(stderr, "boxbench compare: %s\n", printable(line, 300).c_str());
    return 2;
}

int usage_error(const std::string& line) {
    refuse(line);
    std::fputs(usage, stderr);
    return 2;
}

// A ratio as a CI job writes it, "0.95": a plain decimal number above 0.
bool ratio_of(const std::string& text, double& ratio) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    ratio = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(ratio) && ratio > 0;
}

// The value of an option `name` given as "--name VALUE" or "--name=VALUE"
// at argv[i]: true, with `value` set and `i` past it, where argv[i] is one;
// `error` says what is wrong with it.
bool option_value(const char* name, int argc, char** argv, int& i, std::string& value, std::string& error) {
    const std::string argument = argv[i];
    std::string option = "--";
    option += name;
    if (argument != option && (argument.rfind(option, 0) != 0 || argument[option.size()] != '=')) return false;
    if (argument == option && i + 1 >= argc) {
        error = option + " needs a value";
        return true;
    }
    value = argument == option ? argv[++i] : argument.substr(option.size() + 1);
    if (value.empty()) error = option + " needs a value";
    return true;
}

// What is wrong with an output option's file, after its name.
std::string file_problem(const std::string& error) {
    return error.find("needs a value") != std::string::npos ? "needs a file name" : "- " + error;
}

// An option naming a file to write at argv[i] (--html, --markdown, --csv):
// its name, with the file kept and `i` past it, or null where argv[i] is
// none of them. `error` is set for a missing or unusable file name.
const char* output_option(int argc, char** argv, int& i, Arguments& arguments, std::string& error) {
    const std::pair<const char*, std::string*> outputs[] = {
        {"html", &arguments.page}, {"markdown", &arguments.markdown}, {"csv", &arguments.csv}};
    for (const auto& [name, file] : outputs) {
        if (!option_value(name, argc, argv, i, *file, error)) continue;
        // One stream cannot hold both for a script to read.
        if (error.empty() && *file == "-") error = "would put it into the table: give it a file";
        return name;
    }
    return nullptr;
}

// The arguments, or the status to end with: 0 after --help, 2 after a
// usage error.
int read_arguments(int argc, char** argv, Arguments& arguments) {
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string error;
        if (options_end || argument.empty() || argument[0] != '-') {
            arguments.files.push_back(argument);
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help") {
            std::fputs(usage, stdout);
            std::fputs("Puts records of boxbench --json side by side: docs/compare.md.\n"
                       "  --html PAGE         the comparison as one HTML page\n"
                       "  --markdown FILE     its table in Markdown\n"
                       "  --csv FILE          its table in CSV\n"
                       "  --fail-below RATIO  exit 1 when a record's whole ratio interval to the first lies\n"
                       "                      below RATIO, 3 when some ratio has no interval to judge by\n",
                       stdout);
            return 0;
        } else if (option_value("fail-below", argc, argv, i, arguments.fail_below, error)) {
            // One line: the ratio is what is wrong, not the command's shape.
            if (!error.empty() || !ratio_of(arguments.fail_below, arguments.below))
                return refuse("--fail-below takes a ratio above 0, such as 0.95, not \"" + arguments.fail_below +
                              "\"");
        } else if (const char* name = output_option(argc, argv, i, arguments, error)) {
            if (!error.empty()) return usage_error(std::string("--") + name + " " + file_problem(error));
        } else {
            return usage_error("unknown option \"" + argument + "\"");
        }
    }
    if (arguments.files.empty()) return usage_error("no records given");
    if (!arguments.fail_below.empty() && arguments.files.size() < 2)
        return usage_error("--fail-below judges records against the first: name two or more");
    const std::vector<std::string> outputs = {arguments.page, arguments.markdown, arguments.csv};
    for (std::size_t a = 0; a < outputs.size(); ++a)
        for (std::size_t b = a + 1; b < outputs.size(); ++b)
            if (!outputs[a].empty() && outputs[a] == outputs[b])
                return usage_error("\"" + outputs[a] + "\" is named for two outputs");
    return -1;
}

// Writes `text` to `path` where one was asked for; 4, after one line,
// where it could not be written, else 0.
int write_output(const std::string& path, const char* what, const std::string& text) {
    if (path.empty()) return 0;
    std::string error;
    if (write_whole_file(path, text, error)) return 0;
    refuse(std::string("the ") + what + " could not be written to \"" + path + "\": " + error);
    return 4;
}

}  // namespace

int compare_records(int argc, char** argv) {
    Arguments arguments;
    if (const int status = read_arguments(argc, argv, arguments); status >= 0) return status;

    std::vector<ComparedRecord> records;
    for (const std::string& file : arguments.files) {
        try {
            records.push_back(read_record(file));
        } catch (const NotARecord& why) {
            return refuse(file + ": " + why.what());
        } catch (const std::exception& why) {
            return refuse(file + ": cannot be read (" + why.what() + ")");
        }
    }
    // Different workloads measure different things: their rates do not compare.
    for (const ComparedRecord& r : records)
        if (r.workload_version != records.front().workload_version)
            return refuse("records of different workloads are not compared: " + records.front().file +
                          " is of workload " + std::to_string(records.front().workload_version) + ", " + r.file +
                          " of workload " + std::to_string(r.workload_version));

    for (const ComparedRecord& r : records)
        for (const std::string& warning : r.warnings)
            std::fprintf(stderr, "boxbench compare: warning: %s: %s\n", printable(r.file, 300).c_str(),
                         warning.c_str());

    const std::vector<Row> rows = table_rows(records);
    std::vector<std::vector<Condition>> conditions;
    for (const ComparedRecord& r : records) conditions.push_back(r.conditions);
    const std::vector<std::string> differing = differing_conditions(conditions);
    std::string text = table_text(rows) + "\n";
    if (differing.empty()) text += "conditions: the same in every record\n";
    for (const std::string& line : differing) text += line + "\n";
    std::optional<Verdict> judged;
    if (!arguments.fail_below.empty()) {
        judged = verdict(rows, arguments.below, printable(arguments.fail_below, 30));
        text += "\n" + judged->line + "\n";
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);

    int written = write_output(arguments.page, "page", page_html(records, rows, differing));
    written = std::max(written, write_output(arguments.markdown, "Markdown table",
                                             markdown_export(records, rows, differing)));
    written = std::max(written, write_output(arguments.csv, "CSV table", csv_export(records, rows)));
    // A regression found is the answer a job needs most; then a file asked
    // for and missing; then a question that could not be answered.
    if (judged && judged->status == verdict_failed) return verdict_failed;
    if (written) return written;
    return judged ? judged->status : 0;
}
