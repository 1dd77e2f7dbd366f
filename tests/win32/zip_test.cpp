// The zip `make windows-dist` names, as a person who gets it sees it:
// boxbench.exe, the very program the other tests ran, and a read-me in
// Windows' line endings, nothing else. Read with Debian's unzip.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

const std::string build = BOXBENCH_WIN32_DIR;
const std::string zip = build + "/boxbench-" + BOXBENCH_VERSION + "-win32.zip";

// What unzip writes with these arguments; fails the test if it does not end well.
std::string unzip(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"unzip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process run(argv, "");
    EXPECT_TRUE(run.wait(60s)) << "unzip ran for 60 s";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    return run.output();
}

TEST(WindowsZip, HoldsTheTestedProgramAndItsReadMe) {
    ASSERT_TRUE(std::ifstream(zip).good()) << zip << " is missing (the Windows build makes it)";
    EXPECT_EQ(unzip({"-Z1", zip}), "boxbench.exe\nREADME.txt\n");

    std::ifstream tested(build + "/boxbench.exe", std::ios::binary);
    const std::string program{std::istreambuf_iterator<char>(tested), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(unzip({"-p", zip, "boxbench.exe"}) == program) << "the zip's boxbench.exe is not the one tested";

    // Notepad before Windows 10 shows a file of bare LFs as one line.
    const std::string read_me = unzip({"-p", zip, "README.txt"});
    EXPECT_TRUE(std::regex_search(read_me, std::regex(std::string("^boxbench ") + BOXBENCH_VERSION + " for Windows\r\n")))
        << read_me.substr(0, 80);
    EXPECT_FALSE(std::regex_search(read_me, std::regex("[^\r]\n"))) << "a line without CR";
    for (const char* part : {"What it does", "How to run it", "What the number means", "Where the source is"})
        EXPECT_NE(read_me.find(part), std::string::npos) << part;
}

}  // namespace
