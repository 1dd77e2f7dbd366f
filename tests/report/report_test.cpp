// boxbench report as a script meets it: records of real runs (six on
// Xvfb under openbox, three on headless sway, six in memory), made once
// and shared by every case, and copies of them with rates, dates and
// machines changed. The page, its CSV and Markdown, the same bytes from
// the same inputs, the workload rule, files that are not records, and the
// page's limits. What the page's script does in a browser is
// tests/report/page.test.mjs's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/support/compositor.h"
#include "tests/support/exports.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Made once; not copied, or a copy's end would remove the folder.
struct Records {
    Records() = default;
    Records(const Records&) = delete;
    std::string dir;
    RealRecord x11, wayland, memory;
    std::string failure;  // why they could not be made

    ~Records() {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

void make_records(Records& r) {
    char dir[] = "/tmp/boxbench-test-report-XXXXXX";
    if (!mkdtemp(dir)) {
        r.failure = "mkdtemp failed";
        return;
    }
    r.dir = dir;
    fs::create_directories(r.dir + "/real");
    // Six runs: the fewest with an interval of the median.
    r.x11 = {r.dir + "/real/x11.json", 6, "", "", "", ""};
    r.wayland = {r.dir + "/real/wayland.json", 3, "", "", "", ""};
    r.memory = {r.dir + "/real/memory.json", 6, "", "", "", ""};
    {
        XSession x;
        r.failure = x.ok() ? record_real_runs(on_display(x.name()), r.x11) : "Xvfb with openbox did not start";
        if (!r.failure.empty()) r.failure = "on Xvfb: " + r.failure;
    }
    if (!r.failure.empty()) return;
    {
        Compositor sway;
        r.failure = sway.ok() ? record_real_runs(sway.client_environment(), r.wayland) : sway.failure();
        if (!r.failure.empty()) r.failure = "on sway: " + r.failure;
    }
    if (!r.failure.empty()) return;
    r.failure = record_real_runs({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"BOXBENCH_WINDOW_SYSTEM", "memory"}},
                                 r.memory);
    if (!r.failure.empty()) r.failure = "in memory: " + r.failure;
}

const Records& records() {
    static Records made;
    static const bool filled = (make_records(made), true);
    (void)filled;
    return made;
}

struct Outcome {
    int exit_code = -1, signal = 0;
    std::string out, err;
};

// Under AddressSanitizer (make test-sanitizers) its full unwind on every
// allocation, which the leak suppressions of the font libraries need, made
// a report of 10,000 records seven times slower, past a minute on two
// cores. boxbench report loads no font library: a leak of its own is
// still found with the fast unwind.
Environment report_environment() {
    Environment environment = on_display("");
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        environment.emplace_back("ASAN_OPTIONS", std::string(asan) + ":fast_unwind_on_malloc=1");
    return environment;
}

Outcome report(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {built_binary("boxbench"), "report"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process run(argv, report_environment());
    if (!run.wait(120s)) {
        ADD_FAILURE() << "boxbench report did not end within 120 s";
        return {};
    }
    return {run.exit_code(), run.signal(), run.output(), run.errors()};
}

// A folder of its own under the records' folder, made anew.
std::string folder(const std::string& name) {
    const std::string dir = records().dir + "/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string copy_of(const std::string& path, const std::string& copy, const std::function<void(Json&)>& change) {
    Json record = Json::parse(read_file(path));
    change(record);
    fs::create_directories(fs::path(copy).parent_path());
    write_file(copy, record.dump());
    return copy;
}

// Every run's rate, and the summary's, `factor` times the record's own.
void scale_rates(Json& record, double factor) {
    for (Json& run : record["runs"])
        if (!run["rate"].is_null()) set_run_rate(run, run["rate"].get<double>() * factor);
    Json& summary = record["summary"];
    for (const char* rate : {"median", "lowest", "highest"})
        if (!summary[rate].is_null()) summary[rate] = summary[rate].get<double>() * factor;
    if (!summary["interval"].is_null())
        for (const char* end : {"low", "high"}) summary["interval"][end] = summary["interval"][end].get<double>() * factor;
}

// The record's six runs at `median` within a percent, its summary to
// match: a record whose spread a test knows.
void steady_runs(Json& record, double median) {
    const double shares[] = {0.99, 1.0, 1.01, 0.995, 1.005, 1.0};
    for (std::size_t i = 0; i < record["runs"].size(); ++i) set_run_rate(record["runs"][i], median * shares[i % 6]);
    Json& summary = record["summary"];
    summary["median"] = median;
    summary["lowest"] = median * 0.99;
    summary["highest"] = median * 1.01;
    if (!summary["interval"].is_null()) {
        summary["interval"]["low"] = median * 0.99;
        summary["interval"]["high"] = median * 1.01;
    }
}

// The table rows of `html` whose cells match: each row's cells' text.
std::vector<std::vector<std::string>> rows_of(const std::string& html, const std::string& table_start) {
    const std::size_t start = html.find(table_start);
    if (start == std::string::npos) return {};
    const std::size_t end = html.find("</table>", start);
    const std::string table = html.substr(start, end - start);
    std::vector<std::vector<std::string>> rows;
    const std::regex row("<tr[^>]*>([\\s\\S]*?)</tr>"), cell("<t[dh][^>]*>([\\s\\S]*?)</t[dh]>");
    for (auto r = std::sregex_iterator(table.begin(), table.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string inside = (*r)[1];
        rows.emplace_back();
        for (auto c = std::sregex_iterator(inside.begin(), inside.end(), cell); c != std::sregex_iterator(); ++c)
            rows.back().push_back((*c)[1]);
    }
    return rows;
}

// The page's data block, as JSON.
Json page_data(const std::string& html) {
    const std::string open = "<script type=\"application/json\" id=\"report-data\">";
    const std::size_t start = html.find(open);
    if (start == std::string::npos) return nullptr;
    const std::size_t end = html.find("</script>", start);
    return Json::parse(html.substr(start + open.size(), end - start - open.size()), nullptr, false);
}

// Text as the page writes it: & < > " ' and / as character references.
std::string html_path(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '/': out += "&#47;"; break;
            default: out += c;
        }
    }
    return out;
}

class Report : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(records().failure, ""); }
    const RealRecord& x11 = records().x11;
    const RealRecord& wayland = records().wayland;
    const RealRecord& memory = records().memory;
};

TEST_F(Report, RealRecordsOfEachWindowSystemStandOnThePageAndInTheExports) {
    const std::string out = folder("out-real");
    const Outcome o = report({records().dir + "/real", "--html", out + "/page.html", "--csv", out + "/table.csv",
                              "--markdown=" + out + "/table.md"});
    EXPECT_EQ(o.signal, 0);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "");
    const auto csv = csv_rows(out + "/table.csv");
    ASSERT_EQ(csv.size(), 4u) << read_file(out + "/table.csv");
    // In the order of their files' names: memory, wayland, x11.
    const RealRecord* made[] = {&memory, &wayland, &x11};
    const std::regex configurations[] = {std::regex("in memory \\(pixman [0-9.]+\\)"),
                                         std::regex("Wayland on sway( [0-9.]+)?"),
                                         std::regex("Xvfb [0-9]+\\.[0-9]+\\.[0-9]+, Openbox")};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(made[i]->path);
        const std::vector<std::string>& row = csv[i + 1];
        ASSERT_EQ(row.size(), 12u);
        const Json record = read_record(made[i]->path);
        EXPECT_EQ(row[0], made[i]->path);
        EXPECT_EQ(row[1], made[i]->median);
        EXPECT_EQ(row[2].empty() ? "" : row[2] + " to " + row[3], made[i]->interval);
        EXPECT_EQ(row[4], std::to_string(made[i]->runs));
        EXPECT_TRUE(std::regex_match(row[6], configurations[i])) << row[6];
        const Json& machine = record["conditions"]["machine"];
        const auto number = [](const Json& n) { return n.is_null() ? std::string("unknown") : std::to_string(n.get<int>()); };
        EXPECT_EQ(row[7].rfind(machine["cpu_model"].get<std::string>() + " x " +
                                   std::to_string(machine["cpu_count"].get<int>()) + " (" +
                                   machine["cpu_vendor"].get<std::string>() + " family " +
                                   number(machine["cpu_family"]) + " model " + number(machine["cpu_model_number"]) +
                                   " stepping " + number(machine["cpu_stepping"]) + "), ",
                               0),
                  0u)
            << row[7];
        // The kernel's build string changes on the same hardware.
        EXPECT_EQ(row[7].find(machine["kernel"].get<std::string>()), std::string::npos) << row[7];
        // Each record's median as a share of the ceiling it measured, over
        // the processor time the ceiling's frames took.
        ASSERT_TRUE(machine["ceiling"].is_object()) << record.dump();
        char share[32];
        std::snprintf(share, sizeof share, "%.3f",
                      made[i]->median_rate / machine["ceiling"]["processor_rate"].get<double>());
        EXPECT_EQ(row[11], share);
        EXPECT_EQ(row[8], record["program"]["commit"]);
        EXPECT_EQ(row[9], record["conditions"]["time_utc"]);
    }
    EXPECT_NE(csv[2][10].find("only 3 complete runs"), std::string::npos) << csv[2][10];
    // The processor as Debian's lscpu reads it.
    std::string lscpu;
    if (FILE* pipe = popen("LC_ALL=C lscpu", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) lscpu += line;
        pclose(pipe);
    }
    const Json record = read_record(x11.path);
    const Json& machine = record["conditions"]["machine"];
    const auto said = [&](const std::string& key) {
        std::smatch found;
        return std::regex_search(lscpu, found, std::regex("\n" + key + ": *([^\n]*)")) ? found[1].str() : "";
    };
    EXPECT_EQ(said("Vendor ID"), machine["cpu_vendor"]) << lscpu;
    EXPECT_EQ(said("CPU family"), std::to_string(machine["cpu_family"].get<int>())) << lscpu;
    EXPECT_EQ(said("Model"), std::to_string(machine["cpu_model_number"].get<int>())) << lscpu;
    EXPECT_EQ(said("Stepping"), std::to_string(machine["cpu_stepping"].get<int>())) << lscpu;
    EXPECT_EQ(said("Hypervisor vendor"), machine["hypervisor"].is_null() ? "" : machine["hypervisor"].get<std::string>())
        << lscpu;

    const std::string html = read_file(out + "/page.html");
    const auto table = rows_of(html, "<table id=\"records\"");
    ASSERT_EQ(table.size(), 4u) << html;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(table[i + 1].size(), 10u);
        EXPECT_EQ(table[i + 1][1], html_path(made[i]->path));
        EXPECT_EQ(table[i + 1][2], made[i]->median);
    }
    // The same machine on three window systems: one row of the matrix.
    const auto matrix = rows_of(html, "<table id=\"matrix\">");
    ASSERT_EQ(matrix.size(), 2u) << html;
    // Columns in the order of their names' bytes.
    EXPECT_EQ(matrix[0], (std::vector<std::string>{"machine", "Wayland on sway", "X11 on Xvfb", "in memory"}));
    EXPECT_EQ(matrix[1][1].substr(0, matrix[1][1].find(' ')), wayland.median);
    EXPECT_EQ(matrix[1][3].substr(0, matrix[1][3].find(' ')), memory.median);
    EXPECT_NE(matrix[1][1].find("(1.000)"), std::string::npos) << matrix[1][1];
    EXPECT_EQ(read_file(out + "/table.md").substr(0, 10), "| record |");
    // The pictures stand in the page as it is written, before any script:
    // one machine, a dot for each of its three configurations, and a cell
    // of the heat map for each.
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = html.find(text); at != std::string::npos; at = html.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<svg class=\"dots\""), 1u);
    EXPECT_EQ(count("<circle class=\"dot"), 3u);
    EXPECT_EQ(count("<g class=\"cell\""), 3u);
    EXPECT_NE(html.find("▲ "), std::string::npos) << "the Wayland record of 3 runs has no interval";
}

// The order of the command line and the spelling of a folder change
// nothing: the files are read in the order of their names.
TEST_F(Report, TheSameInputsGiveTheSameBytesInAnyOrder) {
    const std::string in = folder("in-order");
    std::vector<std::string> files;
    for (int day = 1; day <= 4; ++day)
        files.push_back(copy_of(x11.path, in + "/day" + std::to_string(day) + ".json", [&](Json& r) {
            r["conditions"]["time_utc"] = "2026-12-0" + std::to_string(day) + "T10:00:00Z";
            scale_rates(r, 1 + 0.1 * day);
        }));
    files.push_back(copy_of(wayland.path, in + "/sub/wayland.json", [](Json&) {}));
    const std::string out = folder("out-order");
    const auto made = [&](const std::vector<std::string>& inputs, const std::string& name) {
        std::vector<std::string> arguments = inputs;
        for (const char* kind : {"html", "csv", "markdown"})
            arguments.insert(arguments.end(), {std::string("--") + kind, out + "/" + name + "." + kind});
        const Outcome o = report(arguments);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        return read_file(out + "/" + name + ".html") + read_file(out + "/" + name + ".csv") +
               read_file(out + "/" + name + ".markdown");
    };
    const std::string first = made({in}, "a");
    ASSERT_NE(first, "");
    EXPECT_EQ(made({in + "/"}, "b"), first);
    std::vector<std::string> shuffled = {files[3], files[0], files[4], files[2], files[1], files[0]};
    EXPECT_EQ(made(shuffled, "c"), first);
    std::reverse(files.begin(), files.end());
    EXPECT_EQ(made(files, "d"), first);
}

// What a window manager or a machine says of itself stands on the page,
// in the CSV and in the Markdown as text, whatever it holds.
TEST_F(Report, EveryStringFromARecordIsEscapedForItsFormat) {
    const char* const hostile = "</script><script>alert(1)</script>|*a*_b_[d](e)&amp;\"h,\ni http://example.com";
    const char* const shown = "</script><script>alert(1)</script>|*a*_b_[d](e)&amp;\"h,?i http://example.com";
    const std::string in = folder("in-hostile");
    copy_of(x11.path, in + "/hostile.json", [&](Json& r) {
        r["conditions"]["window_system"]["window_manager"] = hostile;
        r["conditions"]["machine"]["cpu_model"] = "=HYPERLINK(\"x\") www.example.com";
        r["runs"][0]["complete"] = false;
        r["runs"][0]["stop_frame"] = 12;
        r["runs"][0]["reason"] = hostile;
        r["summary"]["complete_runs"] = 5;
    });
    copy_of(x11.path, in + "/plain.json", [](Json&) {});
    const std::string out = folder("out-hostile");
    const Outcome o = report({in, "--html", out + "/page.html", "--csv", out + "/table.csv", "--markdown",
                              out + "/table.md"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::string html = read_file(out + "/page.html");
    // Two scripts: the data block and the page's own, nothing in between.
    std::size_t scripts = 0;
    for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) ++scripts;
    EXPECT_EQ(scripts, 2u);
    EXPECT_EQ(html.find("alert(1)</script>"), std::string::npos);
    EXPECT_NE(html.find(html_path(shown)), std::string::npos);
    for (const char* reference : {"https:", "src=", "href=\"h"})
        EXPECT_EQ(html.find(reference), std::string::npos) << reference << " on the page";
    EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                        "style-src 'unsafe-inline'; script-src 'sha256-"),
              std::string::npos);
    const Json data = page_data(html);
    ASSERT_FALSE(data.is_discarded());
    const auto& strings = data["strings"];
    EXPECT_NE(std::find(strings.begin(), strings.end(), Json("stopped at frame 12: " + std::string(shown))),
              strings.end())
        << "the stop's reason, as the data block holds it";

    const auto csv = csv_rows(out + "/table.csv");
    ASSERT_EQ(csv.size(), 3u) << read_file(out + "/table.csv");
    EXPECT_EQ(csv[1][6].rfind("Xvfb ", 0), 0u) << csv[1][6];
    EXPECT_EQ(csv[1][6].substr(csv[1][6].find(", ")), ", " + std::string(shown));
    EXPECT_EQ(csv[1][7].rfind("'=HYPERLINK(\"x\") www.example.com x ", 0), 0u) << csv[1][7];
    EXPECT_NE(csv[1][10].find("1 of 6 runs"), std::string::npos) << csv[1][10];

    const std::string md = rendered_markdown(out + "/table.md");
    ASSERT_NE(md, "") << read_file(out + "/table.md");
    EXPECT_FALSE(std::regex_search(md, std::regex("<(script|em|strong|a|del)[ >]"))) << md;
    const auto rows = rows_of(md, "<table>");
    ASSERT_EQ(rows.size(), 3u) << md;
    for (const auto& row : rows) EXPECT_EQ(row.size(), 9u) << md;
    // The cell whole, as cmark-gfm writes text (GitHub drops a row's cells
    // past the heading's count, so a count alone would not tell).
    std::string as_html;
    for (const char c : csv[1][6])
        as_html += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
    EXPECT_EQ(rows[1][4], as_html) << md;
}

TEST_F(Report, RecordsOfDifferentWorkloadsAreNotPutOnOnePage) {
    const std::string in = folder("in-workloads");
    const std::string one = copy_of(x11.path, in + "/a.json", [](Json&) {});
    copy_of(x11.path, in + "/b.json", [](Json&) {});
    const std::string two = copy_of(x11.path, in + "/c.json", [](Json& r) { r["workload"]["version"] = 2; });
    const std::string page = folder("out-workloads") + "/page.html";
    const Outcome o = report({in, "--html", page, "--strict"});
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.err, "boxbench report: records of different workloads are not put on one page: " + one +
                         " is of workload 1, " + two + " is of workload 2; give the records of one workload\n");
    EXPECT_FALSE(fs::exists(page));
}

// Files that are no record, among records: each named with what is wrong.
struct BadFile {
    const char* name;
    std::function<std::string(const std::string& dir, const std::string& good)> make;  // its path
    const char* says;
};

std::vector<BadFile> bad_files() {
    return {
        {"missing", [](const std::string& d, const std::string&) { return d + "/missing.json"; },
         "cannot be opened: No such file or directory"},
        {"empty", [](const std::string& d, const std::string&) { write_file(d + "/empty.json", ""); return d + "/empty.json"; },
         "is empty, not a record"},
        {"truncated",
         [](const std::string& d, const std::string& g) {
             const std::string text = read_file(g);
             write_file(d + "/truncated.json", text.substr(0, text.size() / 2));
             return d + "/truncated.json";
         },
         "is not JSON (parse error"},
        {"foreign",
         [](const std::string& d, const std::string&) {
             write_file(d + "/foreign.json", "{\"name\": \"x11perf\"}");
             return d + "/foreign.json";
         },
         "is not a boxbench record"},
        {"rate a string",
         [](const std::string& d, const std::string& g) {
             return copy_of(g, d + "/rate.json", [](Json& r) { r["runs"][1]["rate"] = "fast"; });
         },
         "at /runs/1/rate: a number or null expected, found a string"},
        {"GPU list an object",
         [](const std::string& d, const std::string& g) {
             return copy_of(g, d + "/gpus.json", [](Json& r) { r["conditions"]["machine"]["gpus"] = Json::object(); });
         },
         "at /conditions/machine/gpus: an array expected"},
        {"named, not .json",
         [](const std::string& d, const std::string&) {
             write_file(d + "/notes.txt", "not a record");
             return d + "/notes.txt";
         },
         "is not JSON"},
    };
}

TEST_F(Report, EachFileThatIsNoRecordIsNamedAndLeftOutOrWithStrictStopsThePage) {
    const std::string in = folder("in-bad");
    const std::string good = copy_of(x11.path, in + "/good.json", [](Json&) {});
    // A folder's other files are not records to read: only a file named is.
    write_file(in + "/README.md", "# results");
    fs::create_directories(in + "/bad");
    std::vector<std::string> arguments = {in};
    std::vector<std::pair<std::string, const char*>> bad;
    for (const BadFile& b : bad_files()) {
        const std::string path = b.make(in + "/bad", x11.path);
        arguments.push_back(path);
        bad.push_back({path, b.says});
    }
    const std::string out = folder("out-bad");
    arguments.insert(arguments.end(), {"--html", out + "/page.html", "--csv", out + "/table.csv"});
    const Outcome o = report(arguments);
    EXPECT_EQ(o.exit_code, 3) << o.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = o.err.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(o.err.substr(at, end - at));
    ASSERT_EQ(lines.size(), bad.size() + 1) << o.err;
    for (const auto& [path, says] : bad) {
        SCOPED_TRACE(path);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind("boxbench report: " + path + ": ", 0) == 0;
        });
        ASSERT_NE(line, lines.end()) << o.err;
        EXPECT_NE(line->find(says), std::string::npos) << *line;
    }
    EXPECT_EQ(lines.back(), "boxbench report: " + std::to_string(bad.size()) +
                                " files left out; the page holds the other 1 record");
    const auto csv = csv_rows(out + "/table.csv");
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[1][0], good);
    EXPECT_NE(read_file(out + "/page.html").find("boxbench report: 1 records"), std::string::npos);

    // With --strict, the same files: named, and nothing written.
    const std::string strict = folder("out-bad-strict");
    arguments.push_back("--strict");
    arguments.insert(arguments.end(), {"--html", strict + "/page.html"});
    const Outcome s = report(arguments);
    EXPECT_EQ(s.exit_code, 2);
    EXPECT_NE(s.err.find("boxbench report: " + std::to_string(bad.size()) +
                         " files are not a record (--strict): nothing written\n"),
              std::string::npos)
        << s.err;
    EXPECT_TRUE(fs::is_empty(strict));
}

// Where nothing can be made: one line and the usage, or one line alone.
TEST_F(Report, WithNoRecordsOrAUsageErrorNothingIsWritten) {
    const std::string empty = folder("in-empty"), out = folder("out-nothing");
    write_file(empty + "/notes.md", "no records here");
    const std::string page = out + "/page.html";
    const std::string usage =
        "usage: boxbench report PATH... --html PAGE [--csv FILE] [--markdown FILE] [--pts-result DIR] [--strict]\n"
        "       boxbench report PATH... --pts-result DIR [--strict]\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
        bool with_usage;
    };
    const Case cases[] = {
        {{empty, "--html", page}, "no records found in what was given: nothing written", false},
        {{empty + "/notes.md", "--html", page}, "no records among the files given: nothing written", false},
        {{"--html", page}, "no records or folders given", true},
        {{x11.path}, "no page named: --html PAGE", true},
        {{x11.path, "--html"}, "--html needs a file name", true},
        {{x11.path, "--html", page, "--csv="}, "--csv needs a file name", true},
        {{x11.path, "--html", page, "--csv", page}, "--html and --csv name one file: \"" + page + "\"", true},
        {{x11.path, "--html", page, "--seed=3"}, "unknown option \"--seed=3\"", true},
        {{x11.path, "--pts-result"}, "--pts-result needs a file name", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Outcome o = report(c.arguments);
        EXPECT_EQ(o.exit_code, 2);
        EXPECT_EQ(o.out, "");
        const std::size_t first_end = o.err.find('\n') + 1;
        if (c.arguments.front() == empty + "/notes.md") {
            // The file is named first, then the line that says so.
            EXPECT_EQ(o.err.substr(o.err.find('\n', 0) + 1), "boxbench report: " + c.says + "\n") << o.err;
        } else {
            EXPECT_EQ(o.err.substr(0, first_end), "boxbench report: " + c.says + "\n");
            EXPECT_EQ(o.err.substr(first_end), c.with_usage ? usage : "");
        }
        EXPECT_TRUE(fs::is_empty(out));
    }
}

// A PTS result file that boxbench report did not write is PTS's own (a
// run, a merge): it is left as it is; one that it wrote is replaced.
TEST_F(Report, APtsResultFileOfAnotherIsNotReplaced) {
    const std::string out = folder("out-pts");
    const std::string theirs = out + "/theirs", ours = out + "/ours";
    fs::create_directory(theirs);
    const std::string run = "<PhoronixTestSuite><Generated><TestClient>Phoronix Test Suite v10.8.6</TestClient>"
                            "</Generated></PhoronixTestSuite>\n";
    write_file(theirs + "/composite.xml", run);
    Outcome o = report({x11.path, "--pts-result", theirs});
    EXPECT_EQ(o.exit_code, 4);
    EXPECT_EQ(o.err, "boxbench report: \"" + theirs + "/composite.xml\" is a result file boxbench report did not "
                     "write: it is left as it is\n");
    EXPECT_EQ(read_file(theirs + "/composite.xml"), run);
    for (int time = 0; time < 2; ++time) {
        o = report({x11.path, "--pts-result", ours});
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_NE(read_file(ours + "/composite.xml").find("<Arguments>--runs "), std::string::npos);
    }
}

TEST_F(Report, AFileThatCannotBeWrittenIsSaidAndNothingIsLeftHalfWritten) {
    const std::string out = folder("out-unwritable");
    for (const char* option : {"--html", "--markdown"}) {
        SCOPED_TRACE(option);
        const std::string missing = out + "/no-such-folder/file";
        std::vector<std::string> arguments = {x11.path, "--html", out + "/page.html"};
        if (std::string(option) == "--html") arguments = {x11.path};
        arguments.insert(arguments.end(), {option, missing});
        const Outcome o = report(arguments);
        EXPECT_EQ(o.exit_code, 4);
        EXPECT_EQ(o.err, "boxbench report: \"" + missing + "\" could not be written: No such file or directory\n");
        EXPECT_FALSE(fs::exists(missing + ".partial"));
    }
}

// Who spent the time, per frame, from made-up spans of 0.1 s (2 µs a frame)
// in a copy of a real record, beside a copy from before the nanoseconds,
// which has no row.
TEST_F(Report, TheTableOfWhoSpentTheTimeGivesEachSidePerFrameAndThePace) {
    const std::string in = folder("in-spent");
    const std::string spent = copy_of(x11.path, in + "/spent.json", [](Json& r) {
        for (Json& run : r["runs"]) {
            run["elapsed_ns"] = 100000000;
            run["client_processor_ns"] = 50000000;
            run["server_processor_ns"] = 90000000;
        }
    });
    copy_of(x11.path, in + "/old.json", [](Json& r) {
        for (Json& run : r["runs"])
            for (const char* field : {"elapsed_ns", "client_processor_ns", "server_processor_ns"}) run.erase(field);
    });
    const std::string page = folder("out-spent") + "/page.html";
    const Outcome o = report({in, "--html", page});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const auto rows = rows_of(read_file(page), "<table id=\"spent\">");
    ASSERT_EQ(rows.size(), 2u) << read_file(page);
    ASSERT_EQ(rows[1].size(), 6u);
    EXPECT_EQ(rows[1][0], html_path(spent));
    EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 2, rows[1].end()),
              (std::vector<std::string>{"2.00 µs", "1.00 µs (50 %)", "1.80 µs (90 %)", "the server set the pace"}));
}

// Copies of one record with the medians given: their median and range per
// configuration, and the matrix's cells and ratios per machine.
TEST_F(Report, TheSummaryAndTheMatrixHoldTheMediansOfEachGroup) {
    const std::string in = folder("in-groups");
    struct Copy {
        const char* file;
        const RealRecord* of;
        const char* cpu;
        double median;
    };
    const Copy copies[] = {{"x1", &x11, "A", 100}, {"x2", &x11, "A", 300}, {"x3", &x11, "B", 200},
                           {"w1", &wayland, "A", 150}, {"w2", &wayland, "B", 500}};
    for (const Copy& c : copies)
        copy_of(c.of->path, in + "/" + c.file + ".json", [&](Json& r) {
            r["conditions"]["machine"]["cpu_model"] = c.cpu;
            scale_rates(r, c.median / r["summary"]["median"].get<double>());
        });
    // Beside them, a record of machine A whose every run stopped early: its
    // 9000 FPS is no measurement, and counts in neither view.
    copy_of(x11.path, in + "/x4.json", [&](Json& r) {
        r["conditions"]["machine"]["cpu_model"] = "A";
        scale_rates(r, 9000 / r["summary"]["median"].get<double>());
        for (Json& run : r["runs"]) {
            run["complete"] = false;
            run["frames_drawn"] = 100;
            run["stop_frame"] = 101;
            run["reason"] = "the window did not reach the screen in time";
        }
        r["summary"]["complete_runs"] = 0;
        r["summary"]["over"] = "all runs";
        r["summary"]["interval"] = nullptr;
        r["summary"]["interval_note"] = "no complete run";
    });
    const std::string page = folder("out-groups") + "/page.html";
    const Outcome o = report({in, "--html", page});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::string html = read_file(page);
    const auto summary = rows_of(html, "<table id=\"summary\">");
    ASSERT_EQ(summary.size(), 3u) << html;
    // Fastest first: Wayland's 150 and 500, X11's 100, 300 and 200.
    EXPECT_EQ(std::vector<std::string>(summary[1].begin() + 1, summary[1].end()),
              (std::vector<std::string>{"325.0", "150.0 to 500.0", "2 (fewer than 3)"}));
    EXPECT_EQ(std::vector<std::string>(summary[2].begin() + 1, summary[2].end()),
              (std::vector<std::string>{"200.0", "100.0 to 300.0", "3"}));
    EXPECT_NE(html.find("<tr class=\"few\"><td>Wayland on sway"), std::string::npos);
    const auto matrix = rows_of(html, "<table id=\"matrix\">");
    ASSERT_EQ(matrix.size(), 3u) << html;
    EXPECT_EQ(std::vector<std::string>(matrix[0].begin() + 1, matrix[0].end()),
              (std::vector<std::string>{"Wayland on sway", "X11 on Xvfb"}));
    // Machine A: Wayland 150, X11 the median of 100 and 300; machine B:
    // Wayland 500, X11 200. Ratios to the first column.
    const auto cell = [&](std::size_t row, std::size_t column) {
        return std::regex_replace(matrix[row][column], std::regex("<[^>]*>"), "");
    };
    EXPECT_EQ(matrix[1][0].rfind("A x ", 0), 0u) << matrix[1][0];
    EXPECT_EQ(cell(1, 1), "150.0 (1.000) 1 of 3");
    EXPECT_EQ(cell(1, 2), "200.0 (1.333) 2 of 3");
    EXPECT_EQ(cell(2, 1), "500.0 (1.000) 1 of 3");
    EXPECT_EQ(cell(2, 2), "200.0 (0.400) 1 of 3");
}

// Records of the X11 build from when it drew through Xlib are a
// configuration of their own, not more records of the one drawn through
// XCB.
TEST_F(Report, RecordsDrawnThroughXlibAreAConfigurationOfTheirOwn) {
    const std::string in = folder("in-clients");
    copy_of(x11.path, in + "/xcb.json", [](Json&) {});
    copy_of(x11.path, in + "/xlib.json", [](Json& r) { r["program"].erase("x11_client"); });
    const std::string page = folder("out-clients") + "/page.html";
    const Outcome o = report({in, "--html", page});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::string html = read_file(page);
    const auto summary = rows_of(html, "<table id=\"summary\">");
    ASSERT_EQ(summary.size(), 3u) << html;
    std::string xcb = summary[1][0], xlib = summary[2][0];
    if (xcb.ends_with(", Xlib")) std::swap(xcb, xlib);
    EXPECT_TRUE(std::regex_match(xcb, std::regex("Xvfb [0-9.]+, Openbox"))) << xcb;
    EXPECT_EQ(xlib, xcb + ", Xlib");
}

// A machine's records of one configuration over days, each of runs within
// a percent of its median: the step where the rate fell by a fifth is
// flagged, with compare's ratio and interval; the step to the same rates
// again is not.
TEST_F(Report, AHistoryFlagsTheStepWhoseIntervalExcludesOne) {
    const std::string in = folder("in-history");
    const double factors[] = {1.0, 0.8, 0.8};
    const double median = read_record(x11.path)["summary"]["median"].get<double>();
    std::vector<std::string> files;
    for (int day = 0; day < 3; ++day)
        files.push_back(copy_of(x11.path, in + "/day" + std::to_string(day) + ".json", [&](Json& r) {
            r["conditions"]["time_utc"] = "2026-11-0" + std::to_string(day + 1) + "T08:00:00Z";
            r["program"]["commit"] = "commit" + std::to_string(day);
            steady_runs(r, median * factors[day]);
        }));
    const std::string page = folder("out-history") + "/page.html";
    const Outcome o = report({in, "--html", page});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::string html = read_file(page);
    auto steps = rows_of(html, "<table id=\"histories\">");
    // The headings, the history's own heading, then its three records.
    ASSERT_EQ(steps.size(), 5u) << html;
    ASSERT_EQ(steps[1].size(), 1u);
    EXPECT_EQ(steps[1][0].find("Xvfb "), 0u) << steps[1][0];
    steps.erase(steps.begin() + 1);
    EXPECT_EQ(steps[1][1], "commit0");
    EXPECT_EQ(steps[1][4], "");
    // compare's own ratio and interval for the same two records.
    Process compare({built_binary("boxbench"), "compare", files[0], files[1]}, "");
    ASSERT_TRUE(compare.wait(60s));
    std::smatch ratio;
    const std::string table = compare.output();
    ASSERT_TRUE(std::regex_search(table, ratio, std::regex("(0\\.800 \\([0-9.]+ to [0-9.]+\\))"))) << table;
    EXPECT_EQ(steps[2][4], ratio[1].str() + "<strong> slower</strong>");
    EXPECT_NE(html.find("<tr class=\"slower\"><td>2026-11-02T08:00:00Z</td><td>commit1</td>"), std::string::npos);
    EXPECT_EQ(steps[3][4].rfind("1.000 (", 0), 0u) << steps[3][4];
    EXPECT_EQ(steps[3][4].find("<strong>"), std::string::npos) << steps[3][4];
    // The chart marks the one step and lists it with compare's interval.
    std::size_t marked = 0;
    for (std::size_t at = html.find("<circle class=\"slower\""); at != std::string::npos;
         at = html.find("<circle class=\"slower\"", at + 1))
        ++marked;
    EXPECT_EQ(marked, 1u);
    EXPECT_NE(html.find("<li class=\"slower\">2026-11-02T08:00:00Z, commit1: "), std::string::npos);
    EXPECT_NE(html.find(ratio[1].str() + " slower than the record before</li>"), std::string::npos);
}

// A record of traced runs (--trace) draws each run's progress: a line
// through its readings, the stall made in run 1 a step of 312.5 ms from
// frame 961, marked and listed; a page of plain records has no such
// picture.
TEST_F(Report, EachTracedRunIsALineWithItsLongestStallMarked) {
    const std::string in = folder("in-traced");
    const std::string traced = in + "/traced.json";
    Process run({built_binary("boxbench"), "--window-system", "memory", "--print", "--runs", "2", "--trace", "--json",
                 traced},
                Environment{});
    ASSERT_TRUE(run.wait(120s)) << run.errors();
    ASSERT_EQ(run.exit_code(), 0) << run.errors();
    double gap = 0;
    copy_of(traced, traced, [&](Json& record) {
        Json& trace = record["runs"][0]["trace"];
        Json& progress = trace["progress_ms"];
        for (std::size_t i = 16; i < progress.size(); ++i) progress[i] = progress[i].get<double>() + 312.5;
        gap = progress[16].get<double>() - progress[15].get<double>();
        trace["longest_gap"] = {{"ms", gap}, {"frame", 961}};
        trace["intervals"]["max_ms"] = gap;
    });
    ASSERT_EQ(record_problems(traced), "");
    const std::string page = folder("out-traced") + "/page.html";
    const Outcome o = report({in, "--html", page});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::string html = read_file(page);
    ASSERT_NE(html.find("<h2>Progress of traced runs</h2>"), std::string::npos);
    const std::size_t figure = html.find("<div id=\"progress-pictures\">");
    ASSERT_NE(figure, std::string::npos);
    const std::string pictures = html.substr(figure, html.find("</div>", figure) - figure);
    std::vector<std::vector<std::pair<double, double>>> lines;
    const std::regex polyline("<polyline class=\"line\" points=\"([^\"]*)\"");
    for (auto m = std::sregex_iterator(pictures.begin(), pictures.end(), polyline); m != std::sregex_iterator(); ++m) {
        std::vector<std::pair<double, double>> points;
        std::istringstream text((*m)[1].str());
        for (std::string point; text >> point;)
            points.push_back({std::stod(point), std::stod(point.substr(point.find(',') + 1))});
        lines.push_back(points);
    }
    ASSERT_EQ(lines.size(), 2u) << pictures;
    for (const auto& points : lines) {
        // A point every 4 readings of the 783, the last, and the longest
        // gap's two.
        ASSERT_GE(points.size(), 197u);
        ASSERT_LE(points.size(), 199u);
        // From no time and no frame to the last frame, never back.
        EXPECT_LT(points.front().first, points.back().first);
        EXPECT_GT(points.front().second, points.back().second);
        for (std::size_t i = 1; i < points.size(); ++i) {
            EXPECT_GE(points[i].first, points[i - 1].first) << i;
            EXPECT_LE(points[i].second, points[i - 1].second) << i;
        }
    }
    // Readings 0, 4, 8, 12, then the gap's 15 and 16: the stall is wider
    // than the rest of the run, most of the axis.
    const auto& stalled = lines[0];
    EXPECT_GT(stalled[5].first - stalled[4].first, (stalled.back().first - stalled.front().first) / 2);
    char words[96];
    std::snprintf(words, sizeof words, "run 1 of 2: longest gap %.1f ms from frame 961", gap);
    EXPECT_NE(pictures.find(std::string("<li>") + words + "</li>"), std::string::npos) << pictures;
    char at[64];
    std::snprintf(at, sizeof at, "<circle class=\"stall\" cx=\"%.1f\" cy=\"%.1f\"", stalled[4].first,
                  stalled[4].second);
    EXPECT_NE(pictures.find(at), std::string::npos) << at << "\n" << pictures;

    const std::string plain = folder("out-plain") + "/page.html";
    ASSERT_EQ(report({x11.path, "--html", plain}).exit_code, 0);
    EXPECT_EQ(read_file(plain).find("Progress of traced runs"), std::string::npos);
}

// Two hosts that say the same of themselves (one processor model, count
// and memory) but whose ceilings are twice apart are two machines: the
// host that is twice as slow does not stand in one history with the other
// as a regression. Ceilings within one host's spread stay one machine, and
// a record without one (from before the ceiling) joins the only machine its
// words name. Each median stands as a share of its record's ceiling.
TEST_F(Report, HostsWhoseCeilingsLieApartAreTwoMachines) {
    const std::string in = folder("in-ceilings");
    const double median = read_record(x11.path)["summary"]["median"].get<double>();
    struct Made {
        const char* file;
        const char* day;
        double ceiling;  // 0: none recorded
        double factor;
        double processor = 0;  // the ceiling over its processor time; 0: none recorded
    };
    const Made made[] = {{"fast1", "01", 870000, 1.0, 0}, {"fast2", "02", 850000, 1.0, 0},
                         {"slow1", "03", 430000, 0.5, 0}, {"slow2", "04", 420000, 0.5, 0}};
    const auto write = [&](const Made& m, const std::string& dir) {
        copy_of(x11.path, dir + "/" + m.file + ".json", [&](Json& r) {
            r["conditions"]["time_utc"] = std::string("2026-11-") + m.day + "T08:00:00Z";
            Json& machine = r["conditions"]["machine"];
            if (m.ceiling > 0)
                machine["ceiling"] = {{"rate", m.ceiling}, {"elapsed_ms", 50000.0 / m.ceiling * 1000}};
            if (m.processor > 0) {
                machine["ceiling"]["processor_rate"] = m.processor;
                machine["ceiling"]["processor_ms"] = 50000.0 / m.processor * 1000;
            }
            if (m.ceiling <= 0)
                machine.erase("ceiling");
            steady_runs(r, median * m.factor);
        });
    };
    for (const Made& m : made) write(m, in);
    const std::string out = folder("out-ceilings");
    const Outcome o = report({in, "--html", out + "/page.html", "--csv", out + "/table.csv"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const auto csv = csv_rows(out + "/table.csv");
    ASSERT_EQ(csv.size(), 5u) << read_file(out + "/table.csv");
    // Rows in the files' order: fast1, fast2, slow1, slow2.
    EXPECT_EQ(csv[1][7], csv[2][7]);
    EXPECT_EQ(csv[3][7], csv[4][7]);
    EXPECT_NE(csv[1][7], csv[3][7]);
    EXPECT_NE(csv[1][7].find(", ceiling 850000.0 to 870000.0 FPS"), std::string::npos) << csv[1][7];
    EXPECT_NE(csv[3][7].find(", ceiling 420000.0 to 430000.0 FPS"), std::string::npos) << csv[3][7];
    for (std::size_t i = 0; i < 4; ++i) {
        char share[32];
        std::snprintf(share, sizeof share, "%.3f", median * made[i].factor / made[i].ceiling);
        EXPECT_EQ(csv[i + 1][11], share) << made[i].file;
    }
    const std::string html = read_file(out + "/page.html");
    // A history of each host, no step between them.
    EXPECT_EQ(html.find("<strong> slower</strong>"), std::string::npos) << html;
    EXPECT_EQ(rows_of(html, "<table id=\"histories\">").size(), 1u + 2 * (1 + 2));

    // One host: ceilings within its spread, one taken while other work
    // shared the processor (its ticks' rate a third, its processor's as
    // the others'), and a record without one.
    const std::string one = folder("in-one-host");
    write(made[0], one);
    write({"fast3", "05", 800000, 1.0, 0}, one);
    write({"older", "06", 0, 1.0, 0}, one);
    write({"shared", "07", 290000, 1.0, 860000}, one);
    const Outcome same = report({one, "--html", out + "/one.html", "--csv", out + "/one.csv"});
    ASSERT_EQ(same.exit_code, 0) << same.err;
    const auto rows = csv_rows(out + "/one.csv");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][7], rows[2][7]);
    EXPECT_EQ(rows[1][7], rows[3][7]);
    EXPECT_EQ(rows[1][7], rows[4][7]);
    EXPECT_EQ(rows[1][7].find("ceiling"), std::string::npos) << rows[1][7];
    char share[32];
    std::snprintf(share, sizeof share, "%.3f", median / 860000);
    EXPECT_EQ(rows[3][11], share) << "the record without a ceiling, of its machine's median ceiling";
}

// The page holds 10,000 records, under 10 MB; one more is refused with one
// line. Records of 100 runs each hold more runs than the page keeps, and
// records of long names would pass 10 MB: their runs, then the histories
// are left out, and the page and standard error say so.
TEST_F(Report, PastItsLimitsThePageRefusesOrLeavesTheRunsOut) {
    const std::string in = folder("in-many");
    const std::string text = read_file(memory.path);
    for (int i = 0; i < 10000; ++i) {
        const std::string dir = in + "/m" + std::to_string(i % 10);
        if (i < 10) fs::create_directories(dir);
        write_file(dir + "/r" + std::to_string(i) + ".json", text);
    }
    const std::string out = folder("out-many");
    const Outcome full = report({in, "--html", out + "/page.html"});
    ASSERT_EQ(full.exit_code, 0) << full.err;
    EXPECT_EQ(full.err, "");
    EXPECT_LT(fs::file_size(out + "/page.html"), 10u * 1000 * 1000);
    EXPECT_EQ(page_data(read_file(out + "/page.html"))["records"].size(), 10000u);

    write_file(in + "/one-more.json", text);
    const Outcome refused = report({in, "--html", out + "/refused.html"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.err,
              "boxbench report: more than 10000 records, more than one page holds: nothing written; report on "
              "fewer folders\n");
    EXPECT_FALSE(fs::exists(out + "/refused.html"));

    const std::string long_runs = folder("in-long-runs");
    const std::string hundred = copy_of(memory.path, long_runs + "/0.json", [](Json& r) {
        const Json run = r["runs"][0];
        r["runs"] = Json::array();
        for (int i = 0; i < 100; ++i) r["runs"].push_back(run);
        r["summary"]["runs"] = 100;
        r["summary"]["complete_runs"] = 100;
    });
    const std::string record = read_file(hundred);
    for (int i = 1; i <= 1000; ++i) write_file(long_runs + "/" + std::to_string(i) + ".json", record);
    const Outcome left_out = report({long_runs, "--html", out + "/long.html"});
    EXPECT_EQ(left_out.exit_code, 0) << left_out.err;
    EXPECT_EQ(left_out.err, "boxbench report: the records hold 100100 runs, more than the page holds (100000): "
                            "their runs are left out of it\n");
    const std::string html = read_file(out + "/long.html");
    EXPECT_NE(html.find("id=\"runs-left-out\""), std::string::npos);
    const Json data = page_data(html);
    ASSERT_EQ(data["records"].size(), 1001u);
    EXPECT_EQ(data["records"][0][8], 0) << "no rates";

    // 10,000 records of 5,000 machines, each named at some length: the page
    // would pass 10 MB with the runs, then with the histories; named at
    // far greater length, each record on an OS of its own (5 MB more of
    // names), it would even without them,
    // whatever else the real record it is made from holds.
    const Json record_json = Json::parse(text);
    const auto long_named = [&](const std::string& name, std::size_t length, bool os_each_its_own = false) {
        const std::string dir = folder(name);
        for (int i = 0; i < 10000; ++i) {
            Json r = record_json;
            r["conditions"]["machine"]["cpu_model"] = "CPU " + std::to_string(i / 2) + " " + std::string(length, 'x');
            r["conditions"]["machine"]["os"] =
                "An OS " + (os_each_its_own ? std::to_string(i) + " " : "") + std::string(length, 'y');
            r["conditions"]["time_utc"] = i % 2 ? "2026-01-02T10:00:00Z" : "2026-01-01T10:00:00Z";
            write_file(dir + "/" + std::to_string(i) + ".json", r.dump());
        }
        return dir;
    };
    const Outcome large = report({long_named("in-long-names", 20), "--html", out + "/large.html"});
    EXPECT_EQ(large.exit_code, 0) << large.err;
    EXPECT_TRUE(std::regex_match(large.err,
                                 std::regex("boxbench report: the page would be 1[0-9]\\.[0-9] MB with the runs, more "
                                            "than 10\\.0 MB: their runs are left out of it\nboxbench report: the "
                                            "page would be 1[0-9]\\.[0-9] MB with the histories, more than 10\\.0 "
                                            "MB: they are left out of it\n")))
        << large.err;
    const std::string large_html = read_file(out + "/large.html");
    EXPECT_LT(large_html.size(), 10u * 1000 * 1000);
    EXPECT_NE(large_html.find("id=\"histories-left-out\">The 5,000 histories are left out"), std::string::npos);
    EXPECT_NE(large_html.find("id=\"runs-left-out\""), std::string::npos);
    EXPECT_EQ(page_data(large_html)["records"].size(), 10000u);
    const Outcome too_large = report({long_named("in-longer-names", 500, true), "--html", out + "/too-large.html"});
    EXPECT_EQ(too_large.exit_code, 2);
    EXPECT_TRUE(std::regex_search(too_large.err,
                                  std::regex("\nboxbench report: the page would be [1-9][0-9]\\.[0-9] MB even so, more "
                                             "than 10\\.0 MB: nothing written; report on fewer records\n$")))
        << too_large.err;
    EXPECT_FALSE(fs::exists(out + "/too-large.html"));

    // 1,000 of them fit: their runs are on the page.
    fs::remove(long_runs + "/1000.json");
    const Outcome kept = report({long_runs, "--html", out + "/kept.html"});
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(page_data(read_file(out + "/kept.html"))["records"][0][8].size(), 100u);
}

}  // namespace
