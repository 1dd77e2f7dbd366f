"""The servers and compositors of the rows, each the bench's own.

Each is started on a private display or socket, on the server core, and
ended by its process id; every wait for one is bounded.
"""
import os
import select
import shutil
import socket
import subprocess
import time

from bench.processes import command_line, command_line_argv, descendants, output, process_table, start, stop, wait_for

UNPRIVILEGED = 65534  # nobody: sway will not run as root


class Servers:
    """Everything a row (or a run) started, ended in reverse by process id.
    `main` is the server or compositor itself, beside what serves it (a
    session bus)."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.procs = []
        self.main = None

    def add(self, proc, main=False):
        self.procs.append(proc)
        if main or self.main is None:
            self.main = proc
        return proc

    def alive(self):
        return all(p.poll() is None for p in self.procs)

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
        if select.select([read_end], [], [], 1)[0]:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        raise RuntimeError(f"{os.path.basename(argv[0])} did not report a display within 30 s")
    return ":" + number.decode().strip()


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


def start_xvfb(servers, cpus):
    display = start_x_server(servers, ["Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"], cpus)
    env = x_env(display)
    start_openbox(servers, env, cpus)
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


def start_xorg_dummy(servers, cpus):
    config = os.path.join(servers.workdir, "xorg-dummy.conf")
    with open(config, "w") as f:
        f.write(XORG_DUMMY_CONFIG)
    os.makedirs(os.path.join(servers.workdir, "xorg.conf.d"), exist_ok=True)
    display = start_x_server(servers, [
        "Xorg", "-config", config, "-configdir", os.path.join(servers.workdir, "xorg.conf.d"),
        "-logfile", os.path.join(servers.workdir, "xorg.log"), "-nolisten", "tcp", "-noreset",
        "-keeptty", "-novtswitch", "-sharevts"], cpus)
    env = x_env(display)
    start_openbox(servers, env, cpus)
    return env


def xorg_failure(workdir):
    """The last error line of Xorg's log, for a row that could not start."""
    log = os.path.join(workdir, "xorg.log")
    lines = [l.strip() for l in open(log)] if os.path.exists(log) else []
    fatal = [l for l in lines if "(EE)" in l and "Failed to load module" not in l]
    return fatal[-1] if fatal else ""


def compositor_user():
    """sway refuses root: as root the bench hands it to an unprivileged user."""
    return UNPRIVILEGED if os.geteuid() == 0 else None


def private_runtime_dir(workdir, name, owner):
    path = os.path.join(workdir, name)
    os.mkdir(path, 0o700)
    if owner is not None:
        os.chown(path, owner, owner)
    return path


def start_sway(servers, cpus, xwayland=False):
    """Headless sway as an unprivileged user; returns the environment of a
    Wayland client and, with Xwayland, that of an X11 client. Xwayland is
    sway's child, so it runs on sway's core."""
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
    with open(os.path.join(servers.workdir, "sway.log"), "a") as log:
        servers.add(start(["sway", "-c", config], env, cpus, user=compositor_user(), stdout=log, stderr=log))
    wait_for(lambda: os.path.exists(ready) and len(open(ready).read().split()) == 1 + xwayland, 30,
             "sway did not start")
    socket, *display = open(ready).read().split()
    wayland = os.environ.copy()
    wayland.update(WAYLAND_DISPLAY=os.path.join(runtime, socket))
    wayland.pop("DISPLAY", None)
    return wayland, x_env(display[0]) if display else None


def start_weston(servers, cpus):
    runtime = private_runtime_dir(servers.workdir, f"weston-{time.monotonic_ns()}", None)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": runtime, "XDG_RUNTIME_DIR": runtime}
    with open(os.path.join(servers.workdir, "weston.log"), "a") as log:
        servers.add(start(["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1280",
                           "--height=1024", "--socket=bench", "--idle-time=0", "--no-config"], env, cpus,
                          stdout=log, stderr=log))
    socket = os.path.join(runtime, "bench")
    wait_for(lambda: os.path.exists(socket), 30, "weston did not open its socket")
    time.sleep(1)  # its shell client starts beside it
    wayland = os.environ.copy()
    wayland.update(WAYLAND_DISPLAY=socket)
    wayland.pop("DISPLAY", None)
    return wayland


def socket_answers(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        try:
            s.connect(path)
            return True
        except OSError:
            return False


def bus_has(address, name):
    """Whether the session bus at address has given name an owner."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DBUS_SESSION_BUS_ADDRESS": address}
    return "boolean true" in output(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                     f"string:{name}"], env, 5)


def start_session_bus(servers, env, cpus):
    """A session bus of the compositor's own: GNOME's and KDE's publish
    their services there, and wait for none of a desktop's."""
    path = os.path.join(env["XDG_RUNTIME_DIR"], "bus")
    servers.add(start(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={path}"], env,
                      cpus))
    wait_for(lambda: socket_answers(path), 20, "the session bus did not start")
    return f"unix:path={path}"


def xwayland_display_of(argv):
    """(display, authority file or None) from an Xwayland command line, or
    None. mutter and kwin choose the display number themselves and pass it
    to the Xwayland they start as its first argument, ":N"; mutter also
    makes an authority file (-auth), kwin none."""
    if not argv or os.path.basename(argv[0]) != "Xwayland":
        return None
    display = next((a for a in argv[1:] if a.startswith(":") and a[1:].isdigit()), None)
    if not display:
        return None
    auth = argv[argv.index("-auth") + 1] if "-auth" in argv[:-1] else None
    return display, auth


def xwayland_of(compositor, seconds=30):
    """The X11 client environment of the Xwayland a compositor started,
    read from that Xwayland's command line, once its window manager (the
    compositor) manages the screen."""
    found = []

    def started():
        table = process_table()
        for pid in descendants(table, compositor.pid):
            argv = command_line_argv(pid)
            if table[pid][3] != "Z" and xwayland_display_of(argv):
                found[:] = [xwayland_display_of(argv)]
                return True
        return False

    wait_for(started, seconds, "the compositor started no Xwayland")
    display, auth = found[0]
    env = x_env(display)
    if auth:
        env["XAUTHORITY"] = auth
    wait_for(lambda: "window id" in output(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env), seconds,
             f"the compositor did not manage Xwayland's screen ({display})")
    return env


def desktop_env(runtime):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": runtime, "XDG_RUNTIME_DIR": runtime}


def start_desktop_compositor(servers, argv, env, cpus, service, name):
    """mutter or kwin_wayland on a bus of its own, ready once its socket
    answers and it has published `service` on the bus (late in its start:
    its output is up by then)."""
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(servers, env, cpus)
    log_path = os.path.join(env["XDG_RUNTIME_DIR"], f"{name}.log")
    servers.bus, servers.log = env["DBUS_SESSION_BUS_ADDRESS"], log_path
    with open(log_path, "w") as log:
        compositor = servers.add(start(argv, env, cpus, stdout=log, stderr=log), main=True)
    socket_path = os.path.join(env["XDG_RUNTIME_DIR"], "bench")
    try:
        # mutter takes some 10 s to start on a busy machine.
        wait_for(lambda: compositor.poll() is not None or socket_answers(socket_path), 60,
                 f"{name} did not open its socket")
        if compositor.poll() is not None:
            raise RuntimeError(f"{name} ended as it started (status {compositor.returncode})")
        wait_for(lambda: bus_has(env["DBUS_SESSION_BUS_ADDRESS"], service), 30, f"{name} did not publish {service}")
    except RuntimeError as error:
        with open(log_path, errors="replace") as log:
            said = [line.strip() for line in log if line.strip()]
        raise RuntimeError(f"{error}; its log ends: {said[-1]}" if said else str(error))
    wayland = os.environ.copy()
    wayland.update(WAYLAND_DISPLAY=socket_path)
    wayland.pop("DISPLAY", None)
    return wayland


def start_mutter(servers, cpus, xwayland=False):
    """GNOME's compositor, headless with a virtual monitor, as the tests
    start it: with Xwayland, or without X11 at all (--no-x11). Returns the
    Wayland client environment, or with Xwayland the X11 one."""
    runtime = private_runtime_dir(servers.workdir, f"mutter-{time.monotonic_ns()}", None)
    argv = ["mutter", "--wayland", "--headless", "--virtual-monitor", "1280x1024", "--wayland-display=bench"]
    wayland = start_desktop_compositor(servers, argv + ([] if xwayland else ["--no-x11"]), desktop_env(runtime), cpus,
                                       "org.gnome.Mutter.RemoteDesktop", "mutter")
    return xwayland_of(servers.main) if xwayland else wayland


def kwin_copy(workdir):
    """A copy of kwin_wayland without the file capability the packaged one
    carries, which a machine without it cannot grant ("Operation not
    permitted"). Its Qt platform plugin looks at the program's name, so the
    copy keeps it; copyfile copies no extended attributes, the capability
    among them."""
    copy = os.path.join(workdir, "kwin-bin", "kwin_wayland")
    if not os.path.exists(copy):
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copyfile(shutil.which("kwin_wayland"), copy)
        os.chmod(copy, 0o755)
    return copy


def start_kwin(servers, cpus, xwayland=False):
    """KDE Plasma's compositor, --virtual, as the tests start it; with
    Xwayland (--xwayland) the X11 client environment is returned."""
    runtime = private_runtime_dir(servers.workdir, f"kwin-{time.monotonic_ns()}", None)
    env = desktop_env(runtime)
    env["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1"
    argv = [kwin_copy(servers.workdir), "--virtual", "--width", "1280", "--height", "1024", "--socket", "bench"]
    wayland = start_desktop_compositor(servers, argv + (["--xwayland"] if xwayland else []), env, cpus,
                                       "org.kde.KWin.ScreenShot2", "kwin_wayland")
    return xwayland_of(servers.main) if xwayland else wayland


def cover_on_kwin(servers, env, cpus, frame_probe, seconds=120):
    """A window of the run's size and place over it: frame_probe's, which
    draws the same boxes and stays until it is ended, kept above by a kwin
    script, as the tests cover a window."""
    cover = servers.add(start([frame_probe], env, cpus, stdout=subprocess.PIPE))
    ready, _, _ = select.select([cover.stdout], [], [], seconds)
    if not ready or cover.stdout.readline() != b"drawn\n":
        raise RuntimeError(f"the cover's frames did not end within {seconds} s")
    script = os.path.join(servers.workdir, f"above-{cover.pid}.js")
    with open(script, "w") as f:
        f.write("workspace.clientList().forEach(function (w) {\n"
                f"    if (w.pid == {cover.pid}) {{ w.keepAbove = true; print('boxbench above ' + w.keepAbove); }}\n"
                "});\n")
    bus = dict(env, DBUS_SESSION_BUS_ADDRESS=servers.bus)
    for call in ([f"org.kde.kwin.Scripting.loadScript", f"string:{script}", f"string:above-{cover.pid}"],
                 ["org.kde.kwin.Scripting.start"]):
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting"] + call,
                       env=bus, capture_output=True, timeout=10, check=True)

    def above():
        with open(servers.log, errors="replace") as log:
            return "boxbench above true" in log.read()
    wait_for(above, 10, "kwin did not keep the cover above")


WINE64 = "/usr/lib/wine/wine64"  # Debian's 64-bit loader; `wine` is the 32-bit one where both are there


def wine64():
    return WINE64 if os.access(WINE64, os.X_OK) else None


def wine_services_up(table, me):
    """Wine's services and desktop are up, and its start-up (wineboot,
    which may update the prefix) is over."""
    names = [command_line(pid).lower() for pid in descendants(table, me) if table[pid][3] != "Z"]
    return (any("services.exe" in n for n in names) and any("explorer.exe /desktop" in n for n in names) and
            not any("wineboot" in n for n in names))


def start_wine(servers, env, cpus, seconds=120):
    """Wine's server and services for a row, started from the server core
    before any measured run: left to the first program, they would start
    on its core. A console program that waits on a pipe keeps them up
    until the row ends (Wine ends its services with its last program); its
    start brings up the services and the desktop (explorer.exe), which
    serves every later window."""
    servers.add(start(["wineserver", "--foreground", "--persistent"], env, cpus))
    servers.add(start([wine64() or "wine", "cmd", "/k"], env, cpus, stdin=subprocess.PIPE))
    wait_for(lambda: wine_services_up(process_table(), os.getpid()), seconds, "Wine's services did not start")
