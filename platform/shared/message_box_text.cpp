// The result box's lines, label and copy (see message_box_text.h).
#include "message_box_text.h"

namespace message_box {

const char* const button_label = "OK";

namespace {

const char* const copy_rule = "---------------------------\n";

}  // namespace

std::vector<std::string> split_lines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            lines.push_back(line);
            line.clear();
            if (*p == '\0') break;
        } else {
            line += *p;
        }
    }
    return lines;
}

std::string copy_text(const char* title, const std::vector<std::string>& lines) {
    std::string copy = copy_rule;
    copy += title;
    copy += '\n';
    copy += copy_rule;
    for (const std::string& line : lines) copy += line + '\n';
    copy += copy_rule;
    copy += button_label;
    copy += '\n';
    copy += copy_rule;
    return copy;
}

}  // namespace message_box
