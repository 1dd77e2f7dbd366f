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

#include "record/conditions.h"
#include "command/options.h"
#include "export.h"
#include "page.h"
#include "processor_time.h"
#include "record/read.h"
#include "record/text.h"
#include "record/whole_file.h"
#include "record/record_file.h"
#include "stalls.h"
#include "table.h"
#include "verdict.h"

namespace {

// Compares the records named on the command line and gives the result as text, files and an exit
// status. The arguments are checked in full first, then every record is read, and only then is
// anything put on standard output, so a refused command leaves no partial table there. One set of
// rows feeds the table, the verdict and the exported files, which keeps them in agreement. The
// exit status is settled last, from the verdict and the writes together.
const char* const usage =
    "usage: boxbench compare [--html PAGE] [--markdown FILE] [--csv FILE] [--fail-below RATIO] RECORD...\n";

struct Arguments {
    std::vector<std::string> files;
    // Empty: none asked for.
    std::string page, markdown, csv;
    // Kept beside the number because the verdict quotes it; being non-empty is also what tells
    // that a verdict was asked for.
    std::string fail_below;  // as given
    double below = 0;
};

const CommandLine command_line("boxbench compare", usage);

// For trouble met after the arguments were accepted: one line without the usage, and the status is
// returned for the caller to pass on, where command_line.refuse ends the process.
int refuse(const std::string& line) {
    command_line.say(line);
    return 2;
}

// A ratio as a CI job writes it, "0.95": a plain decimal number above 0.
bool ratio_of(const std::string& text, double& ratio) {
    // strtod would also take leading spaces, a sign, an exponent, hexadecimal, "inf" and "nan";
    // allowing digits and points alone shuts these out.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    ratio = std::strtod(text.c_str(), &end);
    // "0.9.5" fails because strtod stops at the second point, and "." because nothing is
    // converted. A number too long for a double becomes infinite and is refused, as is 0.
    return end == text.c_str() + text.size() && std::isfinite(ratio) && ratio > 0;
}

// The arguments, ending the process after --help or a usage error.
Arguments read_arguments(int argc, char** argv) {
    Arguments arguments;
    const std::vector<Option> options = {{"--help"},
                                         {"--fail-below", "a ratio"},
                                         {"--html", "a file name", true},
                                         {"--markdown", "a file name", true},
                                         {"--csv", "a file name", true}};
    command_line.read(
        argc, argv, options,
        [&](const std::string& name, const std::string& value) {
            // Acts as soon as it is reached, so an argument refused before it wins, while a
            // missing record or a clash of outputs, checked after reading, does not matter.
            if (name == "--help") {
                std::fputs(usage, stdout);
                std::fputs("Puts records of boxbench --json side by side: docs/compare.md.\n"
                           "  --html PAGE         the comparison as one HTML page\n"
                           "  --markdown FILE     its table in Markdown\n"
                           "  --csv FILE          its table in CSV\n"
                           "  --fail-below RATIO  exit 1 when a record's whole ratio interval to the first lies\n"
                           "                      below RATIO, 3 when some ratio has no interval to judge by\n",
                           stdout);
                std::exit(0);
            }
            if (name == "--fail-below") {
                arguments.fail_below = value;
                if (!ratio_of(value, arguments.below))
                    command_line.refuse("--fail-below takes a ratio above 0, such as 0.95, not \"" + value + "\"");
                return;
            }
            // read passes on only names from the table above, so what is neither of the first two
            // is --csv. An option given twice keeps its last value.
            std::string& file = name == "--html" ? arguments.page : name == "--markdown" ? arguments.markdown
                                                                                         : arguments.csv;
            file = value;
            // One stream cannot hold both for a script to read.
            if (file == "-") command_line.refuse(name + " - would put it into the table: give it a file");
        },
        [&](const std::string& file) { arguments.files.push_back(file); });
    // These checks wait until all arguments are read, since options and records may come in any
    // order. From here on there is at least one record, which records.front() relies on.
    if (arguments.files.empty()) command_line.refuse("no records given");
    if (!arguments.fail_below.empty() && arguments.files.size() < 2)
        command_line.refuse("--fail-below judges records against the first: name two or more");
    command_line.one_file_each(
        {{"--html", &arguments.page}, {"--markdown", &arguments.markdown}, {"--csv", &arguments.csv}});
    // "--csv new.json" where a record was meant would write over it.
    for (const std::string* output : {&arguments.page, &arguments.markdown, &arguments.csv})
        for (const std::string& record : arguments.files)
            if (!output->empty() && same_file(*output, record))
                command_line.refuse("\"" + *output + "\" is a record to compare, not a file to write");
    return arguments;
}

// Writes `text` to `path` where one was asked for; 4, after one line,
// where it could not be written, else 0.
int write_output(const std::string& path, const char* what, const std::string& text) {
    // An empty path means the option was not given, which is no failure.
    if (path.empty()) return 0;
    std::string error;
    if (write_whole_file(path, text, error)) return 0;
    // Called for its line alone: its 2 is dropped, so that a failed write stays distinct from bad
    // input.
    refuse(std::string("the ") + what + " could not be written to \"" + path + "\": " + error);
    return 4;
}

}  // namespace

// Returns the exit status: 2 for records that cannot be read or compared, 4 for a file not
// written, otherwise the verdict's, or 0 where none was asked for. Usage errors and --help end the
// process inside read_arguments instead.
int compare_records(int argc, char** argv) {
    const Arguments arguments = read_arguments(argc, argv);

    std::vector<ComparedRecord> records;
    // The order given is kept, since the first record is the one the others are judged against.
    // The first file that fails ends the command.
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

    // Warnings go to standard error, so that standard output holds just the comparison for a
    // script to read.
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
    text += spent_lines(records);
    const std::string stalls = stall_lines(records);
    if (!stalls.empty()) text += "\n" + stalls;
    // Stays empty without --fail-below, which the exit status below tells apart from a verdict
    // that passed.
    std::optional<Verdict> judged;
    if (!arguments.fail_below.empty()) {
        judged = verdict(rows, arguments.below, printable(arguments.fail_below, 30));
        text += "\n" + judged->line + "\n";
    }
    std::fputs(text.c_str(), stdout);
    // The table is sent out before any file is written, so it is there even where a write fails.
    std::fflush(stdout);

    int written = write_output(arguments.page, "page", page_html(records, rows, differing));
    // The larger status is kept, so one failed write does not stop the others from being tried,
    // nor does a later success hide it: 4 then 0 stays 4.
    written = std::max(written, write_output(arguments.markdown, "Markdown table",
                                             markdown_export(records, rows, differing)));
    written = std::max(written, write_output(arguments.csv, "CSV table", csv_export(records, rows)));
    // A regression found is the answer a job needs most; then a file asked
    // for and missing; then a question that could not be answered.
    if (judged && judged->status == verdict_failed) return verdict_failed;
    // With a page that failed, a verdict other than verdict_failed gives way to 4.
    if (written) return written;
    return judged ? judged->status : 0;
}
