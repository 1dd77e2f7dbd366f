#!/usr/bin/python3
"""The Phoronix Test Suite profile (packaging/pts/boxbench-VERSION) under
the real PTS beside the checkout (../shared/pts), as an unprivileged user
with PTS's internet use off, one step a function.

validate-test-profile finds the profile valid, and the checkout is left as
it was (PTS rewrites what it validates: the profile is copied, as the
docs tell users to); its version is the folder's and its AppVersion the
workload's. batch-install takes the boxbench on PATH; batch-benchmark runs
both menu entries on a private Xvfb with openbox, each sample PTS keeps
is the median line of its trial's log, and the trial whose X server is
killed during the frames is dropped. Records of boxbench --json, made a
PTS result file by boxbench report --pts-result, pass validate-result-file
and merge with that run into one Result for each entry; result-file-to-csv
shows their values. With BOXBENCH_SOURCE, batch-install builds boxbench
from it though one is on PATH, and with no display at all PTS runs the
in-memory window system, the entry chosen by its name. The wrapper
install.sh writes passes the program's exit status on: 3 with no display,
2 for a window system named that cannot start.

The server is killed at a point the test knows: the boxbench on PATH is
the program behind a script that counts the trials, and the last one
talks to the X server through a relay of the test's own, which stops
passing its requests on once it has passed more than the start-up sends,
so that the program is held in its frames, its socket full, while the
server is killed; then the relay closes its connection.

usage: tests/packaging/pts_profile.py BOXBENCH     (registered in CTest)
"""

import hashlib
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from types import SimpleNamespace

# The shared module is read where it is; no compiled copy is left in the checkout.
sys.dont_write_bytecode = True
from pts_support import (PTS, SOURCE, WITHIN, Failed, PtsHome, as_user, give, profile_folder, pts_user,
                         results_by_arguments, run, run_steps, samples, workload_version)

MEDIAN_LINE = re.compile(r"^median: avg-FPS =  ([0-9]+\.[0-9]) FPS; ", re.M)
# A run sends its X server some 1.8 MB, nearly all of it the frames (about
# 36 bytes each, 50,001 of them): past this it is thousands of frames in.
HELD_AFTER_BYTES = 256 * 1024
STOPPED_LINE = (r"boxbench: drawing stopped at frame [0-9]+ of 50001: connection to the X server lost; "
                r"the rate above is not a measurement")

TRIALS = 6  # two entries, three trials each
# The boxbench on PATH: the program, the last trial shown the relay's
# display instead of the server's.
COUNTING_PROGRAM = """#!/bin/sh
case "$1" in --version) exec {program} "$@" ;; esac
trials=$(($(cat {counter} 2>/dev/null || echo 0) + 1))
echo $trials > {counter}
[ $trials = {last} ] && DISPLAY=$(cat {relay}) && export DISPLAY
exec {program} "$@"
"""

# Starts a private Xvfb with openbox (scripts/private-display.sh), says
# "DISPLAY SERVER_PID" and keeps them until its standard input closes.
DISPLAY_GLUE = r'''
workdir=$(mktemp -d)
. "$1/scripts/private-display.sh"
trap 'stop_private_display; rm -rf "$workdir"' EXIT
trap 'exit 1' INT TERM
start_private_display || exit 1
echo "$DISPLAY $private_server"
read -r _ || true
'''


def line_within(pipe, seconds, what):
    if not select.select([pipe], [], [], seconds)[0]:
        raise Failed(f"{what}: nothing within {seconds} s")
    line = pipe.readline()
    if not line:
        raise Failed(f"{what}: ended without a word")
    return line


class PrivateDisplay:
    def __enter__(self):
        self.process = subprocess.Popen([WITHIN, "900", "private display", "sh", "-c", DISPLAY_GLUE, "-",
                                         str(SOURCE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.name, server = line_within(self.process.stdout, 90, "starting Xvfb and openbox").split()
        self.server = int(server)
        return self

    def __exit__(self, *_):
        self.process.stdin.close()
        self.process.wait(timeout=60)


class XRelay:
    """A display of its own (:N) whose clients are passed on to another's
    socket; it holds the first connection that sends more than
    HELD_AFTER_BYTES: it stops reading from it and says so (`held`)."""

    def __init__(self, target):
        number = target.removeprefix(":").split(".")[0]
        # X servers listen on an abstract socket and on a file; clients try
        # the abstract one first, and so does the relay, which listens only
        # there: a test that clears /tmp/.X11-unix takes nothing from it.
        self.targets = [f"\0/tmp/.X11-unix/X{number}", f"/tmp/.X11-unix/X{number}"]
        self.held, self.closing = threading.Event(), threading.Event()
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(700, 800):
            # The lock file is what X servers look at to pick a number.
            try:
                lock = os.open(f"/tmp/.X{number}-lock", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(lock, f"{os.getpid():10d}\n".encode())
            os.close(lock)
            self.lock, self.name = f"/tmp/.X{number}-lock", f":{number}"
            try:
                self.listener.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                os.unlink(self.lock)
        else:
            raise Failed("no free display number from :700 to :799 for the relay")
        self.listener.listen(8)
        self.client = None
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = None
            for target in self.targets:
                try:
                    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    server.connect(target)
                    break
                except OSError:
                    server.close()
                    server = None
            if server is None:
                client.close()
                continue
            threading.Thread(target=self.pass_on, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self.pass_on, args=(server, client, False), daemon=True).start()

    def pass_on(self, source, sink, from_client):
        passed = 0
        try:
            while data := source.recv(65536):
                sink.sendall(data)
                passed += len(data)
                if from_client and passed > HELD_AFTER_BYTES and not self.held.is_set():
                    self.client = source
                    self.held.set()
                    self.closing.wait(300)
                    return
        except OSError:
            pass
        finally:
            if not (from_client and self.client is source):
                for end in (source, sink):
                    try:
                        end.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass

    def close_held(self):
        self.client.shutdown(socket.SHUT_RDWR)
        self.client.close()
        self.closing.set()

    def close(self):
        self.closing.set()
        self.listener.close()
        os.unlink(self.lock)


def checkout_state():
    """The profile's files in the checkout, byte for byte, and git's word."""
    files = {str(p): hashlib.sha256(p.read_bytes()).hexdigest()
             for p in sorted(profile_folder().parent.rglob("*")) if p.is_file()}
    git = subprocess.run(["git", "-C", str(SOURCE), "status", "--porcelain", "--", "packaging/pts"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return files, git.stdout if git.returncode == 0 else None


def logs_of(home, result_name):
    """Each saved log's trials: {log folder: [trial text]}."""
    logs = {}
    for log in sorted((home.folder / "test-results" / result_name / "test-logs").glob("*/*.log")):
        text = log.read_text(errors="replace")
        logs[log.parent.name] = re.split(r"^#####\n[^\n]* - Run [0-9]+\n[^\n]*\n#####\n", text, flags=re.M)[1:]
    return logs


def prepare(state):
    state.user = pts_user()
    state.work.chmod(0o755)
    # What PTS runs and reads is its own: the program copied, the source
    # copied as make deb copies it (the committed files as they are in the
    # work tree), both where an unprivileged user can read them.
    (state.work / "bin").mkdir()
    (state.work / "program").mkdir()
    shutil.copy2(state.binary, state.work / "program" / "boxbench")
    listed = subprocess.run(["git", "-C", str(SOURCE), "ls-files", "-z"], stdout=subprocess.PIPE)
    if listed.returncode != 0:
        raise Failed("git ls-files: the source is copied from the checkout's committed files")
    for name in listed.stdout.decode().split("\0"):
        if name and (SOURCE / name).is_file():
            (state.work / "source" / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(SOURCE / name, state.work / "source" / name)
    state.path = f"{state.work / 'bin'}{os.pathsep}{os.environ['PATH']}"
    state.counter = state.work / "bin" / "trials"
    program = state.work / "bin" / "boxbench"
    program.write_text(COUNTING_PROGRAM.format(program=state.work / "program" / "boxbench", counter=state.counter,
                                               last=TRIALS, relay=state.work / "relay"))
    program.chmod(0o755)
    state.home = PtsHome(state.work / "on-path", state.user)
    give(state.user, state.work / "bin", state.work / "program", state.work / "source")
    if not (PTS / "phoronix-test-suite").is_file():
        raise Failed(f"no Phoronix Test Suite at {PTS} (the checkout's ../shared/pts)")
    print(f"ok: PTS at {PTS}, run as {state.user.pw_name}; the program and the source copied for it")


def validate(state):
    """In a PTS home of its own: validate-test-profile writes the profile
    back as PTS would have written it, and that drops RequiresDisplay
    FALSE, so that the copy validated is skipped where PTS sees no display."""
    home = PtsHome(state.work / "validation", state.user)
    said = home.pts(120, "validate-test-profile", home.name)
    for valid in ("Test Profile XML Is Valid.", "Test Results Parser XML Is Valid."):
        if valid not in said:
            raise Failed(f"validate-test-profile {home.name} does not say {valid!r}:\n{said}")
    definition = (state.home.profile / "test-definition.xml").read_text()
    version = re.search(r"<Version>([0-9.]+)</Version>", definition).group(1)
    app_version = re.search(r"<AppVersion>([^<]*)</AppVersion>", definition).group(1)
    workload = f"workload {workload_version(state.binary)}"
    if state.home.profile.name != f"boxbench-{version}" or app_version != workload:
        raise Failed(f"the profile's folder is {state.home.profile.name}, its Version {version}, its AppVersion "
                     f"{app_version!r}: PTS finds it as local/boxbench-VERSION, and its AppVersion must be "
                     f"the program's {workload!r}")
    print(f"ok: validate-test-profile: valid; {state.home.name}, AppVersion {app_version!r}")


def install_with_boxbench_on_path(state):
    said = state.home.pts(300, "batch-install", state.home.name, PATH=state.path)
    installed = state.home.folder / "installed-tests" / "local" / state.home.profile.name
    wrapper = installed / "boxbench"
    if not (installed / "pts-install.json").is_file() or not wrapper.is_file():
        raise Failed(f"batch-install did not install {state.home.name}:\n{said}")
    if str(state.work / "bin" / "boxbench") not in wrapper.read_text() or (installed / "build").exists():
        raise Failed(f"install.sh built one, or its wrapper does not run the boxbench on PATH:\n{wrapper.read_text()}")
    state.installed = installed
    print("ok: batch-install took the boxbench on PATH")


def benchmark_both_entries(state):
    """Both entries, three trials each; the last trial's server killed in
    its frames."""
    with PrivateDisplay() as display:
        relay = XRelay(display.name)
        try:
            state.counter.unlink(missing_ok=True)
            (state.work / "relay").write_text(relay.name)
            run_pts = state.home.start(900, "batch-benchmark", state.home.name, PATH=state.path,
                                       DISPLAY=display.name, FORCE_TIMES_TO_RUN=TRIALS // 2,
                                       TEST_RESULTS_NAME="on-path")
            # Read as it comes, so that PTS never waits on a full pipe.
            said = []
            reading = threading.Thread(target=lambda: said.append(run_pts.stdout.read()))
            reading.start()
            # Until the last trial's program is held, or PTS has ended.
            deadline = time.monotonic() + 600
            while not relay.held.wait(0.5) and run_pts.poll() is None and time.monotonic() < deadline:
                pass
            if relay.held.is_set():
                os.kill(display.server, signal.SIGKILL)
                deadline = time.monotonic() + 30
                while Path(f"/proc/{display.server}").exists() and time.monotonic() < deadline:
                    time.sleep(0.05)
                relay.close_held()
            run_pts.wait()
            reading.join()
            output = said[0]
            if run_pts.returncode != 0:
                raise Failed(f"batch-benchmark: exit {run_pts.returncode}:\n" + output)
        finally:
            relay.close()
    if not relay.held.is_set():
        raise Failed(f"the last trial's program sent no frames to the relay (within 600 s, before PTS ended):\n"
                     f"{output}")
    state.output = output
    root = state.home.results("on-path")
    results = results_by_arguments(root)
    if sorted(results) != ["--runs 1", "--runs 6"]:
        raise Failed(f"the Results are of {sorted(results)}, not one for each entry:\n{state.output}")
    for arguments, result in results.items():
        description = result.findtext("Description")
        words = "1 run" if arguments == "--runs 1" else "6 runs"
        if description != f"Runs Per Trial: {words}":
            raise Failed(f"the Result of {arguments} is described as {description!r}")
    logs = logs_of(state.home, "on-path")
    state.stopped = 0
    kept = {arguments: list(samples(result).values())[0] for arguments, result in results.items()}
    for arguments, values in kept.items():
        runs = int(arguments.split()[-1])
        # A log is the trials of one entry; a trial of 6 runs prints 7 lines.
        log = next((parts for parts in logs.values() if parts and parts[0].count("avg-FPS") == runs + 1), None)
        if log is None:
            raise Failed(f"no saved log of {arguments}'s trials: {list(logs)}")
        medians = [float(m.group(1)) for part in log
                   if (m := MEDIAN_LINE.search(part)) and not re.search(STOPPED_LINE, part)]
        stopped = [part for part in log if re.search(STOPPED_LINE, part)]
        if values != medians:
            raise Failed(f"{arguments}: PTS kept {values}, the complete trials' median lines say {medians}:\n"
                         + "".join(log))
        # Only the last trial of all, the last of its entry's log, stopped.
        stopped_last = len(stopped) == 1 and re.search(STOPPED_LINE, log[-1])
        if stopped and not stopped_last or len(values) != 3 - len(stopped):
            raise Failed(f"{arguments}: {len(stopped)} trials stopped, {len(values)} kept, where the last trial "
                         f"of all had its server killed:\n" + "".join(log))
        state.stopped += len(stopped)
    if state.stopped != 1:
        raise Failed(f"{state.stopped} trials stopped, where the last trial of all had its server killed")
    print(f"ok: batch-benchmark: each entry a Result, its samples the trials' median lines {kept}; "
          "the trial whose server was killed in its frames dropped")


def records_merge(state):
    """Records as a result file beside the real run: valid, one Result an
    entry once merged, the values in the CSV."""
    records = state.work / "records"
    records.mkdir()
    env = {**os.environ, "BOXBENCH_WINDOW_SYSTEM": "memory"}
    for n, runs in ((1, "1"), (2, "1"), (3, "6")):
        run(300, f"record {n}", str(state.binary), "--print", "--runs", runs, "--json", str(records / f"{n}.json"),
            env=env)
    folder = state.home.folder / "test-results" / "records"
    run(60, "boxbench report --pts-result", str(state.binary), "report", str(records), "--pts-result", str(folder))
    give(state.user, folder)
    said = state.home.pts(120, "validate-result-file", "records")
    if "The result file is Valid." not in said:
        raise Failed(f"validate-result-file records:\n{said}")
    state.home.pts(120, "merge-results", "on-path", "records")
    merged = [p.name for p in (state.home.folder / "test-results").iterdir() if p.name.startswith("merge")]
    if len(merged) != 1:
        raise Failed(f"merge-results saved {merged}")
    results = state.home.results(merged[0]).findall("Result")
    real = results_by_arguments(state.home.results("on-path"))
    ours = results_by_arguments(state.home.results("records"))
    by_arguments = results_by_arguments(state.home.results(merged[0]))
    if len(results) != 2 or sorted(by_arguments) != ["--runs 1", "--runs 6"]:
        raise Failed(f"the merged file holds {len(results)} Results, of {sorted(by_arguments)}")
    for arguments, result in by_arguments.items():
        entries = samples(result)
        wanted = {**samples(real[arguments]), **samples(ours[arguments])}
        if entries != wanted or len(entries) != 2:
            raise Failed(f"the merged Result of {arguments} holds {entries}, not the run's and the records' {wanted}")
    csv_folder = state.work / "csv"
    csv_folder.mkdir()
    give(state.user, csv_folder)
    state.home.pts(120, "result-file-to-csv", merged[0], OUTPUT_FILE=csv_folder / "merged.csv")
    csv = (csv_folder / "merged.csv").read_text()
    for result in ours.values():
        for entry in result.findall("Data/Entry"):
            if entry.findtext("Value").removesuffix(".0") not in csv:
                raise Failed(f"result-file-to-csv shows no {entry.findtext('Value')}:\n{csv}")
    print(f"ok: the records' result file is valid; merged with the run, {len(results)} Results of two entries each; "
          "their values in the CSV")


def install_from_the_source(state):
    """BOXBENCH_SOURCE wins over the boxbench on PATH: built; with no
    display the in-memory window system runs, the entry chosen by name."""
    # batch-benchmark takes PRESET_OPTIONS only where it is not told to run
    # every combination of the options.
    home = PtsHome(state.work / "from-source", state.user, all_combinations=False)
    source = state.work / "source"
    said = home.pts(900, "batch-install", home.name, PATH=state.path, BOXBENCH_SOURCE=source, NUM_CPU_CORES=2)
    built = home.folder / "installed-tests" / "local" / home.profile.name / "build" / "boxbench"
    if not built.is_file():
        raise Failed(f"batch-install with BOXBENCH_SOURCE built no {built}:\n{said}")
    version = run(30, "the built boxbench --version", str(built), "--version").stdout.splitlines()[0]
    said = home.pts(300, "batch-benchmark", home.name, PATH=state.path, BOXBENCH_WINDOW_SYSTEM="memory",
                    PRESET_OPTIONS="boxbench.runs=6 runs", FORCE_TIMES_TO_RUN=1, TEST_RESULTS_NAME="built")
    results = results_by_arguments(home.results("built"))
    if list(results) != ["--runs 6"]:
        raise Failed(f"PRESET_OPTIONS 'boxbench.runs=6 runs' gave Results of {list(results)}:\n{said}")
    entry = results["--runs 6"].find("Data/Entry")
    logs = [part for parts in logs_of(home, "built").values() for part in parts]
    medians = [float(m.group(1)) for part in logs if (m := MEDIAN_LINE.search(part))]
    if list(samples(results["--runs 6"]).values()) != [medians] or version not in (entry.findtext("JSON") or ""):
        raise Failed(f"the built program's Result: {entry.findtext('RawString')!r} where the log's median is "
                     f"{medians}, footnote {entry.findtext('JSON')!r} where the program says {version!r}")
    state.built_home = home
    print(f"ok: with BOXBENCH_SOURCE batch-install built {version}; run with no display, its footnote names it")


def wrapper_status(state):
    """The wrapper alone, as PTS runs it: the status it leaves."""
    cases = [("no display: nothing drawn, the rate not a measurement", [], 3,
              r"boxbench: nothing was drawn: no display: DISPLAY is not set; the rate above is not a measurement"),
             ("x11 named with no display: refused, nothing run", ["--window-system", "x11"], 2,
              r"^boxbench: --window-system x11: no display")]
    for name, arguments, expected, said in cases:
        status_file, log = state.installed / "test-exit-status", state.installed / "log"
        for leftover in (status_file, log):
            leftover.unlink(missing_ok=True)
        env = [f"HOME={state.installed}", f"LOG_FILE={log}", f"PATH={os.environ['PATH']}"]
        run(120, "the wrapper", *as_user(state.user, "env", "-i", *env, str(state.installed / "boxbench"),
                                           *arguments), cwd=state.installed)
        status = status_file.read_text().strip() if status_file.exists() else None
        text = log.read_text(errors="replace") if log.exists() else ""
        if status != str(expected) or not re.search(said, text, re.M):
            raise Failed(f"{name}: ~/test-exit-status {status!r}, expected {expected}; the log, which should "
                         f"match {said!r}:\n{text}")
        print(f"ok: {name}: ~/test-exit-status {status}")


def checkout_unmodified(state):
    now = checkout_state()
    if now != state.checkout:
        raise Failed(f"the checkout's packaging/pts changed while PTS ran: git says {now[1]!r}")
    print("ok: the checkout's profile is as it was")


STEPS = [prepare, validate, install_with_boxbench_on_path, benchmark_both_entries, records_merge,
         install_from_the_source, wrapper_status, checkout_unmodified]


def main():
    state = SimpleNamespace(work=Path(tempfile.mkdtemp(prefix="boxbench-pts-")),
                            binary=Path(sys.argv[1]).resolve(), checkout=checkout_state())
    return run_steps("pts profile", STEPS, state)


if __name__ == "__main__":
    sys.exit(main())
