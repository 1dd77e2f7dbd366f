#!/usr/bin/env python3
"""boxbench on headless sway against the bare Wayland client bench/wayland_floor.

Starts its own headless sway (as an unprivileged user when run as root, as
the tests do), runs the two in turns (A B, B A, ...), and prints medians,
the lowest and highest run, and boxbench's ratio to the floor, paired round
by round; with --callgrind also the instructions per frame of each frame
loop. boxbench's rate is read from its result box the way a user would copy
it (Ctrl+C, then wl-paste) once sway announces the box; nothing talks to
sway while a run is being timed.

usage: bench/wayland_pair.py [BUILD_DIR] [--rounds N] [--callgrind]
"""
import argparse
import os
import pwd
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

USER = "boxbench-compositor"
FRAMES = 50001
RATE = re.compile(r"avg-FPS =  ([0-9]+\.[0-9]|inf) FPS")


def compositor_user():
    """The uid and gid sway runs as: ourselves, or as root a system user."""
    if os.geteuid() != 0:
        return os.geteuid(), os.getegid()
    try:
        entry = pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                        "/nonexistent", "--shell", "/usr/sbin/nologin", USER], timeout=30, check=False)
        entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


def start_sway(runtime):
    """Headless sway on its own runtime directory; the clients' environment."""
    uid, gid = compositor_user()
    os.chown(runtime, uid, gid)
    os.chmod(runtime, 0o700)
    config = os.path.join(runtime, "config")
    with open(config, "w") as f:
        f.write("output HEADLESS-1 resolution 1280x1024\nxwayland disable\n")
    env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": runtime, "HOME": runtime, "WLR_BACKENDS": "headless",
           "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1", "SWAYSOCK": os.path.join(runtime, "sway.sock")}
    demote = (lambda: (os.setgroups([]), os.setgid(gid), os.setuid(uid))) if os.geteuid() == 0 else None
    sway = subprocess.Popen(["sway", "--config", config], env=env, preexec_fn=demote,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    client = dict(os.environ, XDG_RUNTIME_DIR=runtime, SWAYSOCK=env["SWAYSOCK"])
    client.pop("DISPLAY", None)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        sockets = [n for n in os.listdir(runtime) if n.startswith("wayland-") and "." not in n]
        if sockets and subprocess.run(["swaymsg", "-t", "get_version"], env=client, capture_output=True,
                                      timeout=10).returncode == 0:
            client["WAYLAND_DISPLAY"] = os.path.join(runtime, sockets[0])
            return sway, client
        time.sleep(0.1)
    sway.kill()
    sys.exit("wayland_pair: sway did not start in 20 s")


def floor_rate(build, env):
    out = subprocess.run([os.path.join(build, "bench", "wayland_floor")], env=env, capture_output=True,
                         text=True, timeout=300)
    return float(out.stdout.strip())


def wait_for_box(events, deadline):
    """Reads sway's window events until the result box is announced."""
    received = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([events.stdout], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(events.stdout.fileno(), 65536) if ready else b""
        if not chunk:
            break
        received += chunk
        # Each event names the window's container; the box's title shows up
        # when it is mapped ("new") or titled ("title").
        if re.search(rb'"change": *"(new|title)".*"name": *"Benchgmark-Ergebnis"', received, re.S):
            return True
    return False


def boxbench_rate(build, env, command_prefix=()):
    """Runs boxbench, copies its result box once sway announces it, closes it."""
    events = subprocess.Popen(["swaymsg", "-r", "-m", "-t", "subscribe", '["window"]'], env=env,
                              stdout=subprocess.PIPE)
    try:
        time.sleep(0.2)  # the subscription is in place before the window comes
        run = subprocess.Popen([*command_prefix, os.path.join(build, "boxbench")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if not wait_for_box(events, time.monotonic() + 600):
            run.kill()
            raise RuntimeError("the result box did not come: " + run.communicate(timeout=30)[1])
        # A slow client (under valgrind) may not have its keyboard yet:
        # copy again until the clipboard holds the box.
        copied = ""
        for _ in range(20):
            subprocess.run(["wtype", "-s", "300", "-M", "ctrl", "c", "-m", "ctrl"], env=env, timeout=30)
            copied = subprocess.run(["wl-paste", "-n"], env=env, capture_output=True, text=True, timeout=30).stdout
            if RATE.search(copied):
                break
            time.sleep(1)
        subprocess.run(["wtype", "-s", "300", "-k", "Return"], env=env, timeout=30)
        run.wait(timeout=60)
    finally:
        events.kill()
        events.wait(timeout=30)
    match = RATE.search(copied)
    if not match:
        raise RuntimeError("no rate in the copied box: " + copied)
    return float(match.group(1))


def instructions_per_frame(command, pattern, env, rate_of):
    """callgrind's count of the frame loop, divided by the frames."""
    with tempfile.NamedTemporaryFile(suffix=".callgrind") as out:
        prefix = ["valgrind", "--tool=callgrind", "--toggle-collect=" + pattern, "--callgrind-out-file=" + out.name]
        rate_of(prefix)
        with open(out.name) as f:
            totals = [line.split()[1] for line in f if line.startswith(("summary:", "totals:"))]
    return int(totals[-1]) / FRAMES if totals else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--callgrind", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    runtime = tempfile.mkdtemp(prefix="boxbench-bench-wayland-")
    sway, env = start_sway(runtime)
    try:
        rates = {"boxbench": [], "floor": []}
        for round_index in range(args.rounds):
            order = ["boxbench", "floor"] if round_index % 2 == 0 else ["floor", "boxbench"]
            for case in order:
                rates[case].append(boxbench_rate(build, env) if case == "boxbench" else floor_rate(build, env))
            print(f"round {round_index + 1}: boxbench {rates['boxbench'][-1]:.1f}, floor {rates['floor'][-1]:.1f}",
                  file=sys.stderr)
        ipf = {}
        if args.callgrind:
            ipf["boxbench"] = instructions_per_frame(None, "run_frames*", env,
                                                     lambda prefix: boxbench_rate(build, env, prefix))
            floor = os.path.join(build, "bench", "wayland_floor")
            ipf["floor"] = instructions_per_frame(None, "draw_frames*", env, lambda prefix: subprocess.run(
                [*prefix, floor], env=env, capture_output=True, timeout=1200))
    finally:
        sway.terminate()
        sway.wait(timeout=30)
        shutil.rmtree(runtime, ignore_errors=True)

    floor_median = statistics.median(rates["floor"])
    print("| case | rate, median (FPS) | min – max (FPS) | ratio to floor | instructions per frame |")
    print("|---|---:|---:|---:|---:|")
    for case in ("boxbench", "floor"):
        r = rates[case]
        per_frame = f"{ipf[case]:.0f}" if case in ipf else "–"
        print(f"| {case} (Wayland, headless sway) | {statistics.median(r):.1f} | {min(r):.1f} – {max(r):.1f} | "
              f"{statistics.median(r) / floor_median:.3f} | {per_frame} |")
    paired = [b / f for b, f in zip(rates["boxbench"], rates["floor"])]
    print(f"\nboxbench / floor, paired round by round: median {statistics.median(paired):.3f}, "
          f"min {min(paired):.3f}, max {max(paired):.3f}.")


if __name__ == "__main__":
    main()
