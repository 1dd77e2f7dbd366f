"""One run of one case: start it, know when it ended, read its rate.

A run's end is known from the run itself, never from a pause:
- a floor or the in-memory limit prints its rate and exits;
- both programs under Wine close their window and
  show the result box: the window manager's client list shrinks (xprop
  -spy, which hears only of windows coming and going, so nothing talks to
  the server while the frames are timed), then the box is copied with
  Ctrl+C as a person would, and dismissed;
- boxbench itself, on X11 and Wayland, runs with --print and --json: no
  box, it ends by itself, and its rate and whether the run drew every frame
  come from the record it writes (docs/record.schema.json).
The driver's own findings (the server gone before the frames ended, a run
that did not end) make a run failed as surely as the program's words.
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

from bench import rates
from bench.processes import cpu_seconds, pin_tree, reap, running, start, stop, output

BOX_TITLE = "^Benchgmark-Ergebnis$"
WINDOW_BUFFER = -(-1000 * 700 * 4 // 4096) * 4096  # one 1000 x 700 XRGB buffer, in whole pages
POLL = 0.05
SWEEP = 2.0


class Watch:
    """Polls a running client: keeps its processes on their cores (a sweep
    now and then) and holds the last record of where they ran. The client
    is proc and what it starts; or, with client_test, the processes whose
    command line passes it (a browser's renderers, proc being the
    browser)."""

    def __init__(self, proc, cores, client_test=None):
        self.proc, self.cores, self.client_test = proc, cores, client_test
        self.started = time.monotonic()
        self.next_sweep, self.interval = self.started + 0.1, 0.1
        self.cores_seen = []

    def tick(self):
        now = time.monotonic()
        if now >= self.next_sweep:
            self.snapshot()
            # Soon after the start, while a short run is still on, then
            # seldom: the sweep itself costs the server core a little.
            self.interval = min(2 * self.interval, SWEEP)
            self.next_sweep = now + self.interval

    def snapshot(self):
        """The last sweep that found the client still running is kept."""
        if running(self.proc):
            if self.client_test:
                placed = pin_tree(self.cores, client_test=self.client_test)
                client_seen = any(p["role"] == "client" for p in placed)
            else:
                placed = pin_tree(self.cores, self.proc.pid)
                client_seen = any(p["pid"] == self.proc.pid for p in placed)
            if client_seen:
                self.cores_seen = placed
        return self.cores_seen


def run_record(verdict, texts, switches, watch, began):
    """verdict: (rate, complete, failure), from rates.judge or judge_record."""
    rate, complete, failure = verdict
    # What a failed run said, for the reader who wants to know more.
    said = "" if complete else "\n".join(t for t in texts if t)[-600:]
    return {"rate": rate, "complete": complete, "failure": failure, "said": said,
            "voluntary_switches": switches[0], "involuntary_switches": switches[1],
            "seconds": round(time.monotonic() - began, 2), "cores": watch.cores_seen}


def run_printed(argv, env, cores, seconds, record=None, during=None):
    """A program that prints its rate and exits: a floor, the rate alone on
    standard output, or boxbench with --print and --json `record`, whose
    rate and completeness come from the record it writes. during(proc), if
    given, is called at every poll while the program runs."""
    began = time.monotonic()
    if record and os.path.exists(record):
        os.remove(record)
    out = tempfile.TemporaryFile(mode="w+")
    err = tempfile.TemporaryFile(mode="w+")
    proc = start(argv, env, cores.client, stdout=out, stderr=err)
    watch = Watch(proc, cores)
    deadline = began + seconds
    while running(proc) and time.monotonic() < deadline:
        watch.tick()
        if during:
            during(proc)
        time.sleep(POLL)
    exit_code, *switches = reap(proc, 0)
    out.seek(0)
    err.seek(0)
    text, errors = out.read(), err.read()
    if record:
        verdict = rates.judge_record(record, exit_code)
    else:
        verdict = rates.judge(rates.floor_rate(text), [text, errors], exit_code)
    return run_record(verdict, [text, errors], switches, watch, began)


# --- X11: the box ----------------------------------------------------------------

def watch_clients(env):
    """Starts watching the window manager's list of client windows."""
    proc = start(["xprop", "-spy", "-root", "_NET_CLIENT_LIST"], env, stdout=subprocess.PIPE)
    os.set_blocking(proc.stdout.fileno(), False)
    return proc


class ClientList:
    """Whether the list of client windows has shrunk since it was first
    heard of: the program's window has gone, with its frames."""

    def __init__(self, spy):
        self.spy, self.pending, self.previous, self.shrunk = spy, "", None, False

    def read(self):
        fd = self.spy.stdout.fileno()
        while select.select([fd], [], [], 0)[0]:
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            self.pending += chunk.decode(errors="replace")
        *lines, self.pending = self.pending.split("\n")
        for line in lines:
            count = line.count("0x")
            self.shrunk = self.shrunk or (self.previous is not None and count < self.previous)
            self.previous = count
        return self.shrunk


def copy_and_dismiss(box, env, proc):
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
        if rates.RESULT_LINE.search(text):
            break
    for target in ([], ["--window", box]):
        output(["xdotool", "key"] + target + ["Return"], env)
        deadline = time.monotonic() + 5
        while running(proc) and time.monotonic() < deadline:
            time.sleep(0.1)
        if not running(proc):
            break
    return text


def run_x11_box(argv, env, cores, seconds, servers):
    """A program that shows its result in a box on X11 (under Wine too:
    where the copy does not arrive, Wine's log of the box's text, on the
    program's standard error, has it)."""
    began = time.monotonic()
    spy = watch_clients(env)
    time.sleep(0.3)
    out = tempfile.TemporaryFile(mode="w+")
    proc = start(argv, env, cores.client, stdout=out, stderr=out)
    watch = Watch(proc, cores)
    clients = ClientList(spy)
    box, seen, deadline = None, "", began + seconds
    try:
        while running(proc) and time.monotonic() < deadline:
            watch.tick()
            if clients.read():
                found = output(["xdotool", "search", "--name", BOX_TITLE], env).split()
                if found:
                    box = found[0]
                    break
            time.sleep(POLL)
        watch.snapshot()
        if not servers.alive():
            seen = "the server ended before the run did"
        elif not box and running(proc):
            seen = f"its result box was not seen within {seconds} s"
        text = copy_and_dismiss(box, env, proc) if box else ""
        exit_code, *switches = reap(proc, 30)
    finally:
        stop(spy)
    out.seek(0)
    said = out.read()
    rate = rates.result_rate(text)
    if rate is None:
        rate = rates.result_rate(said)
    return run_record(rates.judge(rate, [text, said], exit_code, seen), [text, said], switches, watch, began)


def wait_for_no_clients(env, seconds=10):
    """Until the window manager lists no client window: a window that has
    just closed can keep the manager busy (mutter under load took over 3 s
    to show the next one), and every run should start on a quiet server."""
    deadline = time.monotonic() + seconds
    while output(["xprop", "-root", "_NET_CLIENT_LIST"], env).count("0x"):
        if time.monotonic() > deadline:
            print(f"  the window manager still listed a client window after {seconds} s; starting anyway",
                  file=sys.stderr, flush=True)
            return
        time.sleep(POLL)


def run_x11_printed(argv, env, cores, seconds, servers, record_path=None):
    """An X11 floor, or boxbench with --print, started alike. Neither shows
    a box, so nothing watches the list of windows: both end by themselves.
    Each starts once the window manager has let go of the window before."""
    wait_for_no_clients(env)
    record = run_printed(argv, env, cores, seconds, record_path)
    if not servers.alive() and record["complete"]:
        record.update(complete=False, failure="the server ended before the run did")
    return record


# --- Wayland: the window's buffer ----------------------------------------------------

def window_buffer_mapped(pid):
    """Whether pid holds a mapping of shared memory the size of its window."""
    try:
        with open(f"/proc/{pid}/maps") as maps:
            for line in maps:
                if "/memfd:" not in line:
                    continue
                start_, end = line.split(None, 1)[0].split("-")
                if int(end, 16) - int(start_, 16) == WINDOW_BUFFER:
                    return True
    except OSError:
        pass
    return False


def stop_server_during_frames(server, proc, seconds):
    """For checking the bench: the compositor stopped (SIGSTOP) once the
    program has drawn for a while, for `seconds`, then killed. A check
    that came too late to stop it during the frames says so."""
    used = cpu_seconds(proc.pid) or 0
    deadline = time.monotonic() + 30
    while running(proc) and (cpu_seconds(proc.pid) or 0) < used + 0.05 and time.monotonic() < deadline:
        time.sleep(0.01)
    os.kill(server.pid, signal.SIGSTOP)
    if not window_buffer_mapped(proc.pid):
        os.kill(server.pid, signal.SIGKILL)
        raise RuntimeError("the frames were over before the compositor could be stopped")
    time.sleep(seconds)
    os.kill(server.pid, signal.SIGKILL)


def run_wayland_printed(argv, cores, seconds, fresh_server, record_path=None, stop_server=0):
    """A Wayland floor, or boxbench with --print, on a compositor of its own
    started the same way; with stop_server, the compositor is stopped once
    the window is up (stop_server_during_frames)."""
    servers, env = fresh_server()
    stopped = []

    def during(proc):
        if stop_server and not stopped and window_buffer_mapped(proc.pid):
            stopped.append(True)
            stop_server_during_frames(servers.main, proc, stop_server)
    try:
        record = run_printed(argv, env, cores, seconds, record_path, during)
        if not servers.alive() and record["complete"]:
            record.update(complete=False, failure="the compositor ended before the run did")
        return record
    finally:
        servers.stop_all()
