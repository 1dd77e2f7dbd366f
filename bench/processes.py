"""Processes and the cores they run on.

Every server runs on one core, every client on the other. Left to itself
the kernel sometimes puts a client and its server on one core, where they
preempt each other on every request, and that choice, not the client, then
decides the rate. So:

- the driver pins itself to the server core at start: everything it starts
  (servers, window managers, xprop, xdotool, xclip) inherits that core, and
  nothing of the driver runs on the client core while a run is timed;
- a client is started on the client core, and what it starts inherits it;
- the driver is the subreaper of everything it starts, so a process that
  detaches itself (wineserver, Wine's services) stays in its tree, and
  `pin_tree` moves each process of the tree to the core of its role:
  the client and what it starts on the client core, except Wine's own
  services, which serve every client and belong with the servers;
- in a browser the client is the page's renderer process, which the
  browser starts (`renderer`): the browser and its GPU process, which
  composites the page as a display server would, stay with the servers.
"""
import ctypes
import os
import re
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


class Cores:
    """The server's and the client's core, or none for no pinning."""

    def __init__(self, pin=True):
        available = sorted(os.sched_getaffinity(0))
        self.pinned = pin and len(available) >= 2
        self.server = {available[0]} if self.pinned else set(available)
        self.client = {available[1]} if self.pinned else set(available)

    def describe(self):
        if not self.pinned:
            return "placement on cores left to the kernel"
        return (f"servers, what they start, the driver and its helpers on core {min(self.server)}; "
                f"each client and what it starts on core {min(self.client)}")


def become_subreaper():
    """Processes started by the bench that detach from their parent are
    handed to the driver, not to init, so the driver still sees them."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


# The processes the driver started itself, by id: their owners reap them.
STARTED = {}


def start(argv, env, cpus=None, user=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, then=None, **kw):
    """Starts argv on cpus; then, if given, runs in the child before argv."""
    def place():
        if cpus:
            os.sched_setaffinity(0, cpus)
        if then:
            then()
    extra = {"user": user, "group": user, "extra_groups": []} if user is not None else {}
    proc = subprocess.Popen(argv, env=env, stdin=kw.pop("stdin", subprocess.DEVNULL), stdout=stdout,
                            stderr=stderr, preexec_fn=place, **extra, **kw)
    STARTED[proc.pid] = proc
    return proc


def reap_orphans(table=None):
    """Reaps the processes handed to the driver as subreaper once they end
    (a compositor's helper clients, Wine's services), which no Popen owns."""
    table = table or process_table()
    me = os.getpid()
    for pid, (parent, _name, _last, state) in table.items():
        if parent == me and state == "Z" and pid not in STARTED:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass
    for pid in [pid for pid, proc in STARTED.items() if proc.returncode is not None]:
        del STARTED[pid]


def end_strays(seconds=10):
    """Kills whatever the driver's tree still holds once a row has ended
    everything it started by name (helpers that outlived their server)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        table = process_table()
        live = [pid for pid in descendants(table, os.getpid()) if table[pid][3] != "Z"]
        if not live:
            break
        for pid in live:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        time.sleep(0.1)
        reap_orphans()
    for proc in list(STARTED.values()):
        if proc.returncode is None:
            proc.poll()
    reap_orphans()


def running(proc):
    """Whether proc is still running, without reaping it (reap() wants its
    resource usage)."""
    try:
        return os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None
    except ChildProcessError:
        return False


def reap(proc, seconds):
    """Waits at most `seconds` for proc to end, then kills it. Returns
    (exit code or None when it had to be killed, voluntary and involuntary
    context switches)."""
    deadline = time.monotonic() + seconds
    killed = False
    while True:
        try:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        except ChildProcessError:
            return None, None, None
        if pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return (None if killed else proc.returncode), usage.ru_nvcsw, usage.ru_nivcsw
        if time.monotonic() > deadline:
            if killed:
                print(f"  {proc.args[0]} ({proc.pid}) outlived SIGKILL by 10 s; left behind", file=sys.stderr)
                return None, None, None
            proc.kill()
            killed, deadline = True, time.monotonic() + 10
        time.sleep(0.05)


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


def cpu_seconds(pid):
    """Processor time pid has used (user and system), from /proc."""
    try:
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_table():
    """{pid: (parent, name, last core, state)} of every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open(f"/proc/{entry}/stat").read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat.rsplit(")", 1)[1].split()
        table[int(entry)] = (int(fields[1]), name, int(fields[36]), fields[0])
    return table


def command_line(pid):
    try:
        return open(f"/proc/{pid}/cmdline", "rb").read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return ""


def command_line_argv(pid):
    try:
        return open(f"/proc/{pid}/cmdline", "rb").read().decode(errors="replace").split("\0")[:-1]
    except OSError:
        return []


def descendants(table, root):
    children = {}
    for pid, (parent, *_rest) in table.items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            found.append(child)
            todo.append(child)
    return found


def wine_service(cmdline):
    """Wine's own processes: the server and the programs of its system
    folder (services, plugplay, winedevice, explorer, rpcss, ...)."""
    lowered = cmdline.lower().replace("/", "\\")
    return lowered.startswith("wineserver") or "/wineserver" in cmdline or "\\windows\\system32\\" in lowered


def process_type(cmdline):
    """A browser's kind of process (" renderer", " gpu-process", ...), as
    its command line says, or ""."""
    found = re.search(r" --type=(\S+)", cmdline)
    return f" {found.group(1)}" if found else ""


def renderer(cmdline):
    """A browser's renderer process: the page's scripts and its canvas."""
    return " --type=renderer" in cmdline


def pin_tree(cores, client_pid=None, client_test=None):
    """Puts every process the driver started on the core of its role: the
    client is client_pid and what it starts, or every process whose command
    line passes client_test; returns [(pid, name, role, allowed cores,
    last core)]."""
    table = process_table()
    reap_orphans(table)
    me = os.getpid()
    client_side = set(descendants(table, client_pid)) | {client_pid} if client_pid else set()
    placed = [(me, table[me][1], "driver")]
    for pid in descendants(table, me):
        if table[pid][3] == "Z":
            continue
        cmdline = command_line(pid)
        if client_test and client_test(cmdline) or pid in client_side and not wine_service(cmdline):
            role = "client"
        else:
            role = "server side"
        placed.append((pid, table[pid][1] + process_type(cmdline), role))
    result = []
    for pid, name, role in placed:
        want = cores.client if role == "client" else cores.server
        try:
            if cores.pinned:
                # Each thread has a placement of its own.
                for task in os.listdir(f"/proc/{pid}/task"):
                    if os.sched_getaffinity(int(task)) != want:
                        os.sched_setaffinity(int(task), want)
            allowed = sorted(os.sched_getaffinity(pid))
        except OSError:
            continue  # ended meanwhile
        last = table[pid][2]
        result.append({"pid": pid, "name": name, "role": role, "allowed": allowed, "last": last})
    return result
