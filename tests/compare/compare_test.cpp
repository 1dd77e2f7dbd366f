// boxbench compare as a script meets it, on records of real runs: eight on
// Xvfb under openbox, three on headless sway, made once by this program and
// shared by every case (a run takes seconds; see tests/CMakeLists.txt).
// The table, the ratio and its bootstrap interval, the conditions that
// differ, the page (--html), the exports (--markdown, --csv), the verdict
// (--fail-below), the warnings where a record is no sound measurement, and
// the refusal of anything that is not a record to compare.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/support/compositor.h"
#include "tests/support/exports.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// A real record (tests/support/records.h).
using Made = RealRecord;

// The records every case compares, in a folder of their own.
struct Records {
    std::string dir;
    Made x11, wayland;
    std::string failure;  // why they could not be made

    ~Records() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

// made.runs runs with --print and --json to `made.path`, in `environment`.
std::string record_runs(const Environment& environment, Made& made) {
    return record_real_runs(environment, made);
}

Records make_records() {
    Records r;
    char dir[] = "/tmp/boxbench-test-compare-XXXXXX";
    if (!mkdtemp(dir)) {
        r.failure = "mkdtemp failed";
        return r;
    }
    r.dir = dir;
    r.x11.path = r.dir + "/x11.json";
    // Enough runs for an interval of the median, and for a bootstrap whose
    // draws show in the ratio's interval.
    r.x11.runs = 8;
    r.wayland.path = r.dir + "/wayland.json";
    {
        XSession x;
        if (!x.ok()) r.failure = "Xvfb with openbox did not start";
        if (r.failure.empty()) r.failure = record_runs(on_display(x.name()), r.x11);
        if (!r.failure.empty()) r.failure = "on Xvfb: " + r.failure;
    }
    if (!r.failure.empty()) return r;
    Compositor sway;
    if (!sway.ok()) r.failure = sway.failure();
    if (r.failure.empty()) r.failure = record_runs(sway.client_environment(), r.wayland);
    if (!r.failure.empty()) r.failure = "on sway: " + r.failure;
    return r;
}

const Records& records() {
    static const Records made = make_records();
    return made;
}

struct Outcome {
    int exit_code = -1, signal = 0;
    std::string out, err;
};

Outcome compare(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {built_binary("boxbench"), "compare"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process run(argv, "");
    Outcome o;
    if (!run.wait(60s)) {
        ADD_FAILURE() << "boxbench compare did not end within 60 s";
        return o;
    }
    return {run.exit_code(), run.signal(), run.output(), run.errors()};
}

// The table's row for `file`: its cells, split where columns are apart.
std::vector<std::string> row_of(const std::string& table, const std::string& file, int nth = 0) {
    const std::regex columns(" {3,}");
    std::size_t at = 0;
    for (std::string line; at < table.size(); at += line.size() + 1) {
        line = table.substr(at, table.find('\n', at) - at);
        if (line.rfind(file + "   ", 0) == 0 && nth-- == 0)
            return {std::sregex_token_iterator(line.begin(), line.end(), columns, -1), std::sregex_token_iterator()};
    }
    return {};
}

// The ratio cell "R (LOW to HIGH)".
struct Ratio {
    double value = 0, low = 0, high = 0;
};
bool ratio_of(const std::string& cell, Ratio& ratio) {
    std::smatch m;
    if (!std::regex_match(cell, m, std::regex("([0-9]+\\.[0-9]{3}) \\(([0-9]+\\.[0-9]{3}) to ([0-9]+\\.[0-9]{3})\\)")))
        return false;
    ratio = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3])};
    return true;
}

std::string copy_of(const std::string& path, const std::string& name, const std::function<void(Json&)>& change) {
    Json record = Json::parse(read_file(path));
    change(record);
    const std::string copy = records().dir + "/" + name;
    write_file(copy, record.dump());
    return copy;
}

// A copy of the record at `path` with every rate `factor` times its own,
// the one from its ticks and the one from its nanoseconds.
std::string at_factor(const std::string& path, const std::string& name, double factor) {
    return copy_of(path, name, [&](Json& record) {
        for (Json& run : record["runs"]) {
            run["rate"] = run["rate"].get<double>() * factor;
            if (run.contains("elapsed_ns")) run["elapsed_ns"] = std::llround(run["elapsed_ns"].get<double>() / factor);
        }
        Json& summary = record["summary"];
        for (const char* rate : {"median", "lowest", "highest"}) summary[rate] = summary[rate].get<double>() * factor;
        if (summary["interval"].is_object())
            for (const char* end : {"low", "high"})
                summary["interval"][end] = summary["interval"][end].get<double>() * factor;
    });
}

// A copy of the record at `path` with these runs, in this order, the last
// `incomplete` of them stopped, and the summary the run gives them: the
// median the middle of the complete ones (the higher of two), the interval
// of the median by order statistics (results.md) from 6 complete runs on.
std::string with_runs(const std::string& path, const std::string& name, const std::vector<double>& rates,
                      int incomplete = 0) {
    return copy_of(path, name, [&](Json& record) {
        const Json run = record["runs"][0];
        record["runs"] = Json::array();
        std::vector<double> complete;
        for (std::size_t i = 0; i < rates.size(); ++i) {
            Json r = run;
            set_run_rate(r, rates[i]);
            if (i + incomplete >= rates.size()) {
                r["complete"] = false;
                r["frames_drawn"] = 20000;
                r["stop_frame"] = 20001;
                r["reason"] = "connection to the X server lost";
            } else {
                complete.push_back(rates[i]);
            }
            record["runs"].push_back(r);
        }
        std::sort(complete.begin(), complete.end());
        Json& summary = record["summary"];
        summary["runs"] = rates.size();
        summary["complete_runs"] = complete.size();
        summary["median"] = complete[complete.size() / 2];
        summary["lowest"] = complete.front();
        summary["highest"] = complete.back();
        summary["interval"] = nullptr;
        summary["interval_note"] = "it takes 6 complete runs or more";
        // The k-th lowest to the k-th highest, k the largest for which
        // 1 - 2 P(Binomial(n, 1/2) <= k - 1) is 95 % or more.
        const int n = static_cast<int>(complete.size());
        double below = 0, term = std::pow(0.5, n), confidence = 0;
        int k = 0;
        for (int i = 0; 2 * (i + 1) <= n && 1 - 2 * (below + term) >= 0.95; ++i) {
            below += term;
            term = term * (n - i) / (i + 1);
            k = i + 1;
            confidence = 1 - 2 * below;
        }
        if (n >= 6 && k > 0) {
            summary["interval"] = {{"confidence", confidence}, {"low", complete[k - 1]}, {"high", complete[n - k]},
                                   {"method", "order statistics"}};
            summary["interval_note"] = nullptr;
        }
    });
}

// Standard error without compare's warnings (a record of few runs, or of
// runs on a shared machine, is warned about; that is no error).
// The upstream version of an installed Debian package, as dpkg-query
// gives it without its epoch and Debian revision: "21.1.7" of xvfb's
// "2:21.1.7-3+deb12u10".
std::string installed_version(const std::string& package) {
    std::string version;
    if (FILE* pipe = popen(("dpkg-query -W -f='${Version}' " + package).c_str(), "r")) {
        char text[256];
        while (std::fgets(text, sizeof text, pipe)) version += text;
        pclose(pipe);
    }
    if (const std::size_t colon = version.find(':'); colon != std::string::npos) version.erase(0, colon + 1);
    return version.substr(0, version.rfind('-'));
}

std::string without_warnings(const std::string& errors) {
    return std::regex_replace(errors, std::regex("boxbench compare: warning: [^\n]*\n"), "");
}

class Compare : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(records().failure, ""); }
    const Made& x11 = records().x11;
    const Made& wayland = records().wayland;
};

TEST_F(Compare, PutsAnX11AndAWaylandRecordSideBySide) {
    const Outcome o = compare({x11.path, wayland.path});
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(without_warnings(o.err), "");
    const std::vector<std::string> first = row_of(o.out, x11.path), second = row_of(o.out, wayland.path);
    ASSERT_EQ(first.size(), 6u) << o.out;
    ASSERT_EQ(second.size(), 6u) << o.out;
    // The servers' versions as Debian's packages give them.
    EXPECT_EQ(first[1], "Xvfb " + installed_version("xvfb") + ", Openbox");
    EXPECT_EQ(second[1], "Wayland on sway " + installed_version("sway"));
    EXPECT_EQ(first[2], x11.median);
    EXPECT_EQ(second[2], wayland.median);
    ASSERT_NE(x11.interval, "");
    EXPECT_EQ(first[3], x11.interval);
    EXPECT_EQ(second[3], "none: it takes 6 complete runs or more");
    EXPECT_EQ(first[4], "8 of 8");
    EXPECT_EQ(second[4], "3 of 3");
    EXPECT_EQ(first[5], "1.000");
    Ratio ratio;
    ASSERT_TRUE(ratio_of(second[5], ratio)) << second[5];
    EXPECT_NEAR(ratio.value, std::stod(wayland.median) / std::stod(x11.median), 0.0006);
    EXPECT_LT(ratio.low, ratio.high);
    EXPECT_NE(o.out.find("\nwindow system: X11 on Xvfb / Wayland on sway\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nwindow manager: Openbox / sway (the compositor)\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("\ncpu: "), std::string::npos) << "the same machine: " << o.out;
    const Json sway = Json::parse(read_file(wayland.path));
    ASSERT_TRUE(sway["conditions"]["window_system"]["compositor_version"].is_string()) << sway["conditions"];
    EXPECT_NE(o.out.find("\ncompositor version: - / " +
                         sway["conditions"]["window_system"]["compositor_version"].get<std::string>() + "\n"),
              std::string::npos)
        << o.out;
}

// The bootstrap's draws come from a fixed seed. Over a few runs each, the
// percentile interval mostly falls on the same resampled medians whatever
// the draws, so each record is set against the first several times: every
// row is drawn anew.
TEST_F(Compare, TheSameFilesGiveTheSameTable) {
    std::vector<std::string> files = {x11.path};
    for (int i = 0; i < 6; ++i) files.insert(files.end(), {wayland.path, x11.path});
    const Outcome o = compare(files);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(compare(files).out, o.out);
}

// The bootstrap's own check: a record against itself is a ratio of 1, and
// the resamples spread around it.
TEST_F(Compare, ARecordAgainstItselfIsOneWithinItsInterval) {
    const Outcome o = compare({x11.path, x11.path});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const std::vector<std::string> second = row_of(o.out, x11.path, 1);
    ASSERT_EQ(second.size(), 6u) << o.out;
    Ratio ratio;
    ASSERT_TRUE(ratio_of(second[5], ratio)) << second[5];
    EXPECT_EQ(ratio.value, 1.0);
    EXPECT_LE(ratio.low, 1.0);
    EXPECT_GE(ratio.high, 1.0);
    EXPECT_LT(ratio.low, ratio.high) << "three different rates resampled";
    EXPECT_NE(o.out.find("\nconditions: the same in every record\n"), std::string::npos) << o.out;
}

// Copies of the first record with every rate a known factor times its
// own. The ratio is the factor. The bootstrap draws the runs of two records
// of eight runs each in the same order whatever their rates (a fixed seed),
// so each resampled ratio is the factor times the one drawn for the record
// against itself: the interval is the factor times that one, and holds the
// ratio.
TEST_F(Compare, ARecordAKnownFactorFasterHasThatRatioInsideItsInterval) {
    struct Faster {
        double factor;
        const char* file;
        const char* ratio;  // as the table prints it
    };
    const Faster cases[] = {{2.0, "twice.json", "2.000"}, {1.02, "two-percent.json", "1.020"}};
    std::vector<std::string> files = {x11.path, x11.path};
    for (const Faster& f : cases)
        files.push_back(at_factor(x11.path, f.file, f.factor));
    const Outcome o = compare(files);
    EXPECT_EQ(o.signal, 0);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::vector<std::string> self = row_of(o.out, x11.path, 1);
    ASSERT_EQ(self.size(), 6u) << o.out;
    Ratio itself;
    ASSERT_TRUE(ratio_of(self[5], itself)) << self[5];
    for (const Faster& f : cases) {
        SCOPED_TRACE(f.file);
        const std::vector<std::string> row = row_of(o.out, records().dir + "/" + f.file);
        ASSERT_EQ(row.size(), 6u) << o.out;
        Ratio ratio;
        ASSERT_TRUE(ratio_of(row[5], ratio)) << row[5];
        EXPECT_EQ(row[5].substr(0, row[5].find(' ')), f.ratio);
        EXPECT_LE(ratio.low, ratio.value) << row[5];
        EXPECT_GE(ratio.high, ratio.value) << row[5];
        EXPECT_LT(ratio.low, ratio.high) << row[5];
        // Both ends printed to a thousandth: each off by half of one at most.
        EXPECT_NEAR(ratio.low, f.factor * itself.low, 0.0005 * (1 + f.factor)) << row[5] << " against " << self[5];
        EXPECT_NEAR(ratio.high, f.factor * itself.high, 0.0005 * (1 + f.factor)) << row[5] << " against " << self[5];
    }
}

// What compare says of who spent `file`'s time, after the file and its
// padding; empty where it says nothing.
std::string spent_line(const std::string& out, const std::string& file) {
    const std::size_t section = out.find("\nprocessor time a frame, the median of the runs:\n");
    if (section == std::string::npos) return "";
    const std::size_t at = out.find("\n" + file + "   ", section);
    if (at == std::string::npos) return "";
    const std::size_t text = out.find_first_not_of(' ', at + 1 + file.size());
    return out.substr(text, out.find('\n', text) - text);
}

// The same record as one from before the nanoseconds (none in its runs),
// and a copy whose every run's nanoseconds say twice the rate its ticks
// say: the old record is compared by its ticks, the new by its
// nanoseconds.
TEST_F(Compare, TakesTheRatesFromTheNanosecondsWhereARecordHasThemAndFromTheTicksWhereNot) {
    const std::string old = copy_of(x11.path, "before-ns.json", [](Json& record) {
        for (Json& run : record["runs"])
            for (const char* field : {"elapsed_ns", "client_processor_ns", "server_processor_ns"}) run.erase(field);
    });
    const std::string twice = copy_of(x11.path, "ns-twice.json", [](Json& record) {
        for (Json& run : record["runs"])
            run["elapsed_ns"] = std::llround(50000 * 1e9 / (2 * run["rate"].get<double>()));
    });
    ASSERT_EQ(record_problems(old), "");
    ASSERT_EQ(record_problems(twice), "");
    const Outcome o = compare({old, twice});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const std::vector<std::string> first = row_of(o.out, old), second = row_of(o.out, twice);
    ASSERT_EQ(first.size(), 6u) << o.out;
    ASSERT_EQ(second.size(), 6u) << o.out;
    EXPECT_EQ(first[2], x11.printed_median);
    EXPECT_EQ(first[3], x11.printed_interval);
    EXPECT_EQ(second[5].substr(0, second[5].find(' ')), "2.000") << second[5];
    EXPECT_EQ(spent_line(o.out, old), "not recorded (a record before it)") << o.out;
}

// Who spent the time, per frame, from made-up spans of 0.1 s (2 µs a
// frame): the busier side sets the pace where it was busy for half the
// span or more.
TEST_F(Compare, SaysPerFrameWhoSpentTheTimeAndWhichSideSetThePace) {
    struct Spent {
        const char* file;
        Json client_ns, server_ns;
        const char* line;
    };
    const Spent cases[] = {
        {"server.json", 50000000, 90000000,
         "2.00 µs elapsed, client 1.00 µs (50 %), server 1.80 µs (90 %): the server set the pace"},
        {"client.json", 95000000, 40000000,
         "2.00 µs elapsed, client 1.90 µs (95 %), server 0.80 µs (40 %): the client set the pace"},
        {"waiting.json", 30000000, 20000000,
         "2.00 µs elapsed, client 0.60 µs (30 %), server 0.40 µs (20 %): neither side was busy for half the span: "
         "the time went to waiting"},
        {"unknown.json", 95000000, nullptr,
         "2.00 µs elapsed, client 1.90 µs (95 %), server unknown: who set the pace is unknown"},
    };
    std::vector<std::string> files;
    for (const Spent& s : cases)
        files.push_back(copy_of(x11.path, s.file, [&](Json& record) {
            for (Json& run : record["runs"]) {
                run["elapsed_ns"] = 100000000;
                run["client_processor_ns"] = s.client_ns;
                run["server_processor_ns"] = s.server_ns;
            }
        }));
    const std::string page = records().dir + "/spent.html", markdown = records().dir + "/spent.md",
                      csv = records().dir + "/spent.csv";
    std::vector<std::string> arguments = {"--html", page, "--markdown", markdown, "--csv", csv};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const Outcome o = compare(arguments);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const std::string html = read_file(page);
    const auto rows = csv_rows(csv);
    ASSERT_EQ(rows.size(), files.size() + 1) << read_file(csv);
    EXPECT_EQ(rows[0][11], "processor time a frame");
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(spent_line(o.out, files[i]), cases[i].line) << o.out;
        // The page escapes the file's slashes as it does every text.
        const std::string file = std::regex_replace(files[i], std::regex("/"), "&#47;");
        EXPECT_NE(html.find("<li>" + file + ": " + cases[i].line + "</li>"), std::string::npos) << html;
        // The exports give the same words, each record's in its own place.
        EXPECT_EQ(rows[i + 1][11], cases[i].line) << read_file(csv);
        EXPECT_EQ(rows[i + 1][12], "") << "no record here was traced";
        EXPECT_NE(rendered_markdown(markdown).find("<li>" + files[i] + ": " + cases[i].line + "</li>"),
                  std::string::npos)
            << read_file(markdown);
    }
}

// Which ratios the interval keeps, shown where the resampled ratios take
// few values. The first record's 17 runs are at one rate: each resample of
// it has that median. The other's are 5 at half that rate, 7 at it and 5
// at one and a half times it, and a resample's median, the 9th of 17 draws,
// is the half rate when at least 9 draws fall among the 5 slowest:
// P(Binomial(17, 5/17) >= 9) = 0.0356, by the binomial sum. That is more
// than 2.5 % and less than 5 %: of 10,000 resamples some 356 (give or take
// 19) have the ratio 0.5, against the 250 below the 2.5th percentile and
// the 500 below the 5th, and as many 1.5 at the other end. The middle 95 %
// reach from 0.5 to 1.5; a narrower share of them would be 1 to 1.
TEST_F(Compare, TheRatiosIntervalHoldsTheMiddle95PercentOfTheResampledRatios) {
    // A record of these complete runs, in rising order, its summary as the
    // run would give it: for 17 runs the interval of the median is the 5th
    // lowest to the 5th highest, 1 - 2 * 3214/131072 = 0.95096 sure.
    const auto runs_at = [&](const char* file, const std::vector<double>& rates) {
        return copy_of(x11.path, file, [&](Json& record) {
            const Json run = record["runs"][0];
            record["runs"] = Json::array();
            for (double rate : rates) {
                record["runs"].push_back(run);
                set_run_rate(record["runs"].back(), rate);
            }
            Json& summary = record["summary"];
            summary["runs"] = rates.size();
            summary["complete_runs"] = rates.size();
            summary["median"] = rates[8];
            summary["lowest"] = rates.front();
            summary["highest"] = rates.back();
            summary["interval"] = {{"confidence", 0.950958251953125}, {"low", rates[4]}, {"high", rates[12]},
                                   {"method", "order statistics"}};
        });
    };
    std::vector<double> spread(5, 40000.0);
    spread.insert(spread.end(), 7, 80000.0);
    spread.insert(spread.end(), 5, 120000.0);
    const std::string steady = runs_at("steady.json", std::vector<double>(17, 80000.0));
    const std::string spread_out = runs_at("spread.json", spread);
    const Outcome o = compare({steady, spread_out});
    EXPECT_EQ(o.signal, 0);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::vector<std::string> row = row_of(o.out, spread_out);
    ASSERT_EQ(row.size(), 6u) << o.out;
    EXPECT_EQ(row[5], "1.000 (0.500 to 1.500)");
}

// A window system compare has no words of its own for is compared by its
// name, "-" standing for the conditions of the others: a real record of
// the memory backend, and one of a window system no boxbench has yet.
// The configuration in the words a user knows, from what each server
// says of itself: an Xwayland by its own mark or by the compositor that
// made its socket (records from before Xwayland was recognised), an
// Xorg's driver, Wine's host display, the browser's own name, the floor.
TEST_F(Compare, NamesEachConfigurationAsItsUsersKnowIt) {
    const Json release = read_record(x11.path)["conditions"]["window_system"]["server_release"];
    ASSERT_EQ(release, 12101007) << "Debian 12's Xvfb, which the release's words below are of";
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* ran_on;
    };
    const Case cases[] = {
        {"an Xwayland recorded as the compositor's X server",
         [](Json& ws) {
             ws["server_process"] = "sway";
             ws["server_release"] = 12201009;
         },
         "Xwayland 22.1.9 under sway"},
        {"an Xwayland that says so, with its compositor's package",
         [](Json& ws) {
             ws["server_process"] = "mutter";
             ws["server_release"] = 12201009;
             ws["xwayland"] = true;
             ws["compositor"] = "mutter";
             ws["compositor_version"] = "1:43.8-2+deb12u1";
         },
         "Xwayland 22.1.9 under mutter 43.8"},
        {"an Xwayland run by itself",
         [](Json& ws) {
             ws["server_process"] = "Xwayland";
             ws["xwayland"] = true;
             ws["compositor"] = nullptr;
         },
         "Xwayland 21.1.7"},
        {"an Xorg of the 1.20 series with its driver",
         [](Json& ws) {
             ws["server_process"] = "Xorg";
             ws["server_release"] = 12011000;
             ws["driver"] = "modesetting";
         },
         "Xorg 1.20.11 (modesetting), Openbox"},
        {"a server of another vendor", [](Json& ws) { ws["server_vendor"] = "Someone Else"; }, "Xvfb, Openbox"},
        {"the 64-bit build under Wine on an Xvfb",
         [](Json& ws) {
             ws = {{"name", "Win32"}, {"windows_version", "6.1 Service Pack 1"}, {"windows_build", 7601},
                   {"wine_version", "8.0"}, {"screen", nullptr}, {"dpi", 96}, {"desktop_composition", false},
                   {"program_bits", 64}, {"host_display", "X11"}, {"host_x_server", "Xvfb"}};
         },
         "Win32 (64-bit) on Wine 8.0 on X11 (Xvfb)"},
        {"a browser that names itself",
         [](Json& ws) {
             ws = {{"name", "browser"}, {"user_agent", "Mozilla/5.0 (X11; Linux x86_64) HeadlessChrome/156.0.0.0"},
                   {"device_pixel_ratio", 1}, {"visible", true}, {"browser_name", "Chromium"},
                   {"browser_version", "156.0.0.0"}};
         },
         "browser: Chromium 156.0.0.0"},
        {"a browser's record from before its name",
         [](Json& ws) {
             ws = {{"name", "browser"}, {"user_agent", "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Firefox/128.0"},
                   {"device_pixel_ratio", 1}, {"visible", false}};
         },
         "browser: Firefox 128, page hidden"},
    };
    std::vector<std::string> files;
    for (const Case& c : cases)
        files.push_back(copy_of(x11.path, std::to_string(files.size()) + ".json",
                                [&](Json& r) { c.change(r["conditions"]["window_system"]); }));
    files.push_back(copy_of(x11.path, "floor.json", [](Json& r) { r["program"]["client"] = "xlib_floor"; }));
    const Outcome o = compare(files);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto row = row_of(o.out, files[i]);
        ASSERT_EQ(row.size(), 6u) << o.out;
        EXPECT_EQ(row[1], cases[i].ran_on);
    }
    const auto floor = row_of(o.out, files.back());
    ASSERT_EQ(floor.size(), 6u) << o.out;
    EXPECT_EQ(floor[1], "Xvfb 21.1.7, Openbox [floor: xlib_floor]");
    for (const char* record : {"1.json", "3.json", "5.json", "6.json"}) {
        const std::string path = records().dir + "/" + record;
        EXPECT_EQ(record_problems(path), "") << "the schema holds the new fields";
    }
}

// The X11 build says which client library drew; a record from when it
// drew through Xlib (no such field) is of another program, however alike
// the rest, and stands apart by its configuration and its condition.
TEST_F(Compare, RecordsDrawnThroughXlibStandApartFromThoseDrawnThroughXcb) {
    const Json real = Json::parse(read_file(x11.path));
    ASSERT_EQ(real["program"].value("x11_client", ""), "xcb") << real["program"];
    const std::string xlib = copy_of(x11.path, "xlib.json", [](Json& r) { r["program"].erase("x11_client"); });
    EXPECT_EQ(record_problems(xlib), "") << "records from before the field still validate";
    const Outcome o = compare({x11.path, xlib});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const auto xcb_row = row_of(o.out, x11.path), xlib_row = row_of(o.out, xlib);
    ASSERT_EQ(xcb_row.size(), 6u) << o.out;
    ASSERT_EQ(xlib_row.size(), 6u) << o.out;
    EXPECT_EQ(xcb_row[1], "Xvfb " + installed_version("xvfb") + ", Openbox");
    EXPECT_EQ(xlib_row[1], "Xvfb " + installed_version("xvfb") + ", Openbox, Xlib");
    EXPECT_NE(o.out.find("\nX11 client: xcb / Xlib\n"), std::string::npos) << o.out;
}

TEST_F(Compare, RecordsOfWindowSystemsItHasNoWordsForAreComparedByName) {
    Made memory;
    memory.path = records().dir + "/memory.json";
    memory.runs = 2;
    ASSERT_EQ(record_runs({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"BOXBENCH_WINDOW_SYSTEM", "memory"}}, memory),
              "");
    const std::string later = copy_of(x11.path, "later.json", [](Json& record) {
        record["program"]["build"] = "quartz";
        record["conditions"]["window_system"] = {{"name", "Quartz"}, {"backing_scale", 2}};
    });
    const Outcome o = compare({x11.path, memory.path, later});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(without_warnings(o.err), "");
    const std::vector<std::string> second = row_of(o.out, memory.path), third = row_of(o.out, later);
    ASSERT_EQ(second.size(), 6u) << o.out;
    ASSERT_EQ(third.size(), 6u) << o.out;
    EXPECT_EQ(second[1], "in memory (pixman " + installed_version("libpixman-1-0") + ")");
    EXPECT_EQ(second[2], memory.median);
    EXPECT_EQ(third[1], "Quartz");
    EXPECT_NE(o.out.find("\nwindow system: X11 on Xvfb / in memory / Quartz\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nwindow manager: Openbox / - / -\n"), std::string::npos) << o.out;
}

TEST_F(Compare, ThePageHoldsTheComparisonEscapedAndLoadsNothing) {
    const std::string hostile = copy_of(x11.path, "hostile.json", [](Json& record) {
        record["conditions"]["window_system"]["window_manager"] = "<script>alert(1)</script>";
    });
    ASSERT_EQ(record_problems(hostile), "");
    const std::string page = records().dir + "/page.html";
    const Outcome o = compare({"--html", page, hostile, wayland.path});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(without_warnings(o.err), "");
    const std::string html = read_file(page);
    ASSERT_NE(html, "");
    const std::vector<std::string> second = row_of(o.out, wayland.path);
    ASSERT_EQ(second.size(), 6u) << o.out;
    for (const std::string& number : {x11.median, wayland.median, second[5].substr(0, 5)})
        EXPECT_NE(html.find(">" + number), std::string::npos) << number << " is not on the page";
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;&#47;script&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    for (const char* reference : {"http:", "https:", "//"})
        EXPECT_EQ(html.find(reference), std::string::npos) << reference << " on the page";
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(page + ".partial"));
}

// Files that are no record to compare, and command lines that name none.
struct Refusal {
    const char* name;
    // The arguments after a good record; the file refused is the last.
    std::function<std::vector<std::string>(const std::string& dir, const std::string& good)> arguments;
    const char* says;  // in the line on standard error
    bool usage = false;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::string written(const std::string& path, const std::string& text) {
    write_file(path, text);
    return path;
}

// A copy of the record `good` whose top-level `field` holds a number inside
// `arrays` arrays, one in the other: the number lies arrays + 1 levels deep,
// the record's own object being the first. Made as text: nlohmann's
// serializer recurses, and would run out of stack on the deepest.
std::string nested(const std::string& good, const std::string& file, const char* field, int arrays) {
    const std::string placeholder = "\"the nested value\"";
    const std::string copy = copy_of(good, file, [&](Json& record) { record[field] = "the nested value"; });
    std::string text = read_file(copy);
    text.replace(text.find(placeholder), placeholder.size(),
                 std::string(arrays, '[') + "1" + std::string(arrays, ']'));
    return written(copy, text);
}

// As deep as a record may nest, 32 levels as the refusal says, is still a
// record: the depth's bound does not refuse it.
TEST_F(Compare, ARecordNestedAsDeepAsAnyMayIsCompared) {
    const std::string deepest = nested(x11.path, "nested32.json", "nesting", 31);
    const Outcome o = compare({x11.path, deepest});
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(without_warnings(o.err), "");
    EXPECT_EQ(row_of(o.out, deepest).size(), 6u) << o.out;
}

std::vector<Refusal> refusals() {
    using Dir = const std::string&;
    using Good = const std::string&;
    return {
        {"Missing", [](Dir d, Good) { return std::vector<std::string>{d + "/missing.json"}; },
         "cannot be opened: No such file or directory"},
        {"Directory", [](Dir d, Good) { return std::vector<std::string>{d}; }, "is a directory"},
        {"Empty", [](Dir d, Good) { return std::vector<std::string>{written(d + "/empty.json", "")}; }, "is empty"},
        {"Truncated",
         [](Dir d, Good g) {
             const std::string text = read_file(g);
             return std::vector<std::string>{written(d + "/truncated.json", text.substr(0, text.size() / 2))};
         },
         "is not JSON (parse error"},
        {"RunsNotAList",
         [](Dir, Good g) {
             return std::vector<std::string>{copy_of(g, "runs.json", [](Json& r) { r["runs"] = "x"; })};
         },
         "at /runs: an array expected, found a string"},
        {"RateAString",
         [](Dir, Good g) {
             return std::vector<std::string>{copy_of(g, "rate.json", [](Json& r) { r["runs"][1]["rate"] = "fast"; })};
         },
         "at /runs/1/rate: a number or null expected, found a string"},
        {"CompleteRunsMiscounted",
         [](Dir, Good g) {
             return std::vector<std::string>{
                 copy_of(g, "miscounted.json", [](Json& r) { r["summary"]["complete_runs"] = 7; })};
         },
         "at /summary/complete_runs: 7, but 8 of /runs are complete"},
        {"WindowManagerANumber",
         [](Dir, Good g) {
             return std::vector<std::string>{
                 copy_of(g, "wm.json", [](Json& r) { r["conditions"]["window_system"]["window_manager"] = 7; })};
         },
         "at /conditions/window_system/window_manager: a string or null expected, found a number"},
        {"ForeignJson",
         [](Dir d, Good) { return std::vector<std::string>{written(d + "/foreign.json", "{\"name\": \"x11perf\"}")}; },
         "is not a boxbench record"},
        {"OtherFormatVersion",
         [](Dir, Good g) {
             return std::vector<std::string>{copy_of(g, "format.json", [](Json& r) { r["format_version"] = 2; })};
         },
         "is a record of format version 2"},
        {"OtherWorkload",
         [](Dir, Good g) {
             return std::vector<std::string>{
                 copy_of(g, "workload.json", [](Json& r) { r["workload"]["version"] = 2; })};
         },
         "records of different workloads are not compared"},
        {"Huge",
         [](Dir d, Good g) {
             return std::vector<std::string>{written(d + "/huge.json", std::string(40 << 20, ' ') + read_file(g))};
         },
         "is 40 MiB, larger than any record"},
        {"NestedDeep",
         [](Dir d, Good) {
             return std::vector<std::string>{
                 written(d + "/nested.json", std::string(4 << 20, '[') + std::string(4 << 20, ']'))};
         },
         "nests deeper than any record"},
        // One level past the deepest, in a field the comparison does not
        // read, and nearly 100,000 in one it does: nested that deep, a
        // reader without the bound runs out of stack.
        {"NestedOneLevelTooDeep",
         [](Dir, Good g) { return std::vector<std::string>{nested(g, "nested33.json", "nesting", 32)}; },
         "nests deeper than any record (32 levels)"},
        {"NestedDeepInAField",
         [](Dir, Good g) { return std::vector<std::string>{nested(g, "nested-field.json", "format_version", 99990)}; },
         "nests deeper than any record (32 levels)"},
        {"NoRecords",
         [](Dir d, Good) {
             return std::vector<std::string>{"--html", d + "/page.html"};
         },
         "no records given", true},
        {"UnknownOption", [](Dir, Good) { return std::vector<std::string>{"--seed=3"}; }, "unknown option \"--seed=3\"",
         true},
        // Files to write that cannot be written as asked: nothing is read
        // or written, and no record is overwritten.
        {"AnExportWithoutAFile", [](Dir, Good g) { return std::vector<std::string>{g, "--csv"}; },
         "--csv needs a file name", true},
        {"AnExportToTheTablesStream", [](Dir, Good g) { return std::vector<std::string>{g, "--markdown", "-"}; },
         "--markdown - would put it into the table", true},
        {"TwoOutputsToOneFile",
         [](Dir d, Good g) { return std::vector<std::string>{g, "--html", d + "/out", "--csv=" + d + "/out"}; },
         "--html and --csv name one file", true},
        {"AnExportOverARecord", [](Dir, Good g) { return std::vector<std::string>{g, g, "--csv", g}; },
         "is a record to compare, not a file to write", true},
    };
}

// What follows every refusal of the command line.
const std::string compare_usage =
    "usage: boxbench compare [--html PAGE] [--markdown FILE] [--csv FILE] [--fail-below RATIO] RECORD...\n";

class Refusals : public Compare, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, OneLineNamesTheFileAndNothingIsPrinted) {
    const Refusal& r = GetParam();
    std::vector<std::string> arguments = r.arguments(records().dir, x11.path);
    const std::string refused = arguments.back();
    if (!r.usage) arguments.insert(arguments.begin(), x11.path);
    const Outcome o = compare(arguments);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    const std::string line = o.err.substr(0, o.err.find('\n') + 1);
    EXPECT_EQ(line.rfind("boxbench compare: ", 0), 0u) << o.err;
    EXPECT_NE(line.find(r.says), std::string::npos) << o.err;
    if (r.usage) {
        EXPECT_EQ(o.err.substr(line.size()), compare_usage);
    } else {
        EXPECT_EQ(line, o.err) << "one line";
        EXPECT_NE(line.find(refused), std::string::npos) << "the line names the file: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Refusals, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// --fail-below: each record after the first is judged by its ratio's
// whole interval. Copies of the first record at known factors have the
// first's interval against itself times the factor (see above), so a
// ratio just above or below an end of it is known before compare runs.
struct Judgement {
    const char* name;
    // The records after the first, and the ratio, from the interval of the
    // first against itself.
    std::function<std::vector<std::string>(const Ratio& itself)> records;
    std::function<double(const Ratio& itself)> below;
    int exit_code;
    // The verdict's line, a pattern; "@N" stands for the N-th record named.
    std::string says;
};

void PrintTo(const Judgement& j, std::ostream* os) { *os << j.name; }

std::string one_run(const std::string& good) {
    return with_runs(good, "one-run.json", {Json::parse(read_file(good))["runs"][0]["rate"].get<double>()});
}

// The verdicts judge copies of one record whose eight runs lie within 6 %
// of its median: real runs on a busy machine may spread so widely that
// even half the rate has a ratio interval reaching past 0.95.
const std::string& steady_record() {
    static const std::string path = [] {
        const std::string& real = records().x11.path;
        const double m = Json::parse(read_file(real))["summary"]["median"].get<double>();
        return with_runs(real, "verdict-base.json", {m * 0.94, m * 0.96, m * 0.98, m * 0.99, m * 1.01, m * 1.02, m * 1.04, m * 1.06});
    }();
    return path;
}

std::vector<Judgement> judgements() {
    const std::string& x = steady_record();
    const auto factor = [x](double f, const char* file) { return at_factor(x, file, f); };
    const char* const interval = "ratio [0-9]\\.[0-9]{3} \\([0-9]\\.[0-9]{3} to [0-9]\\.[0-9]{3}\\)";
    return {
        {"HalfAsFastFails", [=](const Ratio&) { return std::vector<std::string>{factor(0.5, "half.json")}; },
         [](const Ratio&) { return 0.95; }, 1,
         "fail-below 0\\.95: failed: @1, ratio 0\\.500 \\([0-9.]+ to [0-9.]+\\), lies wholly below it"},
        {"TwiceAsFastPasses", [=](const Ratio&) { return std::vector<std::string>{factor(2.0, "twice.json")}; },
         [](const Ratio&) { return 0.95; }, 0, "fail-below 0\\.95: passed: no ratio interval to @0 lies wholly below it"},
        // The ratio, 1.020, lies below; its interval reaches above: no
        // regression is shown.
        {"AnIntervalReachingAboveTheRatioPasses",
         [=](const Ratio&) { return std::vector<std::string>{factor(1.02, "two-percent.json")}; },
         [](const Ratio& itself) { return 1.02 * itself.high - 0.002; }, 0, "fail-below [0-9.]+: passed: .*"},
        {"AnIntervalJustBelowTheRatioFails",
         [=](const Ratio&) { return std::vector<std::string>{factor(1.02, "two-percent.json")}; },
         [](const Ratio& itself) { return 1.02 * itself.high + 0.002; }, 1,
         "fail-below [0-9.]+: failed: @1, ratio 1\\.020 .*, lies wholly below it"},
        {"ARatioWithoutAnIntervalGivesNoVerdict", [=](const Ratio&) { return std::vector<std::string>{one_run(x)}; },
         [](const Ratio&) { return 0.95; }, 3,
         "fail-below 0\\.95: no verdict: no ratio interval to judge @1 by \\(it takes 2 complete runs in each, and "
         "a median\\)"},
        // Of many, the one that fails decides, named alone, and the one
        // without an interval is named as such.
        {"OneFailingAmongOthersFails",
         [=](const Ratio&) {
             return std::vector<std::string>{factor(2.0, "twice.json"), one_run(x), factor(0.5, "half.json")};
         },
         [](const Ratio&) { return 0.95; }, 1,
         std::string("fail-below 0\\.95: failed: @3, ") + interval +
             ", lies wholly below it; no interval to judge @2 by"},
    };
}

class Verdicts : public Compare, public ::testing::WithParamInterface<Judgement> {};

TEST_P(Verdicts, TheWholeIntervalBelowTheRatioFailsInOneLine) {
    const Judgement& j = GetParam();
    const std::string& steady = steady_record();
    const Outcome self = compare({steady, steady});
    const std::vector<std::string> row = row_of(self.out, steady, 1);
    ASSERT_EQ(row.size(), 6u) << self.out;
    Ratio itself;
    ASSERT_TRUE(ratio_of(row[5], itself)) << row[5];
    // The cases around an end need room between the ratio and that end.
    ASSERT_GT(itself.high, 1.005) << row[5];
    std::vector<std::string> files = {steady};
    for (const std::string& file : j.records(itself)) files.push_back(file);
    char below[32];
    std::snprintf(below, sizeof below, "%g", j.below(itself));
    std::vector<std::string> arguments = files;
    arguments.insert(arguments.begin() + 1, {"--fail-below", below});
    const Outcome o = compare(arguments);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_code, j.exit_code) << o.out << o.err;
    EXPECT_EQ(without_warnings(o.err), "");
    std::string says = j.says;
    for (std::size_t i = 0; i < files.size(); ++i)
        says = std::regex_replace(says, std::regex("@" + std::to_string(i)),
                                  std::regex_replace(files[i], std::regex("[.]"), "\\."));
    const std::string last = o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1);
    EXPECT_TRUE(std::regex_match(last, std::regex(says + "\n"))) << last << "against " << says;
    EXPECT_EQ(row_of(o.out, steady).size(), 6u) << "the table comes first: " << o.out;
}

INSTANTIATE_TEST_SUITE_P(FailBelow, Verdicts, ::testing::ValuesIn(judgements()),
                         [](const ::testing::TestParamInfo<Judgement>& info) { return info.param.name; });

// A ratio that is no number above 0 is one line and 2, and nothing is
// written: no table, no page, no exports.
TEST_F(Compare, ABadRatioForFailBelowIsRefusedAndNothingIsWritten) {
    const std::string page = records().dir + "/bad-ratio.html", csv = records().dir + "/bad-ratio.csv";
    for (const char* bad : {"x", "0", "0.0", "-1", "", "nan", "inf", "0.95x", "1e-1", " 0.95", "0x1"}) {
        SCOPED_TRACE(bad);
        const Outcome o = compare({x11.path, x11.path, "--html", page, "--csv", csv, "--fail-below=" + std::string(bad)});
        EXPECT_EQ(o.exit_code, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "boxbench compare: --fail-below takes a ratio above 0, such as 0.95, not \"" +
                             std::string(bad) + "\"\n" + compare_usage);
        EXPECT_FALSE(std::filesystem::exists(page));
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
    const Outcome alone = compare({x11.path, "--fail-below", "0.95"});
    EXPECT_EQ(alone.exit_code, 2);
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err.substr(0, alone.err.find('\n')),
              "boxbench compare: --fail-below judges records against the first: name two or more");
}

// Each warning, where it fires and where it just does not, on standard
// error (one line naming the record) and on the page.
struct Soundness {
    const char* name;
    std::vector<double> rates;
    int incomplete;
    std::vector<std::string> warnings;  // what each says, in order; none for a sound record
};

void PrintTo(const Soundness& s, std::ostream* os) { *os << s.name; }

// Eight runs within 1 % of their median, 80,200 FPS.
const std::vector<double> steady = {80000, 80400, 79600, 80800, 79200, 80200, 79800, 80600};

std::vector<double> steady_with(std::size_t at, double rate) {
    std::vector<double> rates = steady;
    rates[at] = rate;
    return rates;
}

// Ten runs: the interval of the median is the 2nd lowest to the 2nd
// highest, so the first alone can stray without widening it. The median
// of the nine after it is 80,100 FPS.
std::vector<double> first_then_nine(double first) {
    std::vector<double> rates = {first};
    rates.insert(rates.end(), steady.begin(), steady.end());
    rates.push_back(80100);
    return rates;
}

std::vector<Soundness> soundnesses() {
    return {
        {"EightSteadyRunsAreSound", steady, 0, {}},
        {"SixRunsAreEnough", {steady.begin(), steady.begin() + 6}, 0, {}},
        {"FiveRunsAreTooFew", {steady.begin(), steady.begin() + 5}, 0,
         {"only 5 complete runs; a sound measurement takes 6 or more"}},
        // 75,000 is 6.5 % below the median; 76,500 4.6 %.
        {"AnIntervalReachingPastFivePercentBelow", steady_with(4, 75000), 0,
         {"the median's interval, 75000.0 to 80800.0 FPS, reaches past ±5.0 % of the median, 80200.0 FPS"}},
        {"AnIntervalWithinFivePercentBelow", steady_with(4, 76500), 0, {}},
        {"AnIntervalReachingPastFivePercentAbove", steady_with(4, 85000), 0,
         {"the median's interval, 79600.0 to 85000.0 FPS, reaches past ±5.0 % of the median, 80400.0 FPS"}},
        {"AnIncompleteRun", [] {
             std::vector<double> rates = steady;
             rates.push_back(120000);
             return rates;
         }(), 1, {"1 of 9 runs was not complete"}},
        {"TwoIncompleteRunsAndTooFew", steady, 3,
         {"only 5 complete runs; a sound measurement takes 6 or more", "3 of 8 runs were not complete"}},
        // 70,600 is 11.9 % below 80,100, 89,000 11.1 % above; 72,500 9.5 % below.
        {"AFirstRunFarBelowTheOthers", first_then_nine(70600), 0,
         {"the first run, 70600.0 FPS, is 11.9 % slower than the median of the others, 80100.0 FPS"}},
        {"AFirstRunFarAboveTheOthers", first_then_nine(89000), 0,
         {"the first run, 89000.0 FPS, is 11.1 % faster than the median of the others, 80100.0 FPS"}},
        {"AFirstRunNearTheOthers", first_then_nine(72500), 0, {}},
    };
}

class Soundnesses : public Compare, public ::testing::WithParamInterface<Soundness> {};

TEST_P(Soundnesses, EachWarningNamesTheRecordOnStandardErrorAndThePage) {
    const Soundness& s = GetParam();
    const std::string file = with_runs(x11.path, "warned.json", s.rates, s.incomplete);
    const std::string page = records().dir + "/warned.html";
    const Outcome o = compare({file, "--html", page});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    std::string expected;
    for (const std::string& warning : s.warnings) expected += "boxbench compare: warning: " + file + ": " + warning + "\n";
    EXPECT_EQ(o.err, expected);
    const std::string html = read_file(page);
    ASSERT_NE(html, "");
    EXPECT_EQ(html.find("Not sound measurements") != std::string::npos, !s.warnings.empty()) << html;
    for (const std::string& warning : s.warnings)
        EXPECT_NE(html.find(std::regex_replace(std::regex_replace(file + ": " + warning, std::regex("/"), "&#47;"),
                                               std::regex("'"), "&#39;")),
                  std::string::npos)
            << warning << " is not on the page";
}

INSTANTIATE_TEST_SUITE_P(Warnings, Soundnesses, ::testing::ValuesIn(soundnesses()),
                         [](const ::testing::TestParamInfo<Soundness>& info) { return info.param.name; });

// What the system named itself, cut to 30 characters in "ran on" as
// compare cuts it: every character Markdown or HTML would take as markup,
// a cell's end, a CSV separator and quote, and a line break.
const char* const hostile_manager = "|*a*_b_<b>[d](e)~f~&\\\"h,\ni";
// As compare shows it: the line break replaced.
const char* const hostile_shown = "|*a*_b_<b>[d](e)~f~&\\\"h,?i";

TEST_F(Compare, TheExportsHoldTheTableWithEveryStringMadeSafe) {
    const std::string hostile = copy_of(x11.path, "odd, \"name\".json", [](Json& record) {
        record["conditions"]["window_system"]["window_manager"] = hostile_manager;
    });
    // A window system compare has no words for is shown by its name alone,
    // which then opens a cell: a formula, to a spreadsheet.
    const std::string formula = copy_of(x11.path, "formula.json", [](Json& record) {
        record["program"]["build"] = "quartz";
        record["conditions"]["window_system"] = {{"name", "=1+2"}};
    });
    const std::string markdown = records().dir + "/table.md", csv = records().dir + "/table.csv";
    const Outcome o = compare({"--markdown", markdown, x11.path, hostile, formula, "--csv=" + csv});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(without_warnings(o.err), "");
    std::vector<std::vector<std::string>> table;
    for (const std::string& file : {x11.path, hostile, formula}) table.push_back(row_of(o.out, file));
    for (const auto& row : table) ASSERT_EQ(row.size(), 6u) << o.out;
    const std::string ran_on = "Xvfb " + installed_version("xvfb") + ", " + hostile_shown;
    EXPECT_EQ(table[1][1], ran_on);

    const auto rows = csv_rows(csv);
    ASSERT_EQ(rows.size(), 4u) << read_file(csv);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"record", "ran on", "median FPS", "interval low", "interval high",
                                                  "complete runs", "runs", "ratio", "ratio low", "ratio high",
                                                  "warnings", "processor time a frame", "longest stall"}));
    const std::vector<std::string> files = {x11.path, hostile, formula};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        ASSERT_EQ(rows[i + 1].size(), 13u) << read_file(csv);
        EXPECT_EQ(rows[i + 1][0], files[i]);
        EXPECT_EQ(rows[i + 1][2], x11.median);
        EXPECT_EQ(rows[i + 1][3] + " to " + rows[i + 1][4], x11.interval);
        EXPECT_EQ(rows[i + 1][5], "8");
        EXPECT_EQ(rows[i + 1][6], "8");
        EXPECT_EQ(rows[i + 1][7], table[i][5].substr(0, 5));
    }
    EXPECT_EQ(rows[1][1], "Xvfb " + installed_version("xvfb") + ", Openbox");
    EXPECT_EQ(rows[2][1], ran_on);
    EXPECT_EQ(rows[3][1], "'=1+2");
    EXPECT_EQ(rows[1][8], "") << "the first has no interval to itself";
    EXPECT_EQ(rows[2][7] + " (" + rows[2][8] + " to " + rows[2][9] + ")", table[1][5]);

    // Each row of the table a row of cells, each text as it stands, no
    // markup taken from a record.
    const std::string html = rendered_markdown(markdown);
    ASSERT_NE(html, "") << read_file(markdown);
    EXPECT_EQ(std::regex_search(html, std::regex("<(b|em|strong|del|a)[ >]")), false) << html;
    const std::regex row("<tr>\n((<td[^>]*>[^<]*</td>\n)*)</tr>");
    std::vector<std::vector<std::string>> cells;
    for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string inside = (*r)[1];
        const std::regex cell("<td[^>]*>([^<]*)</td>");
        cells.emplace_back();
        for (auto c = std::sregex_iterator(inside.begin(), inside.end(), cell); c != std::sregex_iterator(); ++c)
            cells.back().push_back((*c)[1]);
    }
    ASSERT_EQ(cells.size(), 3u) << html;
    const auto as_html = [](std::string text) {
        for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
                 {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}})
            text = std::regex_replace(text, std::regex(from), to);
        return text;
    };
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(cells[i].size(), 6u) << html;
        for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(cells[i][c], as_html(table[i][c])) << html;
    }
    EXPECT_NE(html.find("<li>window manager: Openbox / " + as_html(hostile_shown) + " / -</li>"), std::string::npos)
        << html;
}

// Whole or not at all, each file asked for: where one cannot be written,
// the table is printed all the same, one line says which, and the status
// is 4.
TEST_F(Compare, AFileThatCannotBeWrittenStillGivesTheTable) {
    for (const auto& [option, what] : std::vector<std::pair<std::string, std::string>>{
             {"--html", "page"}, {"--markdown", "Markdown table"}, {"--csv", "CSV table"}}) {
        SCOPED_TRACE(option);
        const std::string file = records().dir + "/no-such-folder/out";
        const Outcome o = compare({x11.path, option + "=" + file, wayland.path});
        EXPECT_EQ(o.signal, 0);
        EXPECT_EQ(o.exit_code, 4);
        EXPECT_EQ(o.out, compare({x11.path, wayland.path}).out);
        EXPECT_EQ(without_warnings(o.err), "boxbench compare: the " + what + " could not be written to \"" + file +
                                               "\": No such file or directory\n");
        EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
    }
}

// Traced runs (--trace) add the longest stall of each record under the
// table and on the page, the run and frame where it began; plain records
// add nothing, and a trace that is not one is refused by its place.
TEST_F(Compare, TheLongestStallOfEachTracedRecordIsShown) {
    const std::string traced = records().dir + "/traced.json";
    Process run({built_binary("boxbench"), "--window-system", "memory", "--print", "--runs", "3", "--trace", "--json",
                 traced},
                Environment{});
    ASSERT_TRUE(run.wait(120s)) << run.errors();
    ASSERT_EQ(run.exit_code(), 0) << run.errors();
    ASSERT_EQ(record_problems(traced), "");
    // Run 2 stalled for 312.5 ms from frame 961: its step, as a trace has it.
    const std::string stalled = copy_of(traced, "stalled.json", [](Json& record) {
        Json& trace = record["runs"][1]["trace"];
        Json& progress = trace["progress_ms"];
        for (std::size_t i = 16; i < progress.size(); ++i) progress[i] = progress[i].get<double>() + 312.5;
        trace["longest_gap"] = {{"ms", progress[16].get<double>() - progress[15].get<double>()}, {"frame", 961}};
        trace["intervals"]["max_ms"] = trace["longest_gap"]["ms"];
    });
    ASSERT_EQ(record_problems(stalled), "");
    const double gap = read_record(stalled)["runs"][1]["trace"]["longest_gap"]["ms"];
    char stall[64];
    std::snprintf(stall, sizeof stall, "%.1f ms at frame 961, run 2 of 3", gap);

    const std::string page = records().dir + "/stalls.html", markdown = records().dir + "/stalls.md",
                      csv = records().dir + "/stalls.csv";
    const Outcome o = compare({"--html", page, "--markdown", markdown, "--csv", csv, x11.path, stalled});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const auto rows = csv_rows(csv);
    ASSERT_EQ(rows.size(), 3u) << read_file(csv);
    EXPECT_EQ(rows[1][12], "not traced");
    EXPECT_EQ(rows[2][12], stall);
    EXPECT_NE(rendered_markdown(markdown).find("<li>" + x11.path + ": not traced</li>\n<li>" + stalled + ": " +
                                               stall + "</li>"),
              std::string::npos)
        << read_file(markdown);
    const std::string lines = "\nlongest stall (--trace):\n  " + x11.path +
                              std::string(stalled.size() > x11.path.size() ? stalled.size() - x11.path.size() : 0, ' ') +
                              "   not traced\n  " + stalled +
                              std::string(x11.path.size() > stalled.size() ? x11.path.size() - stalled.size() : 0, ' ') +
                              "   " + stall + "\n";
    EXPECT_NE(o.out.find(lines), std::string::npos) << o.out;
    // The page says the same.
    const auto on_page = [](const std::string& text) { return std::regex_replace(text, std::regex("/"), "&#47;"); };
    EXPECT_NE(read_file(page).find("<h2>Longest stalls (--trace)</h2>\n<ul>\n<li>" + on_page(x11.path) +
                                   ": not traced</li>\n<li>" + on_page(stalled) + ": " + stall + "</li>\n</ul>\n"),
              std::string::npos)
        << read_file(page);
    EXPECT_EQ(compare({x11.path, wayland.path}).out.find("longest stall"), std::string::npos);
    ASSERT_EQ(compare({"--html", page, x11.path, wayland.path}).exit_code, 0);
    EXPECT_EQ(read_file(page).find("Longest stalls"), std::string::npos);

    const std::string wrong = copy_of(traced, "wrong-trace.json",
                                      [](Json& record) { record["runs"][0]["trace"]["longest_gap"]["frame"] = 0; });
    const Outcome refused = compare({x11.path, wrong});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "boxbench compare: " + wrong +
                               ": at /runs/0/trace/longest_gap/frame: a frame from 1 to 50001 expected, found 0\n");
}

// The conditions people compare by, each where it differs from the first
// record's: a copy of it with one condition changed, still a valid record,
// shows one line more. A record written before these conditions were
// recorded lacks them, still validates, and is compared with "unknown".
struct Changed {
    const char* name;
    std::function<void(Json& record)> change;
    // The lines that differ, from the first record's values.
    std::function<std::vector<std::string>(const Json& first)> lines;
};

void PrintTo(const Changed& c, std::ostream* os) { *os << c.name; }

std::string gib(const Json& bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", bytes.get<double>() / (1024.0 * 1024 * 1024));
    return text;
}

std::string set_or_not(const Json& value) { return value.is_null() ? "not set" : value.get<std::string>(); }

std::string none_or_gpus(const Json& gpus) {
    if (gpus.empty()) return "none";
    std::string text;
    for (const Json& gpu : gpus)
        text += (text.empty() ? "" : "; ") + gpu["card"].get<std::string>() + ": " +
                gpu["driver"].get<std::string>() + ", " + gpu["vendor_id"].get<std::string>() + ":" +
                gpu["device_id"].get<std::string>();
    return text;
}

std::vector<Changed> changes() {
    const auto machine = [](Json& r) -> Json& { return r["conditions"]["machine"]; };
    return {
        {"MemorySize", [=](Json& r) { machine(r)["memory_bytes"] = 8ll << 30; },
         [=](const Json& f) {
             return std::vector<std::string>{"memory size: " + gib(f["conditions"]["machine"]["memory_bytes"]) +
                                             " / 8.0 GiB"};
         }},
        {"CpuGovernor", [=](Json& r) { machine(r)["cpu_governor"] = "powersave"; },
         [](const Json& f) {
             const Json& g = f["conditions"]["machine"]["cpu_governor"];
             return std::vector<std::string>{"cpu governor: " + (g.is_null() ? "unknown" : g.get<std::string>()) +
                                             " / powersave"};
         }},
        {"OnBattery", [=](Json& r) { machine(r)["on_battery"] = true; },
         [](const Json&) { return std::vector<std::string>{"on battery: no / yes"}; }},
        {"Gpus",
         [=](Json& r) {
             machine(r)["gpus"] = Json::array({{{"card", "card0"}, {"driver", "i915"}, {"vendor_id", "0x8086"},
                                                {"device_id", "0x9a49"}},
                                               {{"card", "card1"}, {"driver", nullptr}, {"vendor_id", "0x1af4"},
                                                {"device_id", nullptr}}});
         },
         [](const Json& f) {
             return std::vector<std::string>{"gpus: " + none_or_gpus(f["conditions"]["machine"]["gpus"]) +
                                             " / card0: i915, 0x8086:0x9a49; card1: no driver, 0x1af4:unknown"};
         }},
        {"DesktopSession", [](Json& r) { r["conditions"]["session"] = {{"desktop", "GNOME"}, {"type", "wayland"}}; },
         [](const Json& f) {
             const Json& s = f["conditions"]["session"];
             return std::vector<std::string>{"desktop: " + set_or_not(s["desktop"]) + " / GNOME",
                                             "session type: " + set_or_not(s["type"]) + " / wayland"};
         }},
        {"RefreshRate", [](Json& r) { r["conditions"]["window_system"]["refresh_mhz"] = 59950; },
         [](const Json&) {
             return std::vector<std::string>{"screen: 1280 x 1024 x 24 / 1280 x 1024 x 24 at 59.950 Hz"};
         }},
        {"WrittenBeforeTheseConditions",
         [=](Json& r) {
             for (const char* field : {"memory_bytes", "cpu_governor", "on_battery", "gpus"}) machine(r).erase(field);
             r["conditions"].erase("session");
             r["conditions"]["window_system"].erase("refresh_mhz");
         },
         [](const Json& f) {
             const Json& m = f["conditions"]["machine"];
             std::vector<std::string> lines = {"memory size: " + gib(m["memory_bytes"]) + " / unknown",
                                               "on battery: no / unknown",
                                               "gpus: " + none_or_gpus(m["gpus"]) + " / unknown"};
             const Json& s = f["conditions"]["session"];
             lines.push_back("desktop: " + set_or_not(s["desktop"]) + " / unknown");
             lines.push_back("session type: " + set_or_not(s["type"]) + " / unknown");
             if (!m["cpu_governor"].is_null())
                 lines.insert(lines.begin() + 1, "cpu governor: " + m["cpu_governor"].get<std::string>() + " / unknown");
             return lines;
         }},
    };
}

class Conditions : public Compare, public ::testing::WithParamInterface<Changed> {};

TEST_P(Conditions, EachThatDiffersIsShownAndOldRecordsCompare) {
    const Changed& c = GetParam();
    const std::string copy = copy_of(x11.path, "changed.json", c.change);
    ASSERT_EQ(record_problems(copy), "");
    const Outcome o = compare({x11.path, copy});
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(without_warnings(o.err), "");
    std::string expected;
    for (const std::string& line : c.lines(Json::parse(read_file(x11.path)))) expected += line + "\n";
    // Under the table: the lines that differ, then the time, which always
    // does (a copy has the same), then who spent the time.
    const std::size_t from = o.out.find("\n\n") + 2,
                      to = std::min(o.out.find("measured (UTC): "), o.out.find("\nprocessor time a frame"));
    ASSERT_LT(from, to) << o.out;
    EXPECT_EQ(o.out.substr(from, to - from), expected) << o.out;
}

INSTANTIATE_TEST_SUITE_P(Compared, Conditions, ::testing::ValuesIn(changes()),
                         [](const ::testing::TestParamInfo<Changed>& info) { return info.param.name; });

}  // namespace
