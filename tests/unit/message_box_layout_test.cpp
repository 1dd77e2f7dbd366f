// The result box's sizes and places at any density.
#include <gtest/gtest.h>

#include "platform/shared/message_box_layout.h"
#include "result_at_96.h"

namespace {

namespace mb = message_box;

TEST(MessageBoxDensity, SettingsAndFontSizes) {
    struct Case {
        const char* setting;
        double dpi;
    };
    // Unset, empty, non-numeric, zero, negative and NaN settings all fall back to 96. A trailing
    // space is accepted, but a trailing letter rejects the whole value, so "120x" gives 96 and not
    // 120.
    const Case cases[] = {{nullptr, 96.0}, {"192", 192.0}, {"96.0", 96.0}, {"144 ", 144.0}, {"", 96.0},
                          {"abc", 96.0},   {"0", 96.0},      {"-120", 96.0}, {"120x", 96.0}, {"nan", 96.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        // NaN compares unequal to everything, so letting "nan" through would fail here as well.
        EXPECT_EQ(mb::dpi_from_setting(c.setting), c.dpi);
    }
    // Windows' 9-point message font is 12 pixels at 96 dpi.
    EXPECT_DOUBLE_EQ(mb::font_pixels(mb::text_points, 96.0), 12.0);
    // 9 points at 192 dpi are 9 * 192 / 72 = 24 pixels.
    EXPECT_DOUBLE_EQ(mb::font_pixels(mb::text_points, 192.0), 24.0);
    EXPECT_EQ(mb::scaled(11, 96.0), 11);
    EXPECT_EQ(mb::scaled(11, 192.0), 22);
    EXPECT_EQ(mb::scaled(11, 144.0), 17);  // 16.5 rounds away from zero
}

void expect_rect(const Rect& r, int x, int y, int width, int height) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, height);
}

TEST(MessageBoxLayout, PlacesAtNinetySixDpi) {
    const mb::Layout l = mb::lay_out(result_at_96(), 96.0);
    // The title (140) and three 32-pixel title-bar buttons with 32 pixels
    // of margins decide the width here.
    EXPECT_EQ(l.width, 140 + 3 * 32 + 32);
    // The text area takes 24 + 14 + 24 = 62, one line between its margins, and the band 11 + 26 +
    // 11 = 48, the button between its own: 110 in all.
    EXPECT_EQ(l.height, 24 + 14 + 24 + 11 + 26 + 11);
    expect_rect(l.text_area, 0, 0, l.width, 62);
    expect_rect(l.band, 0, 62, l.width, 48);
    expect_rect(l.button, l.width - 11 - 88, 73, 88, 26);
    EXPECT_EQ(l.border, 2);
    EXPECT_EQ(l.text_x, 24);
    EXPECT_EQ(l.first_baseline, 24 + 11);
    EXPECT_EQ(l.line_advance, 14);
    // The 16-pixel label is centred in the 88-pixel button: 169 + 36 = 205.
    EXPECT_EQ(l.label_x, l.button.x + (88 - 16) / 2);
    // Centres ascent and descent together in the button's height: 73 + 34 / 2 = 90.
    EXPECT_EQ(l.label_baseline, 73 + (26 + 11 - 3) / 2);
}

TEST(MessageBoxLayout, EveryLengthDoublesAtTwiceTheDensity) {
    mb::Measured m = result_at_96();
    // The font measurements are doubled by hand below because the layout takes them as already
    // measured at its density. The line count stays at 1, as it is not a length.
    const mb::Layout small = mb::lay_out(m, 96.0);
    m.widest_line *= 2;
    m.ascent *= 2;
    m.descent *= 2;
    m.label_width *= 2;
    m.title_width *= 2;
    const mb::Layout big = mb::lay_out(m, 192.0);
    EXPECT_EQ(big.width, 2 * small.width);
    EXPECT_EQ(big.height, 2 * small.height);
    expect_rect(big.button, 2 * small.button.x, 2 * small.button.y, 2 * small.button.width, 2 * small.button.height);
    expect_rect(big.band, 0, 2 * small.band.y, 2 * small.band.width, 2 * small.band.height);
    EXPECT_EQ(big.border, 2 * small.border);
    EXPECT_EQ(big.text_x, 2 * small.text_x);
    EXPECT_EQ(big.first_baseline, 2 * small.first_baseline);
    EXPECT_EQ(big.label_x, 2 * small.label_x);
    EXPECT_EQ(big.label_baseline, 2 * small.label_baseline);
}

TEST(MessageBoxLayout, WidestNeedDecidesTheWidth) {
    struct Case {
        const char* name;
        int widest_line, line_count, label_width, title_width;
        double dpi;
        int width, height, button_width;
    };
    // Each case lets one need win. Text takes 400 + 2 * 24 = 448, the title 300 + 3 * 32 + 32 =
    // 428, and the label widens the button to 200 + 32 = 232 and so the box to 254. With nothing
    // large, the minimum of 200 holds. In the 192 dpi case the line still adds 14, because ascent
    // and descent are not doubled here.
    const Case cases[] = {
        {"minimum", 10, 1, 16, 10, 96.0, 200, 110, 88},
        {"minimum at 192 dpi", 10, 1, 16, 10, 192.0, 400, 2 * 24 + 14 + 2 * 24 + 2 * 11 + 2 * 26 + 2 * 11, 176},
        {"text", 400, 1, 16, 10, 96.0, 448, 110, 88},
        {"title", 10, 1, 16, 300, 96.0, 428, 110, 88},
        {"label", 10, 1, 200, 10, 96.0, 254, 110, 232},
        {"three lines", 10, 3, 16, 10, 96.0, 200, 110 + 2 * 14, 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mb::Measured m = result_at_96();
        m.widest_line = c.widest_line;
        m.line_count = c.line_count;
        m.label_width = c.label_width;
        m.title_width = c.title_width;
        const mb::Layout l = mb::lay_out(m, c.dpi);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.button.width, c.button_width);
        // The button stays inside the band, at its right.
        EXPECT_EQ(l.button.x + l.button.width + mb::scaled(11, c.dpi), l.width);
        EXPECT_EQ(l.button.y + l.button.height + mb::scaled(11, c.dpi), l.height);
        // The text must fit between equal margins; in the "text" case it does so exactly, 448 - 48
        // = 400.
        EXPECT_GE(l.width - 2 * l.text_x, c.widest_line);
    }
}

}  // namespace
