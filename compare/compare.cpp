// boxbench compare (see compare.h): the arguments, the records, the table
// and the conditions on standard output, the page where one is asked for.
#include "compare.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conditions.h"
#include "page.h"
#include "record/read.h"
#include "record/text.h"
#include "record/whole_file.h"
#include "record_file.h"
#include "table.h"

namespace {

const char* const usage = "usage: boxbench compare [--html PAGE] RECORD...\n";

struct Arguments {
    std::vector<std::string> files;
    std::string page;  // empty: none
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

// The arguments, or the status to end with: 0 after --help, 2 after a
// usage error.
int read_arguments(int argc, char** argv, Arguments& arguments) {
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options_end || argument.empty() || argument[0] != '-') {
            arguments.files.push_back(argument);
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help") {
            std::fputs(usage, stdout);
            std::fputs("Puts records of boxbench --json side by side: docs/compare.md.\n", stdout);
            return 0;
        } else if (argument == "--html" || argument.rfind("--html=", 0) == 0) {
            if (argument == "--html" && i + 1 >= argc) return usage_error("--html needs a file name");
            arguments.page = argument == "--html" ? argv[++i] : argument.substr(7);
            if (arguments.page.empty()) return usage_error("--html needs a file name");
            // One stream cannot hold both for a script to read.
            if (arguments.page == "-") return usage_error("--html - would put the page into the table: give it a file");
        } else {
            return usage_error("unknown option \"" + argument + "\"");
        }
    }
    if (arguments.files.empty()) return usage_error("no records given");
    return -1;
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

    const std::vector<Row> rows = table_rows(records);
    std::vector<std::vector<Condition>> conditions;
    for (const ComparedRecord& r : records) conditions.push_back(r.conditions);
    const std::vector<std::string> differing = differing_conditions(conditions);
    std::string text = table_text(rows) + "\n";
    if (differing.empty()) text += "conditions: the same in every record\n";
    for (const std::string& line : differing) text += line + "\n";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);

    if (arguments.page.empty()) return 0;
    std::string error;
    if (!write_whole_file(arguments.page, page_html(records, rows, differing), error)) {
        refuse("the page could not be written to \"" + arguments.page + "\": " + error);
        return 4;
    }
    return 0;
}
