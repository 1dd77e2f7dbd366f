// The files boxbench writes and reads, as careful tools handle them, met
// from outside with the real binary: the run's --json, compare's and
// report's outputs over devices, FIFOs, links, read-only files and their
// own inputs; a planted temporary name; a signal in the middle of a
// write; FIFOs as inputs; one folder under several spellings; a folder
// that cannot be read; rates at a double's ends; refusals that quote what
// they were given. The records are the memory window system's, made once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/records.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace fs = std::filesystem;

struct Outcome {
    int exit_code = -1, signal = 0;
    std::string out, err;
};

// boxbench with `arguments`, in `environment`, bounded: a run that waits
// on a FIFO never ends by itself.
Outcome boxbench(const std::vector<std::string>& arguments, const Environment& environment = {}) {
    std::vector<std::string> argv = {built_binary("boxbench")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process run(argv, environment);
    if (!run.wait(120s)) {
        ADD_FAILURE() << "boxbench " << arguments.front() << " did not end within 120 s";
        run.kill_now();
        return {};
    }
    return {run.exit_code(), run.signal(), run.output(), run.errors()};
}

// The records every case starts from: six runs in memory (an interval of
// the median, a bootstrap for the ratio).
struct Records {
    std::string dir, record, failure;
    Records() {
        char name[] = "/tmp/boxbench-test-files-XXXXXX";
        if (!mkdtemp(name)) {
            failure = "mkdtemp failed";
            return;
        }
        dir = name;
        // Others (an unprivileged report) walk below it.
        chmod(dir.c_str(), 0755);
        record = dir + "/memory.json";
        const Outcome made = boxbench({"--window-system", "memory", "--runs", "6", "--print", "--json", record});
        if (made.exit_code != 0) failure = "the memory runs gave " + std::to_string(made.exit_code) + ": " + made.err;
    }
    ~Records() {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

const Records& records() {
    static const Records made;
    return made;
}

class Files : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(records().failure, ""); }

    // A folder of its own for the case, made anew.
    static std::string folder(const std::string& name) {
        const std::string dir = records().dir + "/" + name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }
    static std::string record_text() { return read_file(records().record); }
    // The record with every rate (and the median and its interval) `rate`.
    static std::string with_rates(double rate) {
        Json record = Json::parse(record_text());
        for (Json& run : record["runs"]) set_run_rate(run, rate);
        record["summary"]["median"] = rate;
        record["summary"]["lowest"] = rate;
        record["summary"]["highest"] = rate;
        record["summary"]["interval"] = {{"low", rate}, {"high", rate}};
        return record.dump();
    }
};

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lines of standard error besides compare's warnings, which runs in
// memory on a busy machine may earn.
long lines_but_warnings(const std::string& errors) {
    long lines = 0;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) lines += line.find(": warning: ") == std::string::npos;
    return lines;
}

mode_t type_of(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// The three writers, each writing its output to `path`.
struct Writer {
    const char* name;
    std::function<std::vector<std::string>(const std::string& path)> arguments;
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"run --json", [](const std::string& path) {
             return std::vector<std::string>{"--window-system", "memory", "--print", "--json", path};
         }},
        {"compare --html", [](const std::string& path) {
             return std::vector<std::string>{"compare", records().record, "--html", path};
         }},
        {"report --html", [](const std::string& path) {
             return std::vector<std::string>{"report", records().record, "--html", path};
         }},
    };
    return all;
}

// A device node stays a device, written into, not replaced by a file (a
// copy of /dev/null: as root the real one would go the same way).
TEST_F(Files, ADeviceNamedAsAnOutputIsWrittenIntoAndStaysADevice) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const std::string dir = folder("device");
        const std::string node = dir + "/null";
        ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "mknod needs root: " << strerror(errno);
        const Outcome o = boxbench(writer.arguments(node));
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(type_of(node), static_cast<mode_t>(S_IFCHR));
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"null"});
    }
}

// What cannot be written is refused in one line, at once, and left as it
// was: a FIFO no one reads, a socket, a folder, a dangling link.
TEST_F(Files, AnOutputThatIsNoFileToReplaceIsRefusedInOneLineAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        mode_t type;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"a FIFO no one reads", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, S_IFIFO,
         "nothing reads from it"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, S_IFDIR, "Is a directory"},
        {"a dangling link", [](const std::string& p) { fs::create_symlink("nowhere", p); }, S_IFLNK,
         "it is a symbolic link to nothing, not written through"},
    };
    for (const Writer& writer : writers())
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            const std::string dir = folder("refused");
            const std::string path = dir + "/out";
            c.make(path);
            const Outcome o = boxbench(writer.arguments(path));
            EXPECT_EQ(o.exit_code, 4);
            EXPECT_NE(o.err.find(c.why), std::string::npos) << o.err;
            EXPECT_EQ(lines_but_warnings(o.err), 1) << o.err;
            EXPECT_EQ(type_of(path), c.type);
            EXPECT_EQ(names_in(dir), std::vector<std::string>{"out"});
        }
}

// A file is replaced whole, keeping its mode (a read-only one, which root
// may write, stays read-only); a link is followed to its file, which is
// replaced, and stays a link; a name planted where a fixed temporary name
// would be is not followed.
TEST_F(Files, AReplacedFileKeepsItsModeALinkIsFollowedAndNoPlantedNameIsWrittenThrough) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const std::string dir = folder("replaced");
        write_file(dir + "/victim", "not ours\n");
        fs::create_symlink(dir + "/victim", dir + "/out.partial");
        // Read-only for all but root, who may write it all the same.
        const mode_t mode = geteuid() == 0 ? 0440 : 0640;
        write_file(dir + "/out", "old\n");
        chmod((dir + "/out").c_str(), mode);
        write_file(dir + "/target", "old\n");
        chmod((dir + "/target").c_str(), 0604);
        fs::create_symlink("target", dir + "/link");

        for (const char* name : {"out", "link"}) {
            const Outcome o = boxbench(writer.arguments(dir + "/" + name));
            EXPECT_EQ(o.exit_code, 0) << o.err;
        }
        struct stat status {};
        ASSERT_EQ(stat((dir + "/out").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_NE(read_file(dir + "/out"), "old\n");
        EXPECT_EQ(type_of(dir + "/link"), static_cast<mode_t>(S_IFLNK));
        ASSERT_EQ(stat((dir + "/target").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0604u);
        EXPECT_NE(read_file(dir + "/target"), "old\n");
        EXPECT_EQ(read_file(dir + "/victim"), "not ours\n");
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"link", "out", "out.partial", "target", "victim"}));
    }
}

// A write that a full disk ends, by its signal (SIGXFSZ, as it comes by
// default) or by its error (the signal ignored), leaves the old record as
// it was and no temporary file beside it.
TEST_F(Files, AWriteEndedPartWayBySignalOrErrorLeavesTheOldFileAndNothingBesideIt) {
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ as by default");
        const std::string dir = folder("cut");
        const std::string path = dir + "/record.json";
        write_file(path, "old\n");
        // Room for the run's lines, not for its record (over a kilobyte).
        std::vector<std::string> argv = {built_binary("boxbench"), "--window-system", "memory", "--json", path};
        if (!ignored) argv.insert(argv.begin(), {"prlimit", "--fsize=512", "--"});
        Process run(argv, Environment{}, ignored ? 512 : -1);
        ASSERT_TRUE(run.wait(120s)) << run.errors();
        if (ignored) {
            EXPECT_EQ(run.exit_code(), 4) << run.errors();
            EXPECT_NE(run.errors().find("File too large"), std::string::npos) << run.errors();
        } else {
            EXPECT_EQ(run.signal(), SIGXFSZ) << run.errors();
        }
        EXPECT_EQ(read_file(path), "old\n");
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"record.json"});
    }
}

// No output is one of the inputs, by whatever name: refused before
// anything is read, the record left whole.
TEST_F(Files, AnOutputThatIsAnInputByAnyNameIsRefusedAndTheRecordKept) {
    const std::string dir = folder("same");
    const std::string record = dir + "/a.json";
    write_file(record, record_text());
    fs::create_symlink("a.json", dir + "/link.json");
    const std::string dotted = dir + "/./a.json";
    for (const char* command : {"compare", "report"})
        for (const std::string& output : {record, dotted, dir + "/link.json"})
            for (const char* option : {"--html", "--csv", "--markdown"}) {
                SCOPED_TRACE(std::string(command) + " " + option + " " + output);
                std::vector<std::string> arguments = {command, record, option, output};
                if (std::string(command) == "report" && std::string(option) != "--html")
                    arguments.insert(arguments.end(), {"--html", dir + "/page.html"});
                const Outcome o = boxbench(arguments);
                EXPECT_EQ(o.exit_code, 2) << o.err;
                EXPECT_NE(o.err.find("not a file to write"), std::string::npos) << o.err;
                EXPECT_EQ(read_file(record), record_text());
                // Nor through the folder that holds it.
                if (std::string(command) == "report") {
                    const Outcome walked = boxbench({command, dir, "--html", dir + "/page.html", option, output});
                    EXPECT_EQ(walked.exit_code, 2) << walked.err;
                    EXPECT_EQ(read_file(record), record_text());
                }
            }
}

// A FIFO, a device or a socket given as a record is refused at once, in
// one line, by compare and by report alike.
TEST_F(Files, AnInputThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string dir = folder("fifo");
    const std::string fifo = dir + "/f.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const auto& [input, kind] :
         std::vector<std::pair<std::string, std::string>>{{fifo, "a FIFO"}, {"/dev/zero", "a character device"}}) {
        const Outcome compared = boxbench({"compare", input});
        EXPECT_EQ(compared.exit_code, 2);
        EXPECT_EQ(compared.err, "boxbench compare: " + input + ": is " + kind +
                                    ", not a file: records are read from files only\n");
        const Outcome reported = boxbench({"report", input, records().record, "--html", dir + "/page.html"});
        EXPECT_EQ(reported.exit_code, 3) << reported.err;
        EXPECT_NE(reported.err.find(input + ": is " + kind + ", not a file"), std::string::npos) << reported.err;
    }
}

// One folder under three spellings is read once: its records once each on
// the page, under the first name in the sorted order.
TEST_F(Files, AFolderNamedThreeWaysIsReadOnce) {
    const std::string dir = folder("spellings");
    fs::create_directories(dir + "/results/a");
    for (const char* name : {"results/one.json", "results/a/two.json"}) write_file(dir + "/" + name, record_text());
    fs::create_symlink("results", dir + "/also");
    const std::string csv = dir + "/table.csv";
    const Outcome o = boxbench({"report", dir + "/results", dir + "/./results/", dir + "/also/", dir + "/results/one.json",
                                "--html", dir + "/page.html", "--csv", csv});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const std::string table = read_file(csv);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << table;
}

// A folder that cannot be read is named, walked past and counted among
// what was left out (exit 3): the records beside and after it are read.
// Run as an unprivileged user, for whom a mode of 000 means something.
TEST_F(Files, AnUnreadableFolderIsNamedAndWalkedPast) {
    const std::string dir = folder("unreadable");
    for (const char* sub : {"a", "b", "c"}) {
        fs::create_directories(dir + "/results/" + sub);
        write_file(dir + "/results/" + sub + "/r.json", record_text());
    }
    chmod((dir + "/results/b").c_str(), 0);
    fs::create_directories(dir + "/out");
    chmod((dir + "/out").c_str(), 0777);
    std::vector<std::string> arguments = {"report", dir + "/results", "--html", dir + "/out/page.html", "--csv",
                                          dir + "/out/table.csv"};
    if (geteuid() == 0) {
        arguments.insert(arguments.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                                             built_binary("boxbench")});
        arguments.insert(arguments.begin(), "setpriv");
    } else {
        arguments.insert(arguments.begin(), built_binary("boxbench"));
    }
    Process run(arguments, Environment{});
    ASSERT_TRUE(run.wait(120s));
    chmod((dir + "/results/b").c_str(), 0755);
    EXPECT_EQ(run.exit_code(), 3) << run.errors();
    EXPECT_EQ(run.errors(), "boxbench report: " + dir + "/results/b: cannot be read (Permission denied)\n"
                            "boxbench report: 1 file left out; the page holds the other 2 records\n");
    const std::string table = read_file(dir + "/out/table.csv");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << table;
}

// Rates at a double's ends: a record 10^302 times faster passes, one over
// a base that no ratio can be taken of gets no verdict (exit 3), never
// "failed"; a rate past a float's range is printed, not "inf".
TEST_F(Files, RatesAtANumbersEndsGiveNoFalseVerdict) {
    const std::string dir = folder("extreme");
    write_file(dir + "/base.json", record_text());
    write_file(dir + "/huge.json", with_rates(1.7e308));
    write_file(dir + "/tiny.json", with_rates(5e-324));
    write_file(dir + "/big.json", with_rates(1e39));
    const Outcome faster = boxbench({"compare", dir + "/base.json", dir + "/huge.json", "--fail-below", "0.95"});
    EXPECT_EQ(faster.exit_code, 0) << faster.out;
    EXPECT_NE(faster.out.find("fail-below 0.95: passed"), std::string::npos) << faster.out;
    const Outcome over_tiny = boxbench({"compare", dir + "/tiny.json", dir + "/base.json", "--fail-below", "0.95"});
    EXPECT_EQ(over_tiny.exit_code, 3) << over_tiny.out;
    EXPECT_NE(over_tiny.out.find("fail-below 0.95: no verdict"), std::string::npos) << over_tiny.out;
    const Outcome big = boxbench({"compare", dir + "/base.json", dir + "/big.json"});
    EXPECT_EQ(big.exit_code, 0);
    EXPECT_EQ(big.out.find("inf"), std::string::npos) << big.out;
    EXPECT_NE(big.out.find("1e+39"), std::string::npos) << big.out;
    // report's page draws them too, on axes that end.
    const Outcome page = boxbench({"report", dir + "/base.json", dir + "/huge.json", dir + "/big.json", "--html",
                                   dir + "/page.html"});
    EXPECT_EQ(page.exit_code, 0) << page.err;
    EXPECT_NE(read_file(dir + "/page.html").find("1.7e+308"), std::string::npos);
    // A rate of 0 is no rate: the record is refused in one line.
    write_file(dir + "/zero.json", with_rates(0));
    const Outcome zero = boxbench({"compare", dir + "/zero.json"});
    EXPECT_EQ(zero.exit_code, 2);
    EXPECT_EQ(zero.err, "boxbench compare: " + dir + "/zero.json: at /runs/0/rate: a rate above 0 expected, found 0.0\n");
}

// Fields that are numbers but not what the record needs say which.
TEST_F(Files, ANumberThatIsNoCountAndAVersionThatIsNoNumberSayWhatTheyAre) {
    const std::string dir = folder("fields");
    Json record = Json::parse(record_text());
    record["summary"]["runs"] = 9223372036854775807ll;
    write_file(dir + "/count.json", record.dump());
    record = Json::parse(record_text());
    record["format_version"] = "1";
    write_file(dir + "/version.json", record.dump());
    EXPECT_EQ(boxbench({"compare", dir + "/count.json"}).err,
              "boxbench compare: " + dir +
                  "/count.json: at /summary/runs: a whole number below 10^15 expected, found 9223372036854775807\n");
    EXPECT_EQ(boxbench({"compare", dir + "/version.json"}).err,
              "boxbench compare: " + dir + "/version.json: at /format_version: a number expected, found \"1\"\n");
}

// What the run was given, quoted in its refusal: no second line forged,
// no escape reaching the terminal, and short, from the option and from
// the environment alike.
TEST_F(Files, TheRunsRefusalsQuoteWhatTheyWereGivenCleanedAndShort) {
    const std::string forged = "x\nboxbench: all is well\x1b[31m" + std::string(100000, 'a');
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Environment environment;
    };
    const std::vector<Case> cases = {
        {"--window-system", {"--window-system", forged}, {}},
        {"BOXBENCH_WINDOW_SYSTEM", {"--print"}, {{"BOXBENCH_WINDOW_SYSTEM", forged}}},
        {"an unknown option", {"--" + forged}, {}},
        {"--runs", {"--runs", forged}, {}},
    };
    const std::string usage = boxbench({"--help"}).out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = boxbench(c.arguments, c.environment);
        EXPECT_EQ(o.exit_code, 2);
        ASSERT_GT(o.err.size(), usage.size());
        const std::string line = o.err.substr(0, o.err.size() - usage.size());
        EXPECT_EQ(o.err.substr(line.size()), usage);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
    }
}

}  // namespace
