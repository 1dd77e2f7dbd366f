// The words of the result box every backend with a box of its own draws
// (X11, Wayland, web): its lines, its button's label, and what Ctrl+C copies.
// The box's sizes are in message_box_layout.h, what input does in
// message_box_input.h.
#pragma once

#include <string>
#include <vector>

namespace message_box {

extern const char* const button_label;

// The text's lines, split at '\n'; a trailing '\n' ends an empty last line.
std::vector<std::string> split_lines(const char* text);

// What Ctrl+C copies from the box, laid out as Windows copies a message box.
std::string copy_text(const char* title, const std::vector<std::string>& lines);

}  // namespace message_box
