#!/usr/bin/env python3
"""The libFuzzer harnesses of tests/fuzz/, side by side: each replays its
seed corpus (every input once), then fuzzes afresh for SECONDS from it,
new inputs going to a scratch folder, never into the repository's corpus.
An input that crashes a harness, trips a sanitizer or takes too long is
kept in the build folder and named; the exit status is 1 if any did.

    scripts/fuzz.py BUILD SECONDS
"""
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(SOURCE, "tests", "fuzz", "corpus")

# Each harness and the corpus folders it starts from: the readers take one
# record, the whole paths records cut at NUL bytes (tests/fuzz/files.h).
HARNESSES = {
    "record_reader": ["records"],
    "report_reader": ["records"],
    "compare_whole": ["pairs", "records"],
    "report_whole": ["pairs", "records"],
}

# libFuzzer's options for every step: a slow input (the bounds of the
# reader make every record quick) or a large one is a finding too; their
# standard error (compare's and report's lines) is quieted, libFuzzer's
# own kept.
COMMON = ["-timeout=10", "-rss_limit_mb=2048", "-max_len=300000", "-close_fd_mask=2"]


def corpus_files(folders):
    files = []
    for folder in folders:
        path = os.path.join(CORPUS, folder)
        files += sorted(os.path.join(path, name) for name in os.listdir(path))
    return files


def start_replay(binary, harness, artifacts, log):
    return subprocess.Popen(
        [binary, *COMMON, f"-artifact_prefix={artifacts}/{harness}-", *corpus_files(HARNESSES[harness])],
        stdout=log, stderr=subprocess.STDOUT)


def start_fresh(binary, harness, seconds, scratch, artifacts, log):
    fresh = os.path.join(scratch, harness)
    os.makedirs(fresh, exist_ok=True)
    seeds = [os.path.join(CORPUS, folder) for folder in HARNESSES[harness]]
    return subprocess.Popen(
        [binary, *COMMON, f"-max_total_time={seconds}", f"-artifact_prefix={artifacts}/{harness}-",
         "-print_final_stats=1", fresh, *seeds],
        stdout=log, stderr=subprocess.STDOUT)


def wait_all(started, step, bound):
    """Waits for every process of a step, bounded; the names of those that failed."""
    failed = []
    for harness, (process, log_path) in started.items():
        try:
            status = process.wait(timeout=bound)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            status = "not ended in time"
        if status != 0:
            failed.append(harness)
            print(f"fuzz: {harness}, {step}: {status}; its log: {log_path}", file=sys.stderr)
            with open(log_path, errors="replace") as log:
                print("".join(log.readlines()[-40:]), file=sys.stderr)
    return failed


def run_step(build, step, start, bound):
    folder = os.path.join(build, "fuzz")
    artifacts = os.path.join(folder, "findings")
    os.makedirs(artifacts, exist_ok=True)
    started = {}
    for harness in HARNESSES:
        binary = os.path.join(build, "tests", "fuzz", f"fuzz_{harness}")
        log_path = os.path.join(folder, f"{harness}-{step}.log")
        log = open(log_path, "w")
        started[harness] = (start(binary, harness, artifacts, log), log_path)
        log.close()
    return wait_all(started, step, bound)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, seconds = sys.argv[1], int(sys.argv[2])
    failed = run_step(build, "replay", start_replay, 600)
    scratch = tempfile.mkdtemp(prefix="boxbench-fuzz-corpus-")
    try:
        fresh = lambda binary, harness, artifacts, log: start_fresh(binary, harness, seconds, scratch, artifacts, log)
        failed += run_step(build, "fresh", fresh, seconds + 300)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failed:
        print(f"fuzz: failed: {', '.join(sorted(set(failed)))}; inputs in {build}/fuzz/findings", file=sys.stderr)
        sys.exit(1)
    print(f"fuzz: {len(HARNESSES)} harnesses replayed their corpus and ran {seconds} s each afresh: nothing found")


if __name__ == "__main__":
    main()
