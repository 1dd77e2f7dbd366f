"""The rows: what runs on which window system, and in what order.

Every row but the first measures boxbench ("program") beside its floor
("floor") in a block of pairs, then its extra cases in a block of their
own, then counts instructions per frame with callgrind. The first row is
the physical limit: the same boxes filled into memory, no window system,
by boxbench's memory backend beside bench/pixman_limit.
"""
import dataclasses
import fcntl
import json
import os
import pathlib
import shutil
import sys
import time
from dataclasses import dataclass, field

from bench import callgrind, schedule, servers, stopping, web_row
from bench.processes import output, wait_for
from bench.runs import run_printed, run_wayland_printed, run_x11_box, run_x11_printed

SECONDS = 120  # one native run
EMULATED_SECONDS = 600  # one run whose every instruction qemu emulates
# One run on GNOME's compositor, which takes from under 1 ms to about 4 ms a
# commit (40 s to over three minutes a run).
GNOME_SECONDS = 300
# Each row's bounds and share of the bench's time for its pairs
# (bench/stopping.py), in seconds of a quiet run here. The driver scales
# the shares of the rows still to come so that they end within the run's
# minutes (15), reserving for each what else it takes (OTHER_SECONDS: the
# extra cases, callgrind, the servers' starts).
STOPPING = {
    # A run takes a fifth of a second: its most pairs take half a minute.
    "memory": stopping.Stopping(seconds=20),
    "xvfb": stopping.Stopping(seconds=60),
    "xwayland": stopping.Stopping(seconds=60),
    "sway": stopping.Stopping(seconds=50),
    "weston": stopping.Stopping(seconds=60),
    # A run lasts 40 s to over three minutes: one pair is all a run of the
    # bench could give it, too few for an interval, so within the bench's
    # minutes the row is measured only when it is alone (row_gnome).
    "gnome": stopping.Stopping(least=6, most=8, seconds=1, scaled=False),
    "gnome-xwayland": stopping.Stopping(seconds=70),
    "kde": stopping.Stopping(seconds=70),
    "kde-xwayland": stopping.Stopping(seconds=70),
    "xorg": stopping.Stopping(seconds=60),
    # A run takes 10 s: 6 pairs, the least for an interval, take 2 minutes,
    # and its full share 12, its most.
    "wine64": stopping.Stopping(least=6, most=12, seconds=250),
    "wine32": stopping.Stopping(least=6, most=8, seconds=60, scaled=False),  # 20 s, emulated: two pairs
    "web": stopping.Stopping(seconds=50),
}
OTHER_SECONDS = {"memory": 20, "xvfb": 40, "xwayland": 15, "sway": 70, "weston": 20, "gnome": 0,
                 "gnome-xwayland": 20, "kde": 20, "kde-xwayland": 20, "xorg": 15, "wine64": 20, "wine32": 30,
                 "web": 10}


@dataclass
class Options:
    build: str
    windows_build: str
    windows64_build: str
    workdir: str
    cores: object
    extra_runs: int
    most_pairs: int = 0  # in a reduced run, every row's most pairs
    budget: float = None  # what each row's share of the time is multiplied by; None: no limit
    seconds_for_row: float = None  # what the run can give the row, the later rows' plans kept; None: no limit
    web_build: str = ""
    records: str = ""  # where a reduced run keeps boxbench's records
    callgrind: bool = True
    counted: dict = field(default_factory=dict)  # client: instructions per frame, counted once
    stop_server: float = 0


@dataclass
class Row:
    key: str
    label: str
    started: str
    cases: dict = field(default_factory=dict)  # name: argv
    runs: list = field(default_factory=list)
    instructions_per_frame: dict = field(default_factory=dict)
    not_run: str = ""
    note: str = ""
    emulated: bool = False
    # The machine's ceiling the others are read against, not a window system.
    limit: bool = False
    stopping: dict = field(default_factory=dict)
    records: dict = field(default_factory=dict)  # case: boxbench's records of its measured runs (session_records)

    def to_json(self):
        return {"key": self.key, "label": self.label, "started": self.started, "not_run": self.not_run,
                "note": self.note, "emulated": self.emulated, "limit": self.limit, "cases": self.cases, "runs": self.runs,
                "stopping": self.stopping, "instructions_per_frame": self.instructions_per_frame}


def row_stopping(key, opts):
    """The row's own bounds, its share of the time scaled by the run's
    budget, and in a reduced run the most pairs it was given."""
    bounds = STOPPING.get(key, stopping.Stopping())
    if opts.budget is None:
        bounds = dataclasses.replace(bounds, seconds=0)
    elif bounds.scaled:
        bounds = dataclasses.replace(bounds, seconds=max(1, round(bounds.seconds * opts.budget)))
    if opts.most_pairs:
        bounds = dataclasses.replace(bounds, most=opts.most_pairs, least=min(bounds.least, opts.most_pairs))
    return bounds


def share_of_time_left(keys, seconds_left):
    """What the shares of the rows still to measure are multiplied by, so
    that their pairs, with what else they take, end within seconds_left:
    1 or less; a row that took longer than planned leaves the rest less."""
    bounds = [STOPPING.get(key, stopping.Stopping()) for key in keys]
    fixed = sum(OTHER_SECONDS.get(key, 0) for key in keys) + sum(b.seconds for b in bounds if not b.scaled)
    shares = sum(b.seconds for b in bounds if b.scaled)
    return max(0.0, min(1.0, (seconds_left - fixed) / shares)) if shares else 1.0


def planned_seconds(keys):
    """What the rows of keys take at their full shares."""
    return sum(OTHER_SECONDS.get(key, 0) + STOPPING.get(key, stopping.Stopping()).seconds for key in keys)


def measure_pairs(row, run, bounds):
    """Pairs until the row may stop (bench/stopping.py)."""
    row.stopping = bounds.describe()
    began, pair, reason = time.monotonic(), 0, ""
    while not reason:
        pair += 1
        pair_began = time.monotonic()
        for case in schedule.pair_order(pair):
            record_run(row, run, case, "pairs", pair)
        now = time.monotonic()
        reason = stopping.reason_to_stop(bounds, schedule.paired_ratios(row.runs), pair, now - began,
                                         now - pair_began)
    row.stopping.update(stopped=reason, pairs=pair, pairs_seconds=round(time.monotonic() - began, 1))
    print(f"  {pair} pairs: stopped at {reason}", file=sys.stderr, flush=True)
    if reason == stopping.TIME:
        said = (f"it stopped at its share of the bench's time ({bounds.seconds:.0f} s for its pairs, "
                f"{row.stopping['pairs_seconds']:.0f} s taken) before its interval came within "
                f"±{bounds.target * 100:.0f} % of the median")
        row.note = f"{row.note}; {said}" if row.note else said


def measure_blocks(row, run, bounds, extra_runs):
    """The pair block, then the extra block; run(case) gives one record."""
    measure_pairs(row, run, bounds)
    extras = [c for c in row.cases if c not in ("program", "floor")]
    for index, case in schedule.extra_block(extras, extra_runs):
        record_run(row, run, case, "extras", index)


def record_run(row, run, case, block, index):
    record = {"case": case, "block": block, "index": index}
    record.update(run(case))
    row.runs.append(record)
    shown = f"{record['rate']:.1f}" if record["rate"] is not None else "no rate"
    if not record["complete"]:
        shown += f", failed: {record['failure']}"
    print(f"  {block} {index}: {case} {shown}", file=sys.stderr, flush=True)


def count_instructions(row, opts, run_counted, client=None):
    """client: the same client code does nearly the same work on every row
    of its kind (the last run to count every row found the same counts on
    all five X servers, and Wayland's within 2 % of each other on four
    compositors), so it is counted on the first such row of a run, which
    saves minutes, and the others show those counts as that row's."""
    if not opts.callgrind:
        return
    if client and client in opts.counted:
        row.instructions_per_frame = dict(opts.counted[client])
        return
    print("  callgrind", file=sys.stderr, flush=True)
    # boxbench's loop is a template, "void run_frames<x11::window_system>(int)" to callgrind.
    for case, function in (("program", "*run_frames<*"), ("floor", "draw_frames*")):
        row.instructions_per_frame[case] = callgrind.instructions_per_frame(
            opts.workdir, function, row.cases[case], lambda argv: run_counted(case, argv))
    if client:
        opts.counted[client] = dict(row.instructions_per_frame, counted_on=row.label)


# --- The in-memory limit -------------------------------------------------------------

def row_memory(row, opts):
    """boxbench's memory backend beside bench/pixman_limit: the same boxes
    into memory through the run and its layer, and bare. The limit's
    median is what every other row's boxbench is read as a share of."""
    row.limit = True
    limit = os.path.join(opts.build, "bench", "pixman_limit")
    if not os.path.exists(limit):
        row.not_run = "bench/pixman_limit is not built"
        return
    program, record = recorded(opts, row)
    row.cases = {"program": program + ["--window-system", "memory"], "floor": [limit]}
    row.cases["trace"] = row.cases["program"] + ["--trace"]

    def run(case, argv=None, seconds=SECONDS):
        measured, argv = argv is None, argv or row.cases[case]
        if case == "program":
            return keep_record(opts, row, record, run_printed(argv, None, opts.cores, seconds, record), measured)
        if case == "trace":
            return run_printed(argv, None, opts.cores, seconds, record)
        return run_printed(argv, None, opts.cores, seconds)

    measure_blocks(row, run, row_stopping(row.key, opts), opts.extra_runs)
    count_instructions(row, opts, lambda case, argv: run(case, argv, callgrind.SECONDS))


# --- X11 -------------------------------------------------------------------------------

def recorded(opts, row):
    """boxbench's command line in a row: no box (--print), so that it ends
    by itself, and the record of its run (--json), which the rate and the
    run's completeness are read from; the record's path."""
    record = os.path.join(opts.workdir, "record.json")
    return [os.path.join(opts.build, "boxbench"), "--print", "--json", record], record


def keep_record(opts, row, record, result, measured=True, case="program"):
    """boxbench's record of a measured run (not of callgrind's), kept with
    the row's others of its case where the run keeps them (--records, and
    a full run's results/ folder: bench/records.py); once the row is over
    they are one record (bench/session_records.py)."""
    if opts.records and measured and record and os.path.exists(record):
        with open(record) as f:
            row.records.setdefault(case, []).append(json.load(f))
    return result


def x11_cases(opts, row):
    """The floor is the leanest client of boxbench's frames, XCB's; Xlib's
    client of the same requests is an extra case, which shows what Xlib
    costs, with its unflushed and round-trip variants."""
    xlib = os.path.join(opts.build, "bench", "xlib_floor")
    program = recorded(opts, row)[0]
    return {"program": program, "floor": [os.path.join(opts.build, "bench", "xcb_floor")],
            "xlib": [xlib, "flush"], "unflushed": [xlib, "none"], "sync": [xlib, "sync"],
            "trace": program + ["--trace"]}


def measure_x11(row, opts, env, row_servers):
    row.cases = x11_cases(opts, row)
    record = recorded(opts, row)[1]

    def run(case, argv=None, seconds=SECONDS):
        measured, argv = argv is None, argv or row.cases[case]
        if case == "program":
            return keep_record(opts, row, record,
                               run_x11_printed(argv, env, opts.cores, seconds, row_servers, record), measured)
        if case == "trace":
            return run_x11_printed(argv, env, opts.cores, seconds, row_servers, record)
        return run_x11_printed(argv, env, opts.cores, seconds, row_servers)

    measure_blocks(row, run, row_stopping(row.key, opts), opts.extra_runs)
    count_instructions(row, opts, lambda case, argv: run(case, argv, callgrind.SECONDS), client="x11")


def with_servers(row, opts, start, measure):
    row_servers = servers.Servers(opts.workdir)
    try:
        env = start(row_servers)
        measure(row, opts, env, row_servers)
    finally:
        row_servers.stop_all()


def row_xvfb(row, opts):
    with_servers(row, opts, lambda s: servers.start_xvfb(s, opts.cores.server), measure_x11)


def row_xorg(row, opts):
    if not shutil.which("Xorg") or not os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"):
        row.not_run = "Xorg or its dummy video driver is not installed (xserver-xorg-video-dummy)"
        return
    if os.geteuid() != 0:
        row.not_run = "Xorg starts here only as root (it opens the console)"
        return

    def start(row_servers):
        try:
            return servers.start_xorg_dummy(row_servers, opts.cores.server)
        except RuntimeError as error:
            raise RuntimeError(f"Xorg with the dummy driver does not start here: {error}; "
                               f"{servers.xorg_failure(opts.workdir)}".strip("; "))
    with_servers(row, opts, start, measure_x11)


def row_xwayland(row, opts):
    if not (shutil.which("sway") and shutil.which("Xwayland")):
        row.not_run = "sway or Xwayland is not installed"
        return
    with_servers(row, opts, lambda s: servers.start_sway(s, opts.cores.server, xwayland=True)[1], measure_x11)


def row_gnome_xwayland(row, opts):
    if not (shutil.which("mutter") and shutil.which("Xwayland")):
        row.not_run = "mutter or Xwayland is not installed (the bench group of scripts/install-deps.sh)"
        return
    with_servers(row, opts, lambda s: servers.start_mutter(s, opts.cores.server, xwayland=True), measure_x11)


def row_kde_xwayland(row, opts):
    if not (shutil.which("kwin_wayland") and shutil.which("Xwayland")):
        row.not_run = "kwin_wayland or Xwayland is not installed (the bench group of scripts/install-deps.sh)"
        return
    with_servers(row, opts, lambda s: servers.start_kwin(s, opts.cores.server, xwayland=True), measure_x11)


# --- Wayland -----------------------------------------------------------------------------

def wayland_missing(build):
    with open(os.path.join(build, "boxbench"), "rb") as f:
        if b"libwayland-client" not in f.read():
            return "this boxbench is built without its Wayland backend"
    if not os.path.exists(os.path.join(build, "bench", "wayland_floor")):
        return "bench/wayland_floor, the bare Wayland client to compare with, is not built"
    return ""


def measure_wayland(row, opts, compositor, seconds=SECONDS, covered=None):
    """Each run gets a compositor of its own: boxbench's result is read by
    ending the compositor under its box. `covered(servers, env)`, where
    given, puts a window over boxbench's for the extra case "covered"."""
    row.not_run = wayland_missing(opts.build)
    if row.not_run:
        return
    floor = os.path.join(opts.build, "bench", "wayland_floor")
    program, record = recorded(opts, row)
    row.cases = {"program": program, "floor": [floor], "paced": [floor, "paced"], "trace": program + ["--trace"]}
    if covered:
        row.cases["covered"] = program
    first_program_run = [True]

    def fresh(cover=False):
        run_servers = servers.Servers(opts.workdir)
        try:
            env = compositor(run_servers)
            if cover:
                covered(run_servers, env)
            return run_servers, env
        except Exception:
            run_servers.stop_all()
            raise

    def run(case, argv=None, limit=seconds):
        measured, argv = argv is None, argv or row.cases[case]
        if case == "program":
            stop_server = opts.stop_server if first_program_run[0] else 0
            first_program_run[0] = False
            return keep_record(opts, row, record,
                               run_wayland_printed(argv, opts.cores, limit, fresh, record, stop_server), measured)
        if case == "covered":
            return run_wayland_printed(argv, opts.cores, limit, lambda: fresh(cover=True), record)
        if case == "trace":
            return run_wayland_printed(argv, opts.cores, limit, fresh, record)
        return run_wayland_printed(argv, opts.cores, limit, fresh)

    measure_blocks(row, run, row_stopping(row.key, opts), opts.extra_runs)
    count_instructions(row, opts, lambda case, argv: run(case, argv, max(seconds, callgrind.SECONDS)),
                       client="wayland")


def row_sway(row, opts):
    if not shutil.which("sway"):
        row.not_run = "sway is not installed"
        return
    measure_wayland(row, opts, lambda s: servers.start_sway(s, opts.cores.server)[0])


def row_weston(row, opts):
    if not shutil.which("weston"):
        row.not_run = "weston is not installed"
        return
    measure_wayland(row, opts, lambda s: servers.start_weston(s, opts.cores.server))


def row_gnome(row, opts):
    if not shutil.which("mutter"):
        row.not_run = "mutter is not installed (the bench group of scripts/install-deps.sh)"
        return
    # Its one pair within the bench's minutes gave no interval and took the
    # pairs of every row after it; a pair that may last up to twice its run
    # limit is started only when the run can spare that.
    if opts.seconds_for_row is not None and opts.seconds_for_row < 2 * GNOME_SECONDS:
        row.not_run = ("not timed within the bench's minutes: mutter's software rendering, not the client, sets "
                       "the pace, and one run of boxbench or its floor lasts from 40 s to over three minutes here, "
                       "so one pair, too few for an interval, would take the time of the rows after it "
                       "(`python3 -m bench --rows gnome --minutes 0 --out DIR` measures the row alone)")
        return
    row.note = ("mutter's software rendering takes from under 1 ms to about 4 ms a commit here, and its pace, not "
                "the client's, sets the rate; each run of boxbench or its floor lasts from 40 s to over three "
                "minutes")
    measure_wayland(row, opts, lambda s: servers.start_mutter(s, opts.cores.server), GNOME_SECONDS)


def row_kde(row, opts):
    if not shutil.which("kwin_wayland"):
        row.not_run = "kwin_wayland is not installed (the bench group of scripts/install-deps.sh)"
        return
    frame_probe = os.path.join(opts.build, "frame_probe")
    covered = None
    if os.access(frame_probe, os.X_OK):
        def covered(run_servers, env):
            servers.cover_on_kwin(run_servers, env, opts.cores.server, frame_probe)
    measure_wayland(row, opts, lambda s: servers.start_kwin(s, opts.cores.server), covered=covered)


# --- A web browser -----------------------------------------------------------------------

def row_web(row, opts):
    """boxbench's single page and its floor page, each in a tab of its own
    in one Chromium for the row; the hidden tab as the extra case."""
    page = os.path.join(opts.web_build, "boxbench.html")
    if not os.path.exists(page):
        row.not_run = f"{os.path.basename(opts.web_build)}/boxbench.html is not built (`make web` builds it)"
        return
    if not os.access(web_row.CHROMIUM, os.X_OK):
        row.not_run = "Chromium is not installed (the web group of scripts/install-deps.sh)"
        return
    urls = {"program": pathlib.Path(page).as_uri(), "floor": web_row.FLOOR.as_uri()}
    urls["hidden"] = urls["program"]
    row.cases = {case: [web_row.CHROMIUM, url] + (["(in a tab behind another)"] if case == "hidden" else [])
                 for case, url in urls.items()}
    record = os.path.join(opts.workdir, "record.json")

    def run(case):
        if case == "floor":
            return browser.run(urls[case], SECONDS)
        if os.path.exists(record):
            os.remove(record)
        return keep_record(opts, row, record, browser.run(urls[case], SECONDS, hidden=case == "hidden",
                                                          record_to=record if opts.records else None), case=case)
    with web_row.Browser(opts.cores) as browser:
        measure_blocks(row, run, row_stopping(row.key, opts), opts.extra_runs)
        if browser.version:
            row.started += f"; {browser.version}"


# --- Wine --------------------------------------------------------------------------------

def emulated_32bit():
    """Whether 32-bit x86 programs, Wine's 32-bit loader among them, start
    only through qemu's user-mode emulator (scripts/i386-binaries.sh)."""
    try:
        with open("/proc/sys/fs/binfmt_misc/qemu-i386") as f:
            return f.read().startswith("enabled")
    except OSError:
        return False


def try_lock(lock):
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False


def measure_wine(row, opts, build, loader, seconds):
    programs = [os.path.join(build, name) for name in ("boxbench.exe", "win32_floor.exe")]
    prefix = os.path.join(opts.windows_build, "wineprefix")
    if not all(os.path.exists(p) for p in programs):
        row.not_run = f"boxbench.exe and win32_floor.exe are not both built in {os.path.basename(build)}/"
        return
    if not loader or not os.path.exists(os.path.join(prefix, "system.reg")):
        row.not_run = "Wine or its prefix is missing (`make windows` prepares both)"
        return
    with open(prefix + ".lock", "w") as lock:
        # One user of the prefix at a time (the tests use it too), bounded.
        wait_for(lambda: try_lock(lock), 600, "the Wine prefix stayed locked")
        wine_env = dict(os.environ, WINEPREFIX=prefix)
        row_servers = servers.Servers(opts.workdir)
        try:
            env = servers.start_xvfb(row_servers, opts.cores.server)
            # Wine's message-box channel logs the text each box is made with.
            env.update(WINEPREFIX=prefix, WINEDEBUG="-all,trace+msgbox", WINEDLLOVERRIDES="mscoree,mshtml=")
            servers.start_wine(row_servers, env, opts.cores.server)
            # boxbench.exe writes its record too (Wine's Z: is /), read
            # from its box as before and kept as every row's are.
            record = os.path.join(opts.workdir, "record.json")
            row.cases = {"program": [loader, programs[0], "--json", "Z:" + record.replace("/", "\\")],
                         "floor": [loader, programs[1]]}

            def run(case):
                if case != "program":
                    return run_x11_box(row.cases[case], env, opts.cores, seconds, row_servers)
                if os.path.exists(record):
                    os.remove(record)
                return keep_record(opts, row, record,
                                   run_x11_box(row.cases[case], env, opts.cores, seconds, row_servers))
            measure_blocks(row, run, row_stopping(row.key, opts), 0)
        finally:
            # Wine's server and every program of the prefix, before the X server.
            output(["wineserver", "-k"], wine_env, 60)
            row_servers.stop_all()


def row_wine64(row, opts):
    # Started by the 64-bit loader itself: `wine` would start it through the
    # 32-bit start.exe, which qemu emulates here.
    measure_wine(row, opts, opts.windows64_build, servers.wine64(), SECONDS)


def row_wine32(row, opts):
    row.emulated = emulated_32bit()
    if row.emulated:
        row.label += ", emulated by qemu-i386"
        row.note = ("this machine starts 32-bit x86 programs only through qemu-i386, so every instruction of "
                    "the 32-bit Windows programs and of Wine's 32-bit side is emulated: the rates are qemu's; "
                    "each run takes 20 s and more")
    measure_wine(row, opts, opts.windows_build, shutil.which("wine"), EMULATED_SECONDS if row.emulated else SECONDS)


ROWS = [
    ("memory", "In memory, no window system", "pixman into a 1000 × 700 buffer: the physical limit (its floor)",
     row_memory),
    ("xvfb", "X11 on Xvfb", "Xvfb 1280 × 1024 × 24, openbox", row_xvfb),
    ("xwayland", "X11 on Xwayland", "sway headless (pixman) as an unprivileged user, `xwayland force`", row_xwayland),
    ("sway", "Wayland on sway", "sway headless (pixman) as an unprivileged user", row_sway),
    ("weston", "Wayland on weston", "weston headless, `--use-pixman`", row_weston),
    ("gnome", "Wayland on GNOME (mutter)",
     "mutter 43 `--wayland --headless --virtual-monitor 1280x1024 --no-x11` on its own session bus", row_gnome),
    ("gnome-xwayland", "X11 on Xwayland under GNOME",
     "mutter 43 `--wayland --headless --virtual-monitor 1280x1024` on its own session bus, its Xwayland",
     row_gnome_xwayland),
    ("kde", "Wayland on KDE (kwin)",
     "kwin_wayland 5.27 `--virtual --width 1280 --height 1024` (a copy without its file capability) on its own "
     "session bus", row_kde),
    ("kde-xwayland", "X11 on Xwayland under KDE",
     "kwin_wayland 5.27 `--virtual --width 1280 --height 1024 --xwayland` (a copy) on its own session bus, its "
     "Xwayland", row_kde_xwayland),
    ("xorg", "X11 on Xorg", "Xorg with the dummy video driver, openbox", row_xorg),
    ("wine64", "Win32 under 64-bit Wine", "a 64-bit build on Wine on Xvfb 1280 × 1024 × 24, openbox", row_wine64),
    ("wine32", "Win32 under Wine, 32-bit", "the product on Wine on Xvfb 1280 × 1024 × 24, openbox", row_wine32),
    ("web", "canvas 2D in Chromium (software)",
     "Chromium headless, `--disable-gpu`, the single file from disk, a 1280 × 1024 viewport", row_web),
]
