#!/usr/bin/env python3
"""Measures boxbench beside a floor on every window system this machine runs.

One row per window system, each on a server or compositor of the bench's
own (private display or socket, ended by its process id):

  X11 on Xvfb (openbox)          build/boxbench   against bench/xlib_floor flush
  X11 on Xwayland (sway)         build/boxbench   against bench/xlib_floor flush
  Wayland on sway (headless)     build/boxbench   against bench/wayland_floor
  Wayland on weston (headless)   build/boxbench   against bench/wayland_floor
  X11 on Xorg (dummy driver)     build/boxbench   against bench/xlib_floor flush
  Win32 under Wine (Xvfb)        boxbench.exe     against win32_floor.exe

Within a row the cases take turns (A B C ..., then C B A, ...) so that a
machine that slows down or speeds up shifts every case alike; each rate is
the program's own, timed between its barriers. Every server is kept on the
first core and every client on the second (where there are two): left to
itself the kernel sometimes puts both on one core, where they preempt each
other on every request, and that choice, not the client, then decides the
rate. Callgrind counts the client's instructions per frame.

Writes bench/results.md, docs/bench.png, and the table into README.md
between the bench:begin and bench:end markers.

usage: bench/run.py [BUILD_DIR [WINDOWS_BUILD_DIR]]
  BENCH_ROUNDS=5   rounds per row
  BENCH_ROWS=...   a comma-separated subset of: xvfb,xwayland,sway,weston,xorg,wine
  BENCH_PIN=0      leave placement on cores to the kernel
  BENCH_CALLGRIND=0  no instruction counts
"""
import fcntl
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FRAMES = 50001
BOX_TITLE = "^Benchgmark-Ergebnis$"
RATE = re.compile(r"avg-FPS = +([0-9.]+|inf) FPS")
UNPRIVILEGED = 65534  # nobody: sway will not run as root


@dataclass
class Case:
    """One program of a row: how it is started and how its rate is read."""
    name: str
    argv: list
    reads: str  # "stdout", "x11 box" or "wayland stderr"
    rates: list = field(default_factory=list)
    runs: list = field(default_factory=list)  # (round, rate, involuntary switches)


@dataclass
class Row:
    key: str
    label: str
    started: str
    program: Case = None
    floor: Case = None
    extras: list = field(default_factory=list)  # cases for the second table
    ipf: dict = field(default_factory=dict)
    why_not: str = ""
    note: str = ""


# --- Processes ----------------------------------------------------------------

def cores():
    """The server's and the clients' cores, or None for no pinning."""
    if os.environ.get("BENCH_PIN", "1") == "0" or len(os.sched_getaffinity(0)) < 2:
        return None, None
    first, second = sorted(os.sched_getaffinity(0))[:2]
    return {first}, {second}


def start(argv, env, cpus=None, user=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw):
    def place():
        if cpus:
            os.sched_setaffinity(0, cpus)
    extra = {"user": user, "group": user, "extra_groups": []} if user is not None else {}
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                            preexec_fn=place, **extra, **kw)


def reap(proc, seconds):
    """Waits at most `seconds` for proc to end, then kills it; returns its
    involuntary context switches (how often it was pushed off its core)."""
    deadline = time.monotonic() + seconds
    killed = False
    while True:
        try:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        except ChildProcessError:
            return None
        if pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return usage.ru_nivcsw
        if time.monotonic() > deadline:
            if killed:
                print(f"  {proc.args[0]} ({proc.pid}) outlived SIGKILL by 10 s; left behind", file=sys.stderr)
                return None
            proc.kill()
            killed, deadline = True, time.monotonic() + 10
        time.sleep(0.05)


def running(proc):
    """Whether proc is still running, without reaping it (reap() wants its
    resource usage)."""
    try:
        return os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None
    except ChildProcessError:
        return False


def stop(proc, seconds=10):
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(seconds)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(seconds)


def wait_for(test, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.1)
    raise RuntimeError(f"{what} within {seconds} s")


def output(argv, env=None, seconds=10):
    try:
        return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=seconds).stdout
    except (subprocess.TimeoutExpired, OSError):
        return ""


# --- Servers and compositors ----------------------------------------------------

class Servers:
    """Everything a row started, ended in reverse by process id."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.procs = []

    def add(self, proc):
        self.procs.append(proc)
        return proc

    def stop_all(self):
        while self.procs:
            stop(self.procs.pop())


def start_x_server(servers, argv, cpus):
    """An X server that reports its display number on a pipe once listening."""
    read_end, write_end = os.pipe()
    proc = servers.add(start(argv + ["-displayfd", str(write_end)], os.environ.copy(), cpus, pass_fds=(write_end,)))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < deadline and proc.poll() is None:
        chunk = os.read(read_end, 16) if select_readable(read_end, 1) else b""
        number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        raise RuntimeError(f"{os.path.basename(argv[0])} did not report a display within 30 s")
    return ":" + number.decode().strip()


def select_readable(fd, seconds):
    return bool(select.select([fd], [], [], seconds)[0])


def x_env(display):
    env = os.environ.copy()
    env.update(DISPLAY=display, WAYLAND_DISPLAY="")
    env.pop("XAUTHORITY", None)
    return env


def start_openbox(servers, env, cpus):
    servers.add(start(["openbox", "--sm-disable"], env, cpus))
    # openbox drops map requests until it manages the screen.
    wait_for(lambda: "window id" in output(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env),
             15, "openbox did not start")
    time.sleep(1)


def start_xvfb(servers, server_cpus):
    display = start_x_server(servers, ["Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                             server_cpus)
    env = x_env(display)
    start_openbox(servers, env, server_cpus)
    return env


XORG_DUMMY_CONFIG = """\
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 16384
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x1024" 109.00 1280 1368 1496 1712 1024 1027 1034 1063 -hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1280x1024"
        Virtual 1280 1024
    EndSubSection
EndSection
"""


def start_xorg_dummy(servers, server_cpus):
    config = os.path.join(servers.workdir, "xorg-dummy.conf")
    with open(config, "w") as f:
        f.write(XORG_DUMMY_CONFIG)
    os.makedirs(os.path.join(servers.workdir, "xorg.conf.d"), exist_ok=True)
    display = start_x_server(servers, [
        "Xorg", "-config", config, "-configdir", os.path.join(servers.workdir, "xorg.conf.d"),
        "-logfile", os.path.join(servers.workdir, "xorg.log"), "-nolisten", "tcp", "-noreset",
        "-keeptty", "-novtswitch", "-sharevts"], server_cpus)
    env = x_env(display)
    start_openbox(servers, env, server_cpus)
    return env


def compositor_user():
    """sway refuses root: as root the bench hands it to an unprivileged user."""
    return UNPRIVILEGED if os.geteuid() == 0 else None


def private_runtime_dir(workdir, name, owner):
    path = os.path.join(workdir, name)
    os.mkdir(path, 0o700)
    if owner is not None:
        os.chown(path, owner, owner)
    return path


def start_sway(servers, server_cpus, xwayland=False):
    """Headless sway as an unprivileged user; returns the environment of a
    Wayland client and, with Xwayland, that of an X11 client."""
    runtime = private_runtime_dir(servers.workdir, f"sway-{time.monotonic_ns()}", compositor_user())
    ready = os.path.join(runtime, "ready")
    config = os.path.join(runtime, "config")
    with open(config, "w") as f:
        # Xwayland admits only its own user: root's clients are let in. force
        # starts it now, so every run meets the same running server.
        f.write(("xwayland force\n" if xwayland else "xwayland disable\n") +
                "output HEADLESS-1 mode 1280x1024 position 0 0\n"
                f"exec sh -c '{'xhost +si:localuser:root >/dev/null; ' if xwayland else ''}"
                f"echo \"$WAYLAND_DISPLAY $DISPLAY\" >{ready}'\n")
    os.chmod(config, 0o644)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": runtime, "XDG_RUNTIME_DIR": runtime,
           "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
    log = open(os.path.join(servers.workdir, "sway.log"), "a")
    servers.add(start(["sway", "-c", config], env, server_cpus, user=compositor_user(), stdout=log, stderr=log))
    wait_for(lambda: os.path.exists(ready) and len(open(ready).read().split()) == 1 + xwayland, 30,
             "sway did not start")
    socket, *display = open(ready).read().split()
    wayland = os.environ.copy()
    wayland.update(WAYLAND_DISPLAY=os.path.join(runtime, socket))
    wayland.pop("DISPLAY", None)
    return wayland, x_env(display[0]) if display else None


def start_weston(servers, server_cpus):
    runtime = private_runtime_dir(servers.workdir, f"weston-{time.monotonic_ns()}", None)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": runtime, "XDG_RUNTIME_DIR": runtime}
    log = open(os.path.join(servers.workdir, "weston.log"), "a")
    servers.add(start(["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1280", "--height=1024",
                       "--socket=bench", "--idle-time=0", "--no-config"], env, server_cpus, stdout=log, stderr=log))
    socket = os.path.join(runtime, "bench")
    wait_for(lambda: os.path.exists(socket), 30, "weston did not open its socket")
    time.sleep(1)  # its shell client starts beside it
    wayland = os.environ.copy()
    wayland.update(WAYLAND_DISPLAY=socket)
    wayland.pop("DISPLAY", None)
    return wayland


# --- Reading a rate -----------------------------------------------------------------

def last_number(text):
    numbers = re.findall(r"[0-9]+(?:\.[0-9]+)?|inf", text or "")
    return float(numbers[-1]) if numbers else None


def watch_clients(env):
    """Starts watching the window manager's list of client windows. The list
    changes only when a window comes or goes, so nothing asks the server
    anything while the frames are timed."""
    return start(["xprop", "-spy", "-root", "_NET_CLIENT_LIST"], env, stdout=subprocess.PIPE, text=True)


def find_box_after_frames(spy, program, env, seconds):
    """The result box, looked for only once the client list has shrunk,
    that is once the program's own window has gone with the timed frames."""
    deadline = time.monotonic() + seconds
    previous, shrunk = None, False
    fd = spy.stdout.fileno()
    pending = ""
    while time.monotonic() < deadline and running(program):
        if not select_readable(fd, 1):
            continue
        chunk = os.read(fd, 4096).decode(errors="replace")
        if not chunk:
            return None
        pending += chunk
        *lines, pending = pending.split("\n")
        for line in lines:
            count = line.count("0x")
            shrunk = shrunk or (previous is not None and count < previous)
            previous = count
        if shrunk:
            box = output(["xdotool", "search", "--name", BOX_TITLE], env).split()
            if box:
                return box[0]
    return None


def read_x11_box(box, env, program):
    """Ctrl+C copies the box as on Windows; then Enter dismisses it. The keys
    go in through XTEST to the focused box, as typed ones do, and, for a
    window manager that does not activate windows on request, also sent to
    the box itself."""
    output(["xdotool", "windowactivate", "--sync", box], env, 10)
    text = ""
    for attempt in range(30):
        target = [] if attempt % 2 == 0 else ["--window", box]
        output(["xdotool", "key"] + target + ["ctrl+c"], env)
        time.sleep(0.1)
        text = output(["xclip", "-o", "-selection", "clipboard"], env)
        if RATE.search(text):
            break
    for target in ([], ["--window", box]):
        output(["xdotool", "key"] + target + ["Return"], env)
        deadline = time.monotonic() + 5
        while running(program) and time.monotonic() < deadline:
            time.sleep(0.1)
        if not running(program):
            break
    return text


def wait_until_idle(proc, seconds):
    """Until proc has used no processor time for a second, after having used
    some: the frames are over and it waits in its result box. Read from
    /proc, so the compositor is not asked anything."""
    path = f"/proc/{proc.pid}/stat"
    deadline = time.monotonic() + seconds
    last, since = None, time.monotonic()
    while time.monotonic() < deadline and running(proc):
        try:
            fields = open(path).read().rsplit(")", 1)[1].split()
        except OSError:
            return
        used = int(fields[11]) + int(fields[12])
        if used != last:
            last, since = used, time.monotonic()
        elif used > 10 and time.monotonic() - since >= 1.0:
            return
        time.sleep(0.2)


# --- One run -------------------------------------------------------------------

def run_case(case, env, client_cpus, seconds, restart=None):
    """One run of a case; returns (rate or None, involuntary switches)."""
    servers = None
    if restart:
        servers, env = restart()
    try:
        if case.reads == "x11 box":
            spy = watch_clients(env)
            time.sleep(0.3)
            out = tempfile.TemporaryFile(mode="w+")
            proc = start(case.argv, env, client_cpus, stdout=out, stderr=out)
            box = find_box_after_frames(spy, proc, env, seconds)
            text = read_x11_box(box, env, proc) if box else ""
            switches = reap(proc, 30)
            stop(spy)
            # Where the clipboard gave nothing, the line the program printed
            # (the Win32 floor) or Wine's log of the box's text.
            out.seek(0)
            found = RATE.search(text) or RATE.search(out.read())
            return (float(found.group(1)) if found else None), switches
        if case.reads == "wayland stderr":
            # The box is up once the frames are over; the compositor is then
            # ended, and the program writes its result line on stderr.
            err = tempfile.TemporaryFile(mode="w+")
            proc = start(case.argv, env, client_cpus, stderr=err)
            wait_until_idle(proc, seconds)
            if servers:
                servers.stop_all()
            switches = reap(proc, 30)
            err.seek(0)
            found = RATE.search(err.read())
            return (float(found.group(1)) if found else None), switches
        out = tempfile.TemporaryFile(mode="w+")
        proc = start(case.argv, env, client_cpus, stdout=out)
        switches = reap(proc, seconds)
        out.seek(0)
        return last_number(out.read()), switches
    finally:
        if servers:
            servers.stop_all()


def alternate(cases, rounds, run):
    """A B C ..., then ... C B A, and so on."""
    for round_ in range(1, rounds + 1):
        order = cases if round_ % 2 else list(reversed(cases))
        line = f"  round {round_}:"
        for case in order:
            rate, switches = run(case)
            case.runs.append((round_, rate, switches))
            if rate is not None:
                case.rates.append(rate)
            line += f" {case.name} {rate if rate is not None else '(none)'}"
        print(line, file=sys.stderr, flush=True)


def instructions_per_frame(workdir, function, case, env, seconds, restart=None):
    """Callgrind's count inside `function`, divided by the frames."""
    if os.environ.get("BENCH_CALLGRIND", "1") == "0":
        return None
    out = os.path.join(workdir, "callgrind.out")
    if os.path.exists(out):
        os.remove(out)
    counted = Case(case.name, ["valgrind", "--tool=callgrind", f"--toggle-collect={function}",
                               f"--callgrind-out-file={out}"] + case.argv, case.reads)
    run_case(counted, env, None, seconds, restart)
    try:
        for line in open(out):
            if line.startswith(("summary:", "totals:")):
                return round(int(line.split()[1]) / FRAMES)
    except OSError:
        pass
    return None


# --- Rows --------------------------------------------------------------------------

def x11_cases(build):
    floor = os.path.join(build, "bench", "xlib_floor")
    return (Case("boxbench", [os.path.join(build, "boxbench")], "x11 box"),
            Case("floor", [floor, "flush"], "stdout"),
            [Case("limit", [floor, "none"], "stdout"), Case("sync", [floor, "sync"], "stdout")])


def measure_x11_row(row, env, build, workdir, rounds, client_cpus):
    row.program, row.floor, row.extras = x11_cases(build)
    alternate([row.program, row.floor] + row.extras, rounds,
              lambda case: run_case(case, env, client_cpus, 120))
    print("  callgrind", file=sys.stderr, flush=True)
    row.ipf["program"] = instructions_per_frame(workdir, "run_frames*", row.program, env, 600)
    row.ipf["floor"] = instructions_per_frame(workdir, "draw_frames*", row.floor, env, 600)


def row_xvfb(row, ctx):
    servers = Servers(ctx.workdir)
    try:
        env = start_xvfb(servers, ctx.server_cpus)
        measure_x11_row(row, env, ctx.build, ctx.workdir, ctx.rounds, ctx.client_cpus)
    finally:
        servers.stop_all()


def row_xorg(row, ctx):
    if not shutil.which("Xorg") or not os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"):
        row.why_not = "Xorg or its dummy video driver is not installed (xserver-xorg-video-dummy)"
        return
    if os.geteuid() != 0:
        row.why_not = "Xorg starts here only as root (it opens the console)"
        return
    servers = Servers(ctx.workdir)
    try:
        try:
            env = start_xorg_dummy(servers, ctx.server_cpus)
        except RuntimeError as error:
            log = os.path.join(ctx.workdir, "xorg.log")
            fatal = [l.strip() for l in open(log)] if os.path.exists(log) else []
            fatal = [l for l in fatal if "(EE)" in l and "Failed to load module" not in l][-1:]
            row.why_not = f"Xorg with the dummy driver does not start here: {error}; {' '.join(fatal)}".strip("; ")
            return
        measure_x11_row(row, env, ctx.build, ctx.workdir, ctx.rounds, ctx.client_cpus)
    finally:
        servers.stop_all()


def row_xwayland(row, ctx):
    if not (shutil.which("sway") and shutil.which("Xwayland")):
        row.why_not = "sway or Xwayland is not installed"
        return
    servers = Servers(ctx.workdir)
    try:
        _, env = start_sway(servers, ctx.server_cpus, xwayland=True)
        measure_x11_row(row, env, ctx.build, ctx.workdir, ctx.rounds, ctx.client_cpus)
    finally:
        servers.stop_all()


def wayland_missing(build):
    floor = os.path.join(build, "bench", "wayland_floor")
    with open(os.path.join(build, "boxbench"), "rb") as f:
        if b"libwayland-client" not in f.read():
            return "this boxbench is built without its Wayland backend"
    if not os.path.exists(floor):
        return "bench/wayland_floor, the bare Wayland client to compare with, is not built"
    return ""


def measure_wayland_row(row, ctx, compositor):
    """Each run gets a compositor of its own: boxbench's result is read by
    ending the compositor under its box, which makes the program write the
    result line on stderr."""
    row.why_not = wayland_missing(ctx.build)
    if row.why_not:
        return
    floor = os.path.join(ctx.build, "bench", "wayland_floor")
    row.program = Case("boxbench", [os.path.join(ctx.build, "boxbench")], "wayland stderr")
    row.floor = Case("floor", [floor], "stdout")
    row.extras = [Case("paced", [floor, "paced"], "stdout")]

    def restart():
        servers = Servers(ctx.workdir)
        return servers, compositor(servers)

    def run(case):
        return run_case(case, None, ctx.client_cpus, 120, restart)

    alternate([row.program, row.floor] + row.extras, ctx.rounds, run)
    print("  callgrind", file=sys.stderr, flush=True)
    row.ipf["program"] = instructions_per_frame(ctx.workdir, "run_frames*", row.program, None, 600, restart)
    row.ipf["floor"] = instructions_per_frame(ctx.workdir, "draw_frames*", row.floor, None, 600, restart)


def row_sway(row, ctx):
    if not shutil.which("sway"):
        row.why_not = "sway is not installed"
        return
    measure_wayland_row(row, ctx, lambda servers: start_sway(servers, ctx.server_cpus)[0])


def row_weston(row, ctx):
    if not shutil.which("weston"):
        row.why_not = "weston is not installed"
        return
    measure_wayland_row(row, ctx, lambda servers: start_weston(servers, ctx.server_cpus))


def wine_emulated():
    """Whether 32-bit x86 programs, Wine's loader among them, start only
    through qemu's user-mode emulator (scripts/i386-binaries.sh)."""
    try:
        with open("/proc/sys/fs/binfmt_misc/qemu-i386") as f:
            text = f.read()
        return text.startswith("enabled")
    except OSError:
        return False


def row_wine(row, ctx):
    programs = [os.path.join(ctx.windows_build, name) for name in ("boxbench.exe", "win32_floor.exe")]
    prefix = os.path.join(ctx.windows_build, "wineprefix")
    if not all(os.path.exists(p) for p in programs):
        row.why_not = f"boxbench.exe and win32_floor.exe are not both built in {os.path.basename(ctx.windows_build)}/ " \
                      "(`make windows` builds them)"
        return
    if not shutil.which("wine") or not os.path.exists(os.path.join(prefix, "system.reg")):
        row.why_not = "Wine or its prefix is missing (`make windows` prepares both)"
        return
    if wine_emulated():
        row.label += ", emulated by qemu-i386"
        row.note = ("this machine starts 32-bit x86 programs only through qemu-i386, so every instruction of "
                    "the Windows programs and of Wine's 32-bit side is emulated: the rates are qemu's")
    lock = open(prefix + ".lock", "w")
    try:
        # One run at a time per prefix (the tests use it too), bounded.
        wait_for(lambda: try_lock(lock), 600, "the Wine prefix stayed locked")
    except RuntimeError as error:
        row.why_not = str(error)
        return
    servers = Servers(ctx.workdir)
    try:
        env = start_xvfb(servers, ctx.server_cpus)
        # Wine's message-box channel logs the text each box is made with.
        env.update(WINEPREFIX=prefix, WINEDEBUG="-all,trace+msgbox", WINEDLLOVERRIDES="mscoree,mshtml=")
        # Both show the result box; the floor's rate is read from it too.
        row.program = Case("boxbench.exe", ["wine", programs[0]], "x11 box")
        row.floor = Case("win32_floor.exe", ["wine", programs[1]], "x11 box")

        def run(case):
            try:
                return run_case(case, env, ctx.client_cpus, 600)
            finally:
                output(["wineserver", "-k"], env, 60)

        alternate([row.program, row.floor], ctx.rounds, run)
    finally:
        servers.stop_all()
        lock.close()


def try_lock(lock):
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False


ROWS = [
    ("xvfb", "X11 on Xvfb", "Xvfb 1280 × 1024 × 24, openbox", row_xvfb),
    ("xwayland", "X11 on Xwayland", "sway headless (pixman) as an unprivileged user, `xwayland force`", row_xwayland),
    ("sway", "Wayland on sway", "sway headless (pixman) as an unprivileged user", row_sway),
    ("weston", "Wayland on weston", "weston headless, `--use-pixman`", row_weston),
    ("xorg", "X11 on Xorg", "Xorg with the dummy video driver, openbox", row_xorg),
    ("wine", "Win32 under Wine", "Wine on Xvfb 1280 × 1024 × 24, openbox", row_wine),
]


# --- The tables, the chart and the README -------------------------------------------

def spread(rates, digits=1):
    if not rates:
        return "–", "–"
    f = f"{{:.{digits}f}}"
    return f.format(statistics.median(rates)), f"{f.format(min(rates))} – {f.format(max(rates))}"


def paired(row):
    floor = {r: rate for r, rate, _ in row.floor.runs if rate}
    return [rate / floor[r] for r, rate, _ in row.program.runs if rate and r in floor]


def ratio_of_medians(row):
    if not row.program.rates or not row.floor.rates:
        return None
    return statistics.median(row.program.rates) / statistics.median(row.floor.rates)


def main_table(rows, rounds):
    lines = ["| window system | started as | boxbench, median (FPS) | min – max | its floor, median (FPS) | min – max "
             "| ratio | paired ratio, median (min – max) | instructions per frame: boxbench / floor |",
             "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for row in rows:
        if row.why_not:
            lines.append(f"| {row.label} | {row.started} | not run: {row.why_not} | | | | | | |")
            continue
        box, box_range = spread(row.program.rates)
        floor, floor_range = spread(row.floor.rates)
        ratio = ratio_of_medians(row)
        pairs = paired(row)
        pair_text = f"{statistics.median(pairs):.3f} ({min(pairs):.3f} – {max(pairs):.3f})" if pairs else "–"
        ipf = " / ".join(str(row.ipf.get(k)) if row.ipf.get(k) else "–" for k in ("program", "floor"))
        counts = ""
        if len(row.program.rates) < rounds or len(row.floor.rates) < rounds:
            counts = f" ({len(row.program.rates)} and {len(row.floor.rates)} of {rounds} runs gave a rate)"
        lines.append(f"| {row.label} | {row.started} | {box} | {box_range} | {floor}{counts} | {floor_range} "
                     f"| {f'{ratio:.3f}' if ratio else '–'} | {pair_text} | {ipf} |")
    return lines


def second_table(rows):
    lines = ["| window system | what | rate, median (FPS) | min – max | against the floor |", "|---|---|---:|---:|---:|"]
    what = {"limit": "the floor without the per-frame flush: the server's own limit",
            "sync": "the floor with one round trip per frame (XSync)",
            "paced": "the floor's first 300 frames, each commit waiting for its frame callback: "
                     "the compositor's refresh"}
    for row in rows:
        if row.why_not:
            continue
        for case in row.extras:
            median, limits = spread(case.rates)
            if not case.rates:
                median = "no rate"
            against = (statistics.median(case.rates) / statistics.median(row.floor.rates)
                       if case.rates and row.floor.rates else None)
            lines.append(f"| {row.label} | {what[case.name]} | {median} | {limits} "
                         f"| {f'{against:.3f}' if against else '–'} |")
    return lines


def verdict(rows):
    """For someone choosing or tuning a desktop: which window system draws
    these boxes fastest here, by how much, and whether the client matters."""
    ran = [r for r in rows if not r.why_not and r.program.rates and r.key != "wine"]
    if not ran:
        return ""
    ran.sort(key=lambda r: statistics.median(r.program.rates), reverse=True)
    best = ran[0]
    best_rate = statistics.median(best.program.rates)
    text = f"On this machine {best.label} drew these boxes fastest ({best_rate:.0f} FPS)"
    if len(ran) > 1:
        shares = ", ".join(f"{r.label} {statistics.median(r.program.rates) / best_rate:.2f}" for r in ran[1:])
        text += f"; the others reached, as a share of it: {shares}"
    ratios = [ratio_of_medians(r) for r in ran if ratio_of_medians(r)]
    if ratios and min(ratios) >= 0.9:
        text += (f". boxbench stayed at {min(ratios):.2f}–{max(ratios):.2f} of each window system's own floor, so "
                 "the gaps between rows belong to the window systems, not to the client: choosing the window "
                 "system changes this rate far more than tuning the program could")
    elif ratios:
        text += (f". The runs swung too much here to read the client's own cost from the rates (ratios "
                 f"{min(ratios):.2f}–{max(ratios):.2f}); the instruction counts, which do not swing, show it, and a "
                 "quiet machine shows the rest")
    return text + "."


def machine_line(build):
    cpu = ""
    for line in output(["lscpu"]).splitlines():
        if line.startswith("Model name:"):
            cpu = line.split(":", 1)[1].strip()
    versions = []
    for package in ("xvfb", "xserver-xorg-core", "xserver-xorg-video-dummy", "sway", "xwayland", "weston", "wine"):
        v = output(["dpkg-query", "-W", "-f=${Version}", package]).strip()
        if v:
            versions.append(f"{package} {v}")
    valgrind = output(["valgrind", "--version"]).strip()
    return (f"Machine: {cpu}, {os.cpu_count()} cores; Linux {os.uname().release}; "
            f"{'; '.join(versions)}; {valgrind}.")


def draw_chart(rows, workdir, png):
    """Bars per window system, the floor beside boxbench."""
    data = os.path.join(workdir, "chart.dat")
    ran = [r for r in rows if not r.why_not and r.program.rates and r.floor.rates]
    if not ran or not shutil.which("gnuplot"):
        return False
    with open(data, "w") as f:
        for r in ran:
            # Two lines under each pair of bars, so that the labels do not run
            # into each other (gnuplot reads the \n in a quoted string).
            label = r.label.replace(", emulated by qemu-i386", " (qemu)")
            label = label.replace(" on ", " on\\n", 1).replace(" under ", " under\\n", 1)
            f.write(f"\"{label}\" {statistics.median(r.program.rates):.1f} {statistics.median(r.floor.rates):.1f}\n")
    script = f"""
set terminal pngcairo size 900,420 font "DejaVu Sans,10"
set output "{png}"
set title "boxbench and its floor on each window system: median frames per second (make bench)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set ylabel "FPS (logarithmic scale)"
set logscale y
set yrange [100:*]
set grid ytics
set key top right
set xtics nomirror
set bmargin 4
plot "{data}" using 2:xtic(1) title "boxbench" lc rgb "#3465a4", \\
     "" using 3 title "its floor" lc rgb "#babdb6"
"""
    script_file = os.path.join(workdir, "chart.gp")
    with open(script_file, "w") as f:
        f.write(script)
    return subprocess.run(["gnuplot", script_file], timeout=60).returncode == 0


def write_results(rows, ctx, seconds):
    commit = output(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"]).strip() or "unknown"
    pin = ("every server on the first core, every client on the second"
           if ctx.server_cpus else "placement on cores left to the kernel")
    table = [
        f"Measured by `make bench` on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, at commit {commit}, "
        f"in {seconds / 60:.0f} minutes.",
        f"Rates are medians of {ctx.rounds} runs per case, the cases of a row taking turns; {pin}. The ratio is "
        "boxbench's median over its floor's; the paired ratio compares the runs of one round.",
        "",
    ] + main_table(rows, ctx.rounds) + [""] + second_table(rows) + [""]
    text = verdict(rows)
    if text:
        table += [text, ""]
    for row in rows:
        if row.note:
            table.append(f"{row.label}: {row.note}.")
    table += ["", machine_line(ctx.build)]
    runs = ["", "Every run (round, rate, involuntary context switches of the client):", ""]
    for row in rows:
        for case in ([row.program, row.floor] + row.extras) if not row.why_not else []:
            listed = ", ".join(f"{r}: {rate if rate is not None else 'none'} ({s})" for r, rate, s in case.runs)
            runs.append(f"- {row.label}, {case.name}: {listed}")
    with open(os.path.join(ROOT, "bench", "results.md"), "w") as f:
        f.write("\n".join(table + runs) + "\n")
    return table


def update_readme(table):
    path = os.path.join(ROOT, "README.md")
    text = open(path).read()
    begin, end = "<!-- bench:begin -->", "<!-- bench:end -->"
    if begin not in text or end not in text:
        return
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    with open(path, "w") as f:
        f.write(head + begin + "\n" + "\n".join(table) + "\n" + end + tail)
    print("README.md updated", file=sys.stderr)


@dataclass
class Context:
    build: str
    windows_build: str
    workdir: str
    rounds: int
    server_cpus: set
    client_cpus: set


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    windows_build = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build-windows"))
    rounds = int(os.environ.get("BENCH_ROUNDS", "5"))
    wanted = os.environ.get("BENCH_ROWS", "").split(",") if os.environ.get("BENCH_ROWS") else None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    began = time.monotonic()
    with tempfile.TemporaryDirectory() as workdir:
        os.chmod(workdir, 0o755)  # the unprivileged compositor reaches its runtime directory
        server_cpus, client_cpus = cores()
        ctx = Context(build, windows_build, workdir, rounds, server_cpus, client_cpus)
        rows = []
        for key, label, started, measure in ROWS:
            if wanted and key not in wanted:
                continue
            row = Row(key, label, started)
            rows.append(row)
            print(f"{label} ({started})", file=sys.stderr, flush=True)
            try:
                measure(row, ctx)
            except (RuntimeError, OSError, subprocess.SubprocessError) as error:
                row.why_not = row.why_not or f"it stopped: {error}"
            if row.why_not:
                print(f"  not run: {row.why_not}", file=sys.stderr, flush=True)
        table = write_results(rows, ctx, time.monotonic() - began)
        png = os.path.join(ROOT, "docs", "bench.png")
        drawn = draw_chart(rows, workdir, png)
    print("\n".join(table))
    if not wanted:
        update_readme(table)
    if drawn:
        print(f"chart: {os.path.relpath(png, ROOT)}", file=sys.stderr)


if __name__ == "__main__":
    main()
