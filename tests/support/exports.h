// Exported tables as the programs people open them with read them: a CSV
// file through Python's csv module, Markdown through GitHub's own renderer
// (cmark-gfm). For the tests of compare's and report's exports.
#pragma once

#include <string>
#include <vector>

// The cells of each row; empty when Python could not read the file.
std::vector<std::vector<std::string>> csv_rows(const std::string& path);

// The Markdown as HTML, with GitHub's table, strikethrough and autolink
// extensions; empty when cmark-gfm failed.
std::string rendered_markdown(const std::string& path);
