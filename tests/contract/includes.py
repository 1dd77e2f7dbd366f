#!/usr/bin/env python3
"""Who may include whom: the run (benchmark/) -> the layer (platform/'s own
files) -> the contract (platform/window_system.h) <- the backends
(platform/NAME/). Every quoted include of the product's files is checked
against the folders its file may reach; one that runs the wrong way is
named with its file and line, and the exit status is 1.

    includes.py SOURCE_DIR
"""
import os
import re
import sys

BACKENDS = ("x11", "wayland", "win32", "web", "memory")
CONTRACT = "platform/window_system.h"
SHARED = "platform/shared/"

# What a folder's files may include, besides their own folder's files and
# generated headers (a quoted name with no folder that is not beside them).
ALLOWED = {
    "workload/": (),
    "record/": (SHARED,),
    "platform/shared/": (CONTRACT,),
    "backend": (CONTRACT, SHARED),
    "platform/": (CONTRACT, SHARED, "workload/") + tuple(f"platform/{b}/window_system.h" for b in BACKENDS),
    "command/": ("record/text.h", "record/file_id.h"),
    "benchmark/": ("platform/window_systems.h", "platform/outcome.h", CONTRACT, SHARED, "workload/", "record/",
                   "command/", "compare/compare.h", "report/report.h"),
    "compare/": ("record/", SHARED, "command/", "workload/"),
    "report/": ("record/", SHARED, "command/", "workload/"),
    "packaging/": ("benchmark/frames.h", CONTRACT),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The rule a product file falls under, or None for one outside them."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/shared/" if parts[1] == "shared" else "backend"
    if parts[0] == "platform":
        return "platform/"
    key = parts[0] + "/"
    return key if key in ALLOWED else None


def wrong_includes(root):
    """(file, line number, included) of every include that runs the wrong way."""
    wrong = []
    for top in ("benchmark", "command", "platform", "record", "compare", "report", "workload", "packaging"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                wrong += wrong_in(root, path)
    return wrong


def wrong_in(root, path):
    rule = folder_of(path)
    here = os.path.dirname(path) + "/"
    wrong = []
    with open(os.path.join(root, path), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            if "/" not in included:
                continue  # beside it, or generated beside it in the build
            if included.startswith(here) or included.startswith(ALLOWED[rule]):
                continue
            wrong.append((path, number, included))
    return wrong


def main(argv):
    wrong = wrong_includes(argv[1])
    for path, number, included in wrong:
        print(f"{path}:{number}: includes {included}, against the direction of the layers")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
