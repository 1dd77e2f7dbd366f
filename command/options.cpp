// The command lines' rules (see options.h).
#include "options.h"

#include <cstdio>
#include <cstdlib>

#include "record/file_id.h"
#include "record/text.h"

// Reads a command's arguments by one set of rules and ends the process where one is broken. read
// hands each operand or option on as soon as it is recognised, so the callbacks have already run
// for what stood before a refused argument. one_file_each is for afterwards, when the output names
// are known. Both refuse through one method, which does not return.
void CommandLine::read(int argc, char** argv, const std::vector<Option>& options,
                       const std::function<void(const std::string&, const std::string&)>& option,
                       const std::function<void(const std::string&)>& operand) const {
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool is_operand = options_end || argument.empty() || argument[0] != '-' || argument == "-";
        if (is_operand && operand) {
            operand(argument);
            continue;
        }
        if (argument == "--" && operand) {
            options_end = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const Option* known = nullptr;
        for (const Option& o : options)
            if (name == o.name && (o.takes || equals == std::string::npos)) known = &o;
        // Without an operand callback a bare word, "-" or "--" ends here, and so does a flag given
        // a value, as "--help=x". Past this line known is set.
        if (!known || is_operand) refuse("unknown option " + quoted(argument));
        std::string value;
        if (known->takes) {
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < argc) {
                // The next argument is the value whatever it looks like: "--html --csv" names a
                // file "--csv". Moving i keeps it from being read again as an option.
                value = argv[++i];
            } else {
                refuse(name + " needs " + known->takes);
            }
            if (value.empty() && known->file) refuse(name + " needs " + known->takes);
        }
        option(name, value);
    }
}

bool same_file(const std::string& a, const std::string& b) {
    const std::optional<FileId> id = file_id(a);
    // A file that is not there yet has no id, and two empty optionals compare equal: without the
    // test of id, two different new files would count as one.
    return a == b || (id && id == file_id(b));
}

void CommandLine::one_file_each(const std::vector<std::pair<const char*, const std::string*>>& outputs) const {
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (!outputs[i].second->empty() && same_file(*outputs[i].second, *outputs[j].second))
                refuse(std::string(outputs[i].first) + " and " + outputs[j].first + " name one file: \"" +
                       *outputs[i].second + "\"");
}

void CommandLine::refuse(const std::string& line) const {
    say(line);
    std::fputs(usage_.c_str(), stderr);
    std::exit(2);
}

void CommandLine::say(const std::string& line) const {
    std::fprintf(stderr, "%s: %s\n", who_.c_str(), printable(line, 400).c_str());
}

std::string quoted(const std::string& given) {
    // Built in place: g++ 12 warns of an overlap that cannot happen in
    // "\"" + text + "\"" (-Wrestrict).
    std::string text = printable(given);
    text.insert(text.begin(), '"');
    text += '"';
    return text;
}
