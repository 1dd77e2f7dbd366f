// The command lines of the program and its commands (the run, compare,
// report), read by one set of rules and refused one way:
//   - an option is "--name"; one that takes a value is "--name VALUE" or
//     "--name=VALUE";
//   - "--" ends the options; "-" and any argument that does not begin
//     with "-" is an operand;
//   - an unknown option, a value missing, or a file name empty or named
//     for two outputs is refused.
// A refusal is one line on standard error, "boxbench: WHAT" or
// "boxbench compare: WHAT", with the command's usage after it, and exit
// status 2, before anything is read, run or written.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Option {
    const char* name;  // "--json"
    // What its value is, for the refusal of one missing ("a value", "a
    // file name"); nullptr for a flag.
    const char* takes = nullptr;
    // A file's name, which may not be empty either.
    bool file = false;
};

class CommandLine {
public:
    // `who` begins each line it writes ("boxbench compare"); `usage`
    // follows a refusal.
    CommandLine(std::string who, std::string usage) : who_(std::move(who)), usage_(std::move(usage)) {}

    // Reads the arguments in order, calling `option(name, value)` for each
    // option (a flag's value is empty) and `operand(argument)` for each
    // operand, or refusing where a rule is broken. Without `operand` the
    // command takes none, and one is refused as an unknown option.
    void read(int argc, char** argv, const std::vector<Option>& options,
              const std::function<void(const std::string& name, const std::string& value)>& option,
              const std::function<void(const std::string& argument)>& operand = nullptr) const;

    // Refuses where two of the outputs, named by their options, are one
    // file, by name or by the file they name; an empty one is none.
    void one_file_each(const std::vector<std::pair<const char*, const std::string*>>& outputs) const;

    // The line, the usage, exit status 2.
    [[noreturn]] void refuse(const std::string& line) const;

    // One line, "WHO: WHAT", on standard error.
    void say(const std::string& line) const;

private:
    std::string who_, usage_;
};

// What the user gave, as a refusal quotes it: in quotes, without the
// control characters that would forge a line or steer the terminal, and
// short (record/text.h's printable).
std::string quoted(const std::string& given);

// Whether two paths name one file: by name, or where both are there
// already, by device and inode (record/file_id.h).
bool same_file(const std::string& a, const std::string& b);
