// boxbench report (see report.h): the arguments, the files, the records,
// then the page and the exports, each written whole or not at all.
#include "report.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command/options.h"
#include "entry.h"
#include "inputs.h"
#include "machines.h"
#include "page.h"
#include "pts_result.h"
#include "record/file_id.h"
#include "record/read.h"
#include "record/text.h"
#include "record/whole_file.h"
#include "table.h"
#include "views.h"

namespace {

const char* const usage =
    "usage: boxbench report PATH... --html PAGE [--csv FILE] [--markdown FILE] [--pts-result DIR] [--strict]\n"
    "       boxbench report PATH... --pts-result DIR [--strict]\n";

struct Arguments {
    std::vector<std::string> paths;
    std::string page, csv, markdown, pts_result;  // empty: none
    bool strict = false;
};

const CommandLine command_line("boxbench report", usage);

void say(const std::string& line) { command_line.say(line); }

int refuse(const std::string& line) {
    say(line);
    return 2;
}

// The arguments, ending the process after --help or a usage error.
Arguments read_arguments(int argc, char** argv) {
    Arguments a;
    const std::vector<Option> options = {{"--help"},
                                         {"--strict"},
                                         {"--html", "a file name", true},
                                         {"--csv", "a file name", true},
                                         {"--markdown", "a file name", true},
                                         {"--pts-result", "a file name", true}};
    command_line.read(
        argc, argv, options,
        [&](const std::string& name, const std::string& value) {
            if (name == "--help") {
                std::fputs(usage, stdout);
                std::fputs("Makes one page of records of boxbench --json and folders of them: docs/report.md.\n",
                           stdout);
                std::exit(0);
            }
            if (name == "--strict") a.strict = true;
            if (name == "--html") a.page = value;
            if (name == "--csv") a.csv = value;
            if (name == "--markdown") a.markdown = value;
            if (name == "--pts-result") a.pts_result = value;
        },
        [&](const std::string& path) { a.paths.push_back(path); });
    if (a.paths.empty()) command_line.refuse("no records or folders given");
    if (a.page.empty() && a.pts_result.empty()) command_line.refuse("no page named: --html PAGE");
    command_line.one_file_each({{"--html", &a.page}, {"--csv", &a.csv}, {"--markdown", &a.markdown}});
    return a;
}

// Different workloads measure different things: their records never
// share a page. The first file of each workload is named.
std::string mixed_workloads(const std::vector<ReportedRecord>& records) {
    std::map<int, const std::string*> first_of;
    for (const ReportedRecord& r : records) first_of.emplace(r.compared.workload_version, &r.compared.file);
    if (first_of.size() < 2) return "";
    std::string line = "records of different workloads are not put on one page: ";
    bool first = true;
    for (const auto& [workload, file] : first_of) {
        line += (first ? "" : ", ") + *file + " is of workload " + std::to_string(workload);
        first = false;
    }
    return line + "; give the records of one workload";
}

std::string megabytes(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

int report_records(int argc, char** argv) {
    const Arguments arguments = read_arguments(argc, argv);

    const Inputs inputs = input_files(arguments.paths);
    // "--html a.json" where a record was meant would write over it, by
    // whatever name.
    for (const std::string* output : {&arguments.page, &arguments.csv, &arguments.markdown}) {
        const std::optional<FileId> id = output->empty() ? std::nullopt : file_id(*output);
        if (id && inputs.ids.count(*id))
            command_line.refuse("\"" + *output + "\" is one of the records read, not a file to write");
    }
    std::size_t left_out = 0;
    for (const std::string& problem : inputs.problems) {
        say(problem);
        ++left_out;
    }
    std::vector<ReportedRecord> records;
    for (const std::string& file : inputs.files) {
        try {
            records.push_back(reported_record(read_record_file(file), file));
        } catch (const NotARecord& why) {
            say(file + ": " + why.what());
            ++left_out;
        } catch (const std::exception& why) {
            say(file + ": cannot be read (" + why.what() + ")");
            ++left_out;
        }
        if (static_cast<long long>(records.size()) > most_records)
            return refuse("more than " + std::to_string(most_records) +
                          " records, more than one page holds: nothing written; report on fewer folders");
    }
    if (arguments.strict && left_out)
        return refuse(std::to_string(left_out) + (left_out == 1 ? " file is" : " files are") +
                      " not a record (--strict): nothing written");
    if (records.empty())
        return refuse(inputs.files.empty() && !left_out ? "no records found in what was given: nothing written"
                                                        : "no records among the files given: nothing written");
    if (const std::string mixed = mixed_workloads(records); !mixed.empty()) return refuse(mixed);
    tell_machines_apart(records);
    if (!arguments.pts_result.empty()) {
        std::size_t not_measured = 0;
        const std::string result = pts_result_file(records, not_measured);
        if (not_measured)
            say(std::to_string(not_measured) + (not_measured == 1 ? " record has" : " records have") +
                " a run that is not complete, left out of the result file as PTS drops such a trial");
        if (result.empty()) return refuse("no record with every run complete: no result file written");
        std::string error;
        if (!write_pts_result(arguments.pts_result, result, error)) {
            say(error);
            return 4;
        }
        if (arguments.page.empty()) {
            if (!left_out) return 0;
            say(std::to_string(left_out) + (left_out == 1 ? " file" : " files") + " left out");
            return 3;
        }
    }

    std::size_t runs = 0;
    for (const ReportedRecord& r : records) runs += r.compared.runs.size();
    const bool runs_left_out = runs > most_runs_on_page;
    if (runs_left_out)
        say("the records hold " + std::to_string(runs) + " runs, more than the page holds (" +
            std::to_string(most_runs_on_page) + "): their runs are left out of it");

    // A page too large is made again without its runs, then without its
    // histories, each said in one line; one too large even then is not made.
    const int workload = records.front().compared.workload_version;
    const std::vector<History> all_histories = histories(records);
    PageInputs page_inputs{records, all_histories, workload, runs_left_out, false};
    std::string page = report_page(page_inputs);
    const std::string limit = megabytes(most_page_bytes);
    if (!page_inputs.runs_left_out && page.size() > most_page_bytes) {
        say("the page would be " + megabytes(page.size()) + " with the runs, more than " + limit +
            ": their runs are left out of it");
        page_inputs.runs_left_out = true;
        page = report_page(page_inputs);
    }
    if (page.size() > most_page_bytes) {
        say("the page would be " + megabytes(page.size()) + " with the histories, more than " + limit +
            ": they are left out of it");
        page_inputs.histories_left_out = true;
        page = report_page(page_inputs);
    }
    if (page.size() > most_page_bytes)
        return refuse("the page would be " + megabytes(page.size()) + " even so, more than " + limit +
                      ": nothing written; report on fewer records");
    const std::vector<std::pair<const std::string*, std::string>> outputs = {
        {&arguments.page, std::move(page)},
        {&arguments.csv, arguments.csv.empty() ? "" : table_csv(records)},
        {&arguments.markdown, arguments.markdown.empty() ? "" : table_markdown(records)}};
    for (const auto& [path, text] : outputs) {
        if (path->empty()) continue;
        std::string error;
        if (!write_whole_file(*path, text, error)) {
            say("\"" + *path + "\" could not be written: " + error);
            return 4;
        }
    }
    if (!left_out) return 0;
    say(std::to_string(left_out) + (left_out == 1 ? " file" : " files") + " left out; the page holds the other " +
        std::to_string(records.size()) + (records.size() == 1 ? " record" : " records"));
    return 3;
}
