// Exported tables read back (see exports.h).
#include "tests/support/exports.h"

#include <nlohmann/json.hpp>

#include "tests/support/process.h"

using namespace std::chrono_literals;

std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
    Process read({"python3", "-c",
                  "import csv, json, sys\n"
                  "with open(sys.argv[1], newline='', encoding='utf-8') as f: print(json.dumps(list(csv.reader(f))))",
                  path},
                 "");
    if (!read.wait(60s) || read.exit_code() != 0) return {};
    return nlohmann::json::parse(read.output()).get<std::vector<std::vector<std::string>>>();
}

std::string rendered_markdown(const std::string& path) {
    Process render({"cmark-gfm", "-e", "table", "-e", "strikethrough", "-e", "autolink", path}, "");
    if (!render.wait(60s) || render.exit_code() != 0) return "";
    return render.output();
}
