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
#include "record/file_id.h"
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

// Whether argv[i] is the option `name`, given as "--name VALUE" or
// "--name=VALUE": then `value` holds the value (empty where none was
// given) and `i` is past it.
bool option_value(const char* name, int argc, char** argv, int& i, std::string& value) {
    const std::string argument = argv[i];
    std::string option = "--";
    option += name;
    if (argument == option) {
        value = i + 1 < argc ? argv[++i] : "";
        return true;
    }
    if (argument.rfind(option, 0) != 0 || argument[option.size()] != '=') return false;
    value = argument.substr(option.size() + 1);
    return true;
}

// Whether argv[i] names a file to write (--html, --markdown, --csv): then
// `name` is the option's, and `file` where `arguments` keeps it.
bool output_option(int argc, char** argv, int& i, Arguments& arguments, const char*& name, std::string*& file) {
    const std::pair<const char*, std::string*> outputs[] = {
        {"html", &arguments.page}, {"markdown", &arguments.markdown}, {"csv", &arguments.csv}};
    for (const auto& [option, kept] : outputs)
        if (option_value(option, argc, argv, i, *kept)) {
            name = option;
            file = kept;
            return true;
        }
    return false;
}

// The arguments, or the status to end with: 0 after --help, 2 after a
// usage error.
int read_arguments(int argc, char** argv, Arguments& arguments) {
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        const char* name = nullptr;
        std::string* file = nullptr;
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
        } else if (option_value("fail-below", argc, argv, i, arguments.fail_below)) {
            // One line: the ratio is what is wrong, not the command's shape.
            if (!ratio_of(arguments.fail_below, arguments.below))
                return refuse("--fail-below takes a ratio above 0, such as 0.95, not \"" + arguments.fail_below +
                              "\"");
        } else if (output_option(argc, argv, i, arguments, name, file)) {
            const std::string option = std::string("--") + name;
            if (file->empty()) return usage_error(option + " needs a file name");
            // One stream cannot hold both for a script to read.
            if (*file == "-") return usage_error(option + " - would put it into the table: give it a file");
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
            if (!outputs[a].empty() && (outputs[a] == outputs[b] || (file_id(outputs[a]) &&
                                                                     file_id(outputs[a]) == file_id(outputs[b]))))
                return usage_error("\"" + outputs[a] + "\" is named for two outputs");
    // "--csv new.json" where a record was meant would write over it.
    for (const std::string& output : outputs)
        for (const std::string& record : arguments.files) {
            const std::optional<FileId> id = output.empty() ? std::nullopt : file_id(output);
            if (!output.empty() && (output == record || (id && id == file_id(record))))
                return usage_error("\"" + output + "\" is a record to compare, not a file to write");
        }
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
