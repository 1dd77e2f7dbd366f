// The measurements the layout and input tests share: the result box of a
// one-line result, as a backend measures it at 96 dpi.
#pragma once

#include "platform/shared/message_box_layout.h"

// A one-line result at 96 dpi, measured as a 12-pixel sans-serif measures.
inline message_box::Measured result_at_96() {
    message_box::Measured m;
    m.widest_line = 150;
    m.line_count = 1;
    m.ascent = 11;
    m.descent = 3;
    m.label_width = 16;
    m.title_width = 140;
    return m;
}
