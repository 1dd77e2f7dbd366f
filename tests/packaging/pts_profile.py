#!/usr/bin/python3
"""The Phoronix Test Suite profile (packaging/pts/boxbench-VERSION) without
PTS, which is not in Debian's archive: what PTS would do with it is done
here the way PTS's documentation says, one step a function.

Its two XML files parse and carry what PTS reads, the version is project()'s;
install.sh installs with the boxbench on PATH, and builds one from the
source BOXBENCH_SOURCE names for a profile copied out of the tree (the
fallback to the tree the profile sits in needs a PATH without boxbench,
which a test cannot make where one is installed); the wrapper it writes, run as
PTS runs it (HOME the install folder, LOG_FILE set), leaves the program's
exit status in ~/test-exit-status: 0 for a complete run on a private Xvfb
with openbox, 3 for runs that are not a measurement (no display; the server
killed during the frames), 2 for a window system named that cannot start;
and PTS's rule for the template, applied to a real `--print --runs 3` log,
gives the median, where the single run's template gives the last run.

usage: tests/packaging/pts_profile.py BOXBENCH     (registered in CTest)
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path
from types import SimpleNamespace

SOURCE = Path(__file__).resolve().parents[2]
WITHIN = str(SOURCE / "scripts" / "within")
KEY = "#_RESULT_#"
RESULT_LINE = re.compile(r"^avg-FPS =  ([0-9]+\.[0-9]) FPS$", re.M)
# Processor time a run has used once its frames are under way (startup
# takes a few ms; the frames of one run some 300 ms here).
FRAMES_RUNNING_CPU_MS = 60
MEDIAN_LINE = re.compile(r"^median: avg-FPS =  ([0-9]+\.[0-9]) FPS; ", re.M)

# What PTS's schema for test-definition.xml allows in each section, in the
# order it allows them, and the closed lists of values.
SECTIONS = {
    "TestInformation": ["Title", "AppVersion", "Description", "ResultScale", "Proportion", "ResultQuantifier",
                        "DisplayFormat", "SubTitle", "Executable", "TimesToRun", "IgnoreRuns",
                        "InstallationAgreement", "PreInstallMessage", "PostInstallMessage"],
    "TestProfile": ["Version", "SupportedPlatforms", "SoftwareType", "TestType", "License", "Status",
                    "SupportedArchitectures", "ExternalDependencies", "Extends", "RequiresRoot", "EnvironmentSize",
                    "EnvironmentTestingSize", "EstimatedTimePerRun", "ProjectURL", "RequiresCoreVersionMin",
                    "RequiresCoreVersionMax", "InternalTags", "Maintainer", "AllowResultsSharing",
                    "AutoSaveResults", "SystemDependencies"],
    "TestSettings": ["Default", "Option"],
}
CHOICES = {
    "TestInformation/Proportion": {"LIB", "HIB", "ABSTRACT", ""},
    "TestProfile/SoftwareType": {"BaseTestProfile", "Utility", "Simulator", "Scientific", "Benchmark",
                                 "Application", "Game"},
    "TestProfile/TestType": {"System", "Processor", "Disk", "Graphics", "Memory", "Network", "Other"},
    "TestProfile/License": {"Free", "Non-Free", "Retail", "Restricted"},
    "TestProfile/Status": {"Verified", "Unverified", "Private", "Broken", "Experimental", "Deprecated"},
}
PARSER_FIELDS = ["OutputTemplate", "MatchToTestArguments", "ResultKey", "LineHint", "LineBeforeHint",
                 "LineAfterHint", "ResultBeforeString", "ResultAfterString", "StripFromResult",
                 "StripResultPostfix", "MultiMatch", "DivideResultBy", "DivideResultDivisor", "MultiplyResultBy",
                 "ResultScale", "ResultProportion", "DisplayFormat", "ResultPrecision", "ArgumentsDescription",
                 "AppendToArgumentsDescription", "FileFormat", "TurnCharsToSpace", "DeleteOutputBefore",
                 "DeleteOutputAfter"]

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


class Failed(Exception):
    pass


def run(seconds, step, *command, env=None, cwd=None):
    """One outside process, bounded by scripts/within, which names the step
    and its limit when it runs out."""
    return subprocess.run([WITHIN, str(seconds), step, *command], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")


def line_within(pipe, seconds, what):
    if not select.select([pipe], [], [], seconds)[0]:
        raise Failed(f"{what}: nothing within {seconds} s")
    line = pipe.readline()
    if not line:
        raise Failed(f"{what}: ended without a word")
    return line


class PrivateDisplay:
    def __enter__(self):
        self.process = subprocess.Popen([WITHIN, "600", "private display", "sh", "-c", DISPLAY_GLUE, "-",
                                         str(SOURCE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.name, server = line_within(self.process.stdout, 90, "starting Xvfb and openbox").split()
        self.server = int(server)
        return self

    def __exit__(self, *_):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"^project\(boxbench VERSION ([0-9.]+)", text, re.M).group(1)


def php_numeric(word):
    """PHP's is_numeric, which PTS asks of the word it took."""
    return re.fullmatch(r"\s*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?", word) is not None


def pts_words(line):
    """A line as PTS splits it into words: '=' stands apart, brackets and
    tabs are spaces, runs of spaces are one."""
    for mark in "()\t":
        line = line.replace(mark, " ")
    return line.replace("=", " = ").split()


def pts_result(template, log):
    """The value PTS takes from a log by an OutputTemplate: the template's
    line with the key gives the leading text and the key's place among the
    words; from the log's end, the first line holding that text whose word
    at that place is a number."""
    line = next(line for line in template.splitlines() if KEY in line)
    place = pts_words(line).index(KEY)
    leading = line[:line.index(KEY)].strip()
    for candidate in reversed(log.splitlines()):
        words = pts_words(candidate)
        if leading in candidate and place < len(words) and php_numeric(words[place]):
            return words[place]
    return None


def check_definition(state):
    path = state.profile / "test-definition.xml"
    root = ElementTree.parse(path).getroot()
    if root.tag != "PhoronixTestSuite":
        raise Failed(f"{path.name}: the root is <{root.tag}>, not <PhoronixTestSuite>")
    sections = [child.tag for child in root]
    if sections != [name for name in SECTIONS if name in sections] or "TestProfile" not in sections:
        raise Failed(f"{path.name}: sections {sections}; PTS takes {list(SECTIONS)} in that order, "
                     "TestProfile required")
    for section, allowed in SECTIONS.items():
        names = [child.tag for child in root.findall(section + "/*")]
        if names != [name for name in allowed if name in names] or len(set(names)) != len(names):
            raise Failed(f"{path.name}: <{section}> holds {names}; PTS takes each once, in the order {allowed}")
    for field, values in CHOICES.items():
        if root.find(field) is not None and root.findtext(field) not in values:
            raise Failed(f"{path.name}: {field} is {root.findtext(field)!r}, PTS takes one of {sorted(values)}")
    version = root.findtext("TestProfile/Version") or ""
    if not re.fullmatch(r"[0-9]\.[0-9]{1,2}\.[0-9]{1,2}", version):
        raise Failed(f"{path.name}: TestProfile/Version {version!r} is not a PTS version X.Y.Z")
    named = {"project() in CMakeLists.txt": state.version,
             "the profile's folder": state.profile.name.removeprefix("boxbench-"),
             "TestProfile/Version": version, "TestInformation/AppVersion": root.findtext("TestInformation/AppVersion")}
    if len(set(named.values())) != 1:
        raise Failed("the versions differ (PTS finds the profile as local/boxbench-VERSION): "
                     + ", ".join(f"{where} {value}" for where, value in named.items()))
    title = root.findtext("TestInformation/Title") or ""
    if not 2 <= len(title) <= 50 or root.findtext("TestInformation/ResultScale") != "FPS":
        raise Failed(f"{path.name}: the Title must be 2 to 50 characters and the ResultScale FPS")
    for option in root.findall("TestSettings/Option"):
        for entry in option.findall("Menu/Entry"):
            argument = (option.findtext("ArgumentPrefix") or "") + (entry.findtext("Value") or "")
            if not re.fullmatch(r"--runs ([1-9][0-9]?|100)", argument):
                raise Failed(f"{path.name}: the option {option.findtext('DisplayName')!r} gives {argument!r}, "
                             "not an argument boxbench takes (--runs 1 to 100)")
    state.executable = root.findtext("TestInformation/Executable") or "boxbench"
    print(f"ok: {path.name} is what PTS reads, as local/{state.profile.name}; it runs ~/{state.executable}")


def check_results_definition(state):
    path = state.profile / "results-definition.xml"
    root = ElementTree.parse(path).getroot()
    parsers = root.findall("ResultsParser")
    if root.tag != "PhoronixTestSuite" or len(parsers) != 1:
        raise Failed(f"{path.name}: a <PhoronixTestSuite> with one <ResultsParser> is what this profile needs")
    names = [child.tag for child in parsers[0]]
    if names != [name for name in PARSER_FIELDS if name in names]:
        raise Failed(f"{path.name}: <ResultsParser> holds {names}; PTS takes them in the order {PARSER_FIELDS}")
    state.template = parsers[0].findtext("OutputTemplate") or ""
    if state.template.count(KEY) != 1:
        raise Failed(f"{path.name}: the OutputTemplate {state.template!r} must hold {KEY} once")
    print(f"ok: {path.name}: one template, {state.template!r}")


def install(state, profile, home, env, step):
    """install.sh as PTS runs it: in the install folder, which is HOME."""
    home.mkdir()
    done = run(400, step, "sh", str(profile / "install.sh"), str(home), env={**env, "HOME": str(home)}, cwd=home)
    status = (home / "install-exit-status").read_text().strip() if (home / "install-exit-status").exists() else None
    wrapper = home / state.executable
    if done.returncode != 0 or status != "0" or not os.access(wrapper, os.X_OK):
        raise Failed(f"{step}: exit {done.returncode}, ~/install-exit-status {status!r}, "
                     f"~/{state.executable} {'there' if wrapper.exists() else 'missing'}:\n{done.stdout}")
    return wrapper


def install_with_boxbench_on_path(state):
    """The installed program is used: a boxbench on PATH, none built."""
    bin_dir = state.work / "bin"
    bin_dir.mkdir()
    (bin_dir / "boxbench").symlink_to(state.binary)
    state.path = f"{bin_dir}{os.pathsep}{os.environ['PATH']}"
    env = {k: v for k, v in os.environ.items() if k != "BOXBENCH_SOURCE"}
    state.home = state.work / "installed"
    state.wrapper = install(state, state.profile, state.home, {**env, "PATH": state.path},
                            "install.sh with boxbench on PATH")
    if str(bin_dir / "boxbench") not in state.wrapper.read_text() or (state.home / "build").exists():
        raise Failed(f"install.sh built one, or its wrapper does not run {bin_dir}/boxbench:\n"
                     + state.wrapper.read_text())
    print(f"ok: install.sh took the boxbench on PATH; ~/{state.executable} runs it")


def install_from_the_source(state):
    """The profile copied out of the tree, as into PTS's test-profiles/local/,
    and BOXBENCH_SOURCE naming the tree: built from it, though a boxbench is
    on PATH, and its wrapper runs the one built (in memory, no display)."""
    profile = state.work / "test-profiles" / "local" / state.profile.name
    shutil.copytree(state.profile, profile)
    home = state.work / "built"
    env = {**os.environ, "PATH": state.path, "BOXBENCH_SOURCE": str(SOURCE), "NUM_CPU_CORES": "2"}
    wrapper = install(state, profile, home, env, "install.sh building from BOXBENCH_SOURCE")
    built = home / "build" / "boxbench"
    version = run(30, "the built boxbench --version", str(built), "--version").stdout
    if not version.startswith(f"boxbench {state.version} ") or str(built) not in wrapper.read_text():
        raise Failed(f"install.sh built {built}, saying {version!r}, its wrapper:\n{wrapper.read_text()}")
    env = {**env, "HOME": str(home), "LOG_FILE": str(home / "log"), "BOXBENCH_WINDOW_SYSTEM": "memory"}
    run(120, "the built boxbench's wrapper", str(wrapper), env=env, cwd=home)
    status, log = outcome(home)
    if status != 0 or not MEDIAN_LINE.search(log):
        raise Failed(f"the built boxbench's wrapper: ~/test-exit-status {status!r}, its log:\n{log}")
    print(f"ok: with BOXBENCH_SOURCE install.sh built boxbench {state.version} from {SOURCE}; its wrapper ran it")


def outcome(home):
    """What a trial leaves for PTS: the exit status it was told, the log."""
    status_file = home / "test-exit-status"
    status = int(status_file.read_text()) if status_file.exists() else None
    log = Path(home / "log").read_text(errors="replace") if (home / "log").exists() else ""
    return status, log


def trial(state, arguments, display=None, during=None):
    """One trial as PTS runs it: in the install folder, which is HOME, the
    log at LOG_FILE; `during` is called once the trial has started."""
    for leftover in ("test-exit-status", "log"):
        (state.home / leftover).unlink(missing_ok=True)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "BOXBENCH_WINDOW_SYSTEM")}
    env.update(HOME=str(state.home), LOG_FILE=str(state.home / "log"))
    if display:
        env["DISPLAY"] = display.name
    process = subprocess.Popen([WITHIN, "180", "the wrapper", str(state.wrapper), *arguments], env=env,
                               cwd=state.home, stdin=subprocess.DEVNULL)
    if during:
        during(process)
    process.wait(timeout=240)
    return outcome(state.home)


def parent_and_cpu_ms(pid):
    """A process's parent and the processor time it has used, from /proc."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[1]), (int(fields[11]) + int(fields[12])) * 1000 // os.sysconf("SC_CLK_TCK")


def started_by(ancestor, binary):
    """The process running `binary` that `ancestor` started, or None."""
    for entry in Path("/proc").iterdir():
        try:
            if not entry.name.isdigit() or os.readlink(entry / "exe") != str(binary):
                continue
            pid = int(entry.name)
            while pid > 1 and pid != ancestor:
                pid = parent_and_cpu_ms(pid)[0]
            if pid == ancestor:
                return int(entry.name)
        except OSError:
            continue
    return None


def poll_for(seconds, what, condition):
    end = time.monotonic() + seconds
    while not (found := condition()):
        if time.monotonic() > end:
            raise Failed(f"{what}: not within {seconds} s")
        time.sleep(0.01)
    return found


def kill_server_during_the_frames(state, display):
    """Kills the X server once the run's window is listed by openbox and the
    program has used the processor time of its first frames."""
    spy = subprocess.Popen([WITHIN, "120", "xprop -spy", "xprop", "-display", display.name, "-spy", "-root",
                            "_NET_CLIENT_LIST"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line_within(spy.stdout, 30, "xprop -spy, the client list as it is")

    def during(run):
        line_within(spy.stdout, 60, "xprop -spy, a window of the run")
        program = poll_for(10, "the run's boxbench process", lambda: started_by(run.pid, state.binary))
        try:
            poll_for(60, "the frames", lambda: parent_and_cpu_ms(program)[1] >= FRAMES_RUNNING_CPU_MS)
        except OSError:
            raise Failed("the runs had ended before the server could be killed")
        os.kill(display.server, signal.SIGKILL)
        spy.wait(timeout=60)
    return during


def run_the_wrapper(state):
    """Each trial leaves its exit status in ~/test-exit-status, and its
    output in the log."""
    cases = [
        ("three complete runs on Xvfb with openbox", ["--runs", "3"], True, False, 0,
         r"^(avg-FPS =  [0-9]+\.[0-9] FPS\n){3}median: avg-FPS =  [0-9.]+ FPS; 3 runs, "),
        ("no display: nothing drawn, the rate not a measurement", [], False, False, 3,
         r"boxbench: nothing was drawn: no display: DISPLAY is not set; the rate above is not a measurement\n"),
        ("the X server killed during the frames", ["--runs", "3"], True, True, 3,
         r"^boxbench: drawing stopped at frame [0-9]+ of 50001: connection to the X server lost; the rate above "
         r"is not a measurement\n"),
        ("x11 named with no display: refused, nothing run", ["--window-system", "x11"], False, False, 2,
         r"^boxbench: --window-system x11: no display"),
    ]
    for name, arguments, on_xvfb, kill, expected, said in cases:
        if on_xvfb:
            with PrivateDisplay() as display:
                during = kill_server_during_the_frames(state, display) if kill else None
                status, log = trial(state, arguments, display, during)
        else:
            status, log = trial(state, arguments)
        if status != expected or not re.search(said, log, re.M):
            raise Failed(f"{name}: ~/test-exit-status {status!r}, expected {expected}; the log, which should "
                         f"match {said!r}:\n{log}")
        if expected == 0:
            state.complete_log = log
        elif expected == 3:
            state.marked_logs.append(log)
        print(f"ok: {name}: ~/test-exit-status {status}")


def check_the_template(state):
    """PTS's rule on the real log of three runs: the profile's template
    gives the median line's value, the median of the three; the single
    run's template, whose text the median line holds too, the last run."""
    rates = RESULT_LINE.findall(state.complete_log)
    median = MEDIAN_LINE.search(state.complete_log).group(1)
    if median != sorted(rates, key=float)[1]:
        raise Failed(f"the median line says {median}, the runs {rates}")
    taken = pts_result(state.template, state.complete_log)
    if taken != median:
        raise Failed(f"PTS takes {taken!r} with the template {state.template!r}, not the median {median}:\n"
                     + state.complete_log)
    one_run = pts_result("avg-FPS =  #_RESULT_# FPS", state.complete_log)
    if one_run != rates[-1]:
        raise Failed(f"the single run's template gives {one_run!r}, where PTS was seen taking the last run "
                     f"{rates[-1]}: this rule is not PTS's")
    # What keeps the run killed during its frames out is the exit status
    # alone: its log gives the template a number like any other. The run
    # with no display may give none: it drew nothing, and where that takes
    # less than a millisecond its rate is "inf", which PHP does not take
    # for a number.
    no_display, killed = [pts_result(state.template, log) for log in state.marked_logs]
    if killed is None:
        raise Failed(f"the run killed during its frames gives the template nothing, where PTS would take a number:\n"
                     + state.marked_logs[1])
    print(f"ok: the template takes the median {median} of {rates}; the single run's one the last, {one_run}; "
          f"from the runs that are not a measurement it would take {killed} and {no_display} but for the exit "
          f"status")


STEPS = [check_definition, check_results_definition, install_with_boxbench_on_path, run_the_wrapper,
         check_the_template, install_from_the_source]


def main():
    state = SimpleNamespace(work=Path(tempfile.mkdtemp(prefix="boxbench-pts-")), version=project_version(),
                            binary=Path(sys.argv[1]).resolve(), profile=SOURCE / "packaging" / "pts",
                            marked_logs=[])
    profiles = sorted(state.profile.glob("boxbench-*"))
    passed, failed, current = 0, 1, "finding the profile"
    try:
        if len(profiles) != 1:
            raise Failed(f"packaging/pts holds {[p.name for p in profiles]}, not one boxbench-VERSION profile")
        state.profile = profiles[0]
        for step in STEPS:
            current = step.__name__
            started = time.monotonic()
            step(state)
            print(f"    ({current}: {time.monotonic() - started:.0f} s)")
            passed += 1
        failed = 0
    except Failed as failure:
        print(f"FAILED in {current}: {failure}", file=sys.stderr)
    finally:
        if failed:
            print(f"the install folders are kept in {state.work}", file=sys.stderr)
        else:
            shutil.rmtree(state.work, ignore_errors=True)
    print(f"pts profile: {passed} passed, {failed} failed")
    return failed


if __name__ == "__main__":
    sys.exit(main())
