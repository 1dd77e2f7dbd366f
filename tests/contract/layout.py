#!/usr/bin/env python3
"""docs/architecture.md's "Layout" names every file of the product: each
file in the product's folders must be named there in backticks, by its
name (`frames.h`), with its folder or part of it (`web/floor.html`) or
with its kin (`result.{h,cpp}`). A file that is not is printed, and the
exit status is 1.

    layout.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

FOLDERS = ("benchmark", "command", "workload", "record", "platform", "compare", "report", "bench", "packaging",
           "debian", "cmake", "scripts")
# The bench's own tests are tests, described with the others (docs/testing.md).
NOT_PRODUCT = ("bench/tests/",)
BRACES = re.compile(r"^(.*)\{([^{}]*)\}(.*)$")


def product_files(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "--", *FOLDERS], capture_output=True, text=True,
                            check=True).stdout.split("\n")
    return [p for p in listed if p and not p.startswith(NOT_PRODUCT) and not os.path.basename(p).startswith(".")]


def layout_section(root):
    with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^## Layout\n(.*?)(?=^## )", text, re.S | re.M)
    return match.group(1) if match else ""


def expanded(name):
    """`result.{h,cpp}` as result.h and result.cpp."""
    match = BRACES.match(name)
    if not match:
        return [name]
    return [n for part in match.group(2).split(",") for n in expanded(match.group(1) + part + match.group(3))]


def named(section):
    return {n for span in re.findall(r"`([^`\s]+)`", section) for n in expanded(span)}


def is_named(path, names):
    return os.path.basename(path) in names or any(path == n or path.endswith("/" + n) for n in names if "/" in n)


def missing(root):
    names = named(layout_section(root))
    return [p for p in product_files(root) if not is_named(p, names)]


def main(argv):
    left_out = missing(argv[1])
    for path in left_out:
        print(f"{path}: a file of the product that docs/architecture.md's Layout does not name")
    return 1 if left_out else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
