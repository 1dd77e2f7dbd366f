// The result box's words: its lines and what a copy puts on the clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shared/message_box_text.h"

namespace {

namespace mb = message_box;

TEST(MessageBoxText, LinesAndCopy) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // There is one more line than there are newlines: a trailing newline leaves an empty last
    // line, and empty text is still one empty line, so the result is never an empty list.
    const Case cases[] = {
        {"avg-FPS =  2500.0 FPS", {"avg-FPS =  2500.0 FPS"}},
        {"one\ntwo", {"one", "two"}},
        {"one\n", {"one", ""}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mb::split_lines(c.text), c.lines);
    }
    // The title, the text and the button's label are set between dashed rules, and the copy ends
    // with a newline.
    EXPECT_EQ(mb::copy_text("Benchgmark-Ergebnis", {"avg-FPS =  2500.0 FPS"}),
              "---------------------------\nBenchgmark-Ergebnis\n---------------------------\n"
              "avg-FPS =  2500.0 FPS\n---------------------------\nOK\n---------------------------\n");
    // Several lines share one section, with no rule between them.
    EXPECT_EQ(mb::copy_text("T", {"a", "b"}),
              "---------------------------\nT\n---------------------------\na\nb\n"
              "---------------------------\nOK\n---------------------------\n");
}

}  // namespace
