"""Where a full run leaves boxbench's own records: a folder per machine
under results/, and in it one folder per run of the bench.

The machine's folder is named from what boxbench's records say of the
machine and what does not change while it stands: its processor's model
(/proc/cpuinfo's "model name", as the record's machine.cpu_model) and how
many processors are online (machine.cpu_count), e.g. amd-epyc-15-cores.
Its host name, its kernel and its installation's id may all change from
one session to the next on the same hardware, so none of them is used. A
run's folder is named by when it began (UTC) and the commit measured, so
runs never overwrite each other, and the records of one run stay
together: results/amd-epyc-15-cores/2026-12-19T1540Z-1a2b3c4/xvfb-3.json.
"""
import os
import re
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def cpu_model(cpuinfo_text):
    """The first "model name" of /proc/cpuinfo's text, or ""."""
    for line in cpuinfo_text.splitlines():
        key, _, value = line.partition(":")
        if key.strip() == "model name":
            return value.strip()
    return ""


def machine_name(model, cpu_count):
    """A folder name, lower-case letters, digits and dashes only."""
    words = re.sub(r"\((r|tm|c)\)", " ", model.lower())
    slug = re.sub(r"[^a-z0-9]+", "-", words).strip("-") or "unknown-cpu"
    return f"{slug}-{cpu_count}-cores" if cpu_count else slug


def this_machine():
    try:
        with open("/proc/cpuinfo") as f:
            model = cpu_model(f.read())
    except OSError:
        model = ""
    try:
        count = os.sysconf("SC_NPROCESSORS_ONLN")
    except (ValueError, OSError):
        count = 0
    return machine_name(model, count)


def run_folder(commit, began=None, root=ROOT, machine=None):
    """results/<machine>/<began, UTC>-<commit>/ (not made here)."""
    stamp = time.strftime("%Y-%m-%dT%H%MZ", time.gmtime(began))
    return os.path.join(root, "results", machine or this_machine(), f"{stamp}-{commit}")


def as_named(folder):
    """The folder as results.json names it: from the checkout's top when
    it lies inside it, else as it stands; None for none."""
    if not folder:
        return None
    inside = os.path.relpath(os.path.abspath(folder), ROOT)
    return folder if inside.startswith("..") else inside
