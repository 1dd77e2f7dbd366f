#!/usr/bin/python3
"""The Debian package as a user meets it, one step a function.

Builds it with `make deb` in a fresh folder; lintian and appstreamcli judge
it; apt-get installs it (as root: CI is root, elsewhere through sudo); the
installed /usr/bin/boxbench runs to its result on a private Xvfb
(scripts/run-headless.sh reads the result box the way a user would); the
manual page, the desktop entry and the metadata are looked for where man, a
menu and a software centre look; apt-get purge must leave nothing of what
the package put there; a second `make deb` in another folder, which runs
beside the first and the steps between, must give the same bytes. A package that is
installed already, or a file of it that is there without it, stops the
test before anything is changed.

usage: tests/packaging/deb.py        (run by `make test-deb` and `make test`)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path
from types import SimpleNamespace

SOURCE = Path(__file__).resolve().parents[2]
WITHIN = str(SOURCE / "scripts" / "within")
APP_ID = "io.github.boxbench.boxbench"
# What the box shows, in the clipboard once copied: one decimal, as printf's %.1f.
RESULT_LINE = re.compile(r"^avg-FPS = +([0-9]+\.[0-9]|inf) FPS$")


class Failed(Exception):
    pass


def run(seconds, step, *command, env=None, check=True):
    """One outside process, bounded by scripts/within, which names the step
    and its limit when it runs out."""
    done = subprocess.run([WITHIN, str(seconds), step, *command], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and done.returncode != 0:
        said = (done.stdout + done.stderr).splitlines()
        raise Failed(f"{step}: exit {done.returncode}, the last lines:\n" + "\n".join(said[-60:]))
    return done


def as_root(*command):
    return list(command) if os.geteuid() == 0 else ["sudo", *command]


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"^project\(boxbench VERSION ([0-9.]+)", text, re.M).group(1)


def package_files(deb):
    """The paths the package puts on the system, as its data archive names them."""
    tar = run(60, "listing the package", "sh", "-c", 'dpkg-deb --fsys-tarfile "$1" | tar -t', "-", str(deb))
    paths = ["/" + name.removeprefix("./").rstrip("/") for name in tar.stdout.splitlines()]
    return [path for path in paths if path != "/"]


def dpkg_state():
    """dpkg's state of boxbench: n when not installed (or never known),
    i installed, c its configuration files left, anything else half-done."""
    status = run(30, "dpkg-query", "dpkg-query", "-W", "-f=${db:Status-Abbrev}", "boxbench", check=False)
    return status.stdout[1:2] if status.returncode == 0 and len(status.stdout) >= 2 else "n"


def make_deb(folder):
    """`make deb` into a folder of its own, started; it writes FOLDER.log.
    `make test` runs the other groups' tests beside it: the build takes the
    processor only where they leave it idle (nice 19), so its time depends
    on theirs, some 100 s of processor time whatever they do. Where other
    processes keep both cores busy it gets a small share of them: on two
    cores beside `stress-ng --cpu 2` the first build ran past 1,200 s, so
    its limit is 3,000 s, within the packaging tests' 3,300 s and a phase's
    3,600 s."""
    with open(folder.with_suffix(".log"), "w") as log:
        return subprocess.Popen([WITHIN, "3000", f"make deb into {folder}", "nice", "-n", "19", "make",
                                 "--no-print-directory", "-C", str(SOURCE), "deb", f"DEB_BUILD={folder}"],
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)


def built(folder, making):
    """What a `make deb` made, once it has ended (scripts/within bounds it)."""
    if making.wait() != 0:
        said = folder.with_suffix(".log").read_text(errors="replace").splitlines()
        raise Failed(f"make deb into {folder}: exit {making.returncode}, the last lines:\n"
                     + "\n".join(said[-60:]))
    arch = run(30, "dpkg --print-architecture", "dpkg", "--print-architecture").stdout.strip()
    name = f"boxbench_{project_version()}-1_{arch}"
    deb = folder / f"{name}.deb"
    if not deb.is_file():
        raise Failed(f"make deb made no {deb.name}: {sorted(p.name for p in folder.iterdir())}")
    return SimpleNamespace(deb=deb, changes=folder / f"{name}.changes", all=sorted(folder.glob("*.deb")))


def build_first(state):
    # The second build, for check_reproducible, goes on beside the first
    # and the steps that check it, most of whose time is spent waiting on
    # dpkg.
    making = make_deb(state.work / "first")
    state.second = make_deb(state.work / "second")
    state.first = built(state.work / "first", making)
    print(f"ok: make deb built {state.first.deb.name} in a fresh folder")


def check_not_installed(state):
    if dpkg_state() != "n":
        raise Failed("boxbench is installed on this system already; the test installs and purges its own "
                     "package: `apt-get purge boxbench` first")
    state.files = package_files(state.first.deb)
    there = [path for path in state.files if os.path.lexists(path) and not os.path.isdir(path)]
    if there:
        raise Failed("files of the package are there without it (a `cmake --install` into /usr?), "
                     "which purging it would remove: " + ", ".join(there))
    # The folders it shares with others, which stay.
    state.existed = {path for path in state.files if os.path.lexists(path)}
    print("ok: boxbench is not installed, and none of its files is there")


def check_lintian(state):
    """No error and no warning on the packages of the build; overrides say why."""
    # (--show-overrides would count the overridden tags as failures too.)
    done = run(300, "lintian", "lintian", "--fail-on", "error,warning", str(state.first.changes), check=False)
    if done.returncode != 0:
        raise Failed("lintian:\n" + done.stdout + done.stderr)
    for overrides in sorted((SOURCE / "debian").glob("*lintian-overrides")):
        lines = overrides.read_text().splitlines()
        for number, line in enumerate(lines):
            if line.strip() and not line.startswith("#") and (number == 0 or not lines[number - 1].startswith("#")):
                raise Failed(f"{overrides.name}:{number + 1}: an override without a comment saying why: {line}")
    tags = [line for line in done.stdout.splitlines() if re.match(r"^[A-Z]: ", line)]
    print("ok: lintian: no errors or warnings" + "".join("\n    " + tag for tag in tags))


def check_metadata(state):
    """The AppStream metadata and the desktop entry as the package ships them."""
    tree = state.work / "tree"
    run(60, "unpacking the package", "dpkg-deb", "-x", str(state.first.deb), str(tree))
    metainfo = tree / f"usr/share/metainfo/{APP_ID}.metainfo.xml"
    entry = tree / f"usr/share/applications/{APP_ID}.desktop"
    for path in (metainfo, entry):
        if not path.is_file():
            raise Failed(f"the package has no /{path.relative_to(tree)}")
    # Passing is not enough: the validator passes with infos and pedantic
    # hints too, and prints each on a line of its own.
    for step, command in (("appstreamcli validate", ["validate", str(metainfo)]),
                          ("appstreamcli validate-tree", ["validate-tree", str(tree)])):
        done = run(120, step, "appstreamcli", *command, "--no-net", "--pedantic", "--no-color", check=False)
        if done.returncode != 0 or any(re.match(r"^[EWIP]: ", line) for line in done.stdout.splitlines()):
            raise Failed(f"{step}:\n{done.stdout}{done.stderr}")
    run(60, "desktop-file-validate", "desktop-file-validate", str(entry))
    component = ElementTree.parse(metainfo).getroot()
    if component.findtext("id") != APP_ID or component.findtext("launchable[@type='desktop-id']") != entry.name:
        raise Failed(f"the metadata's id and launchable are not {APP_ID} and {entry.name}")
    releases = [release.get("version") for release in component.iter("release")]
    if releases[:1] != [state.version]:
        raise Failed(f"the metadata's newest release is {releases[:1]}, project()'s version {state.version}: "
                     "add a <release> for it")
    pictures = {image.text.rsplit("/", 2)[-2] + "/" + image.text.rsplit("/", 1)[-1]
                for image in component.iter("image")}
    if pictures != {"docs/window.png", "docs/result-box.png"} or not all((SOURCE / p).is_file() for p in pictures):
        raise Failed(f"the screenshots are not docs/window.png and docs/result-box.png: {sorted(pictures)}")
    print(f"ok: {metainfo.name} and {entry.name} pass appstreamcli (pedantic, not one remark) "
          f"and desktop-file-validate; the newest release is {state.version}")


def install(state):
    # apt reads a local package as a user of its own: the folders let it.
    for folder in (state.work, state.first.deb.parent):
        os.chmod(folder, 0o755)
    state.installed = True
    run(700, "apt-get install", *as_root("env", "DEBIAN_FRONTEND=noninteractive", "apt-get",
                                          "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-q",
                                          "--no-install-recommends", str(state.first.deb)))
    owner = run(30, "dpkg -S", "dpkg", "-S", "/usr/bin/boxbench", check=False).stdout
    if not owner.startswith("boxbench:"):
        raise Failed(f"after apt-get install, /usr/bin/boxbench belongs to {owner!r}")
    print(f"ok: apt-get installed {state.first.deb.name}")


def check_places(state):
    """Where man, a desktop's menu and a software centre look."""
    page = run(30, "man -w", "man", "-w", "boxbench", check=False).stdout.strip()
    if page != "/usr/share/man/man1/boxbench.1.gz":
        raise Failed(f"man -w boxbench finds {page!r}, not /usr/share/man/man1/boxbench.1.gz")
    # lintian's own way of rendering a page: every groff and man warning.
    rendered = run(60, "man -l", "env", "LC_ALL=C.UTF-8", "MANWIDTH=80", "man", "--warnings", "-E", "UTF-8",
                   "-l", page)
    if rendered.stderr.strip():
        raise Failed(f"man -l {page} warns:\n{rendered.stderr}")
    if f"boxbench {state.version}" not in rendered.stdout or "EXIT STATUS" not in rendered.stdout:
        shown = rendered.stdout.strip().splitlines()
        raise Failed(f"man -l {page} does not show the page of boxbench {state.version}:\n"
                     + "\n".join(shown[:3] + ["..."] + shown[-1:]))
    entry = Path(f"/usr/share/applications/{APP_ID}.desktop")
    if not entry.is_file():
        raise Failed(f"no desktop entry {entry}")
    icon = re.search(r"^Icon=(.*)$", entry.read_text(), re.M).group(1)
    if not list(Path("/usr/share/icons/hicolor").glob(f"*/apps/{icon}.png")):
        raise Failed(f"the entry's Icon={icon} is in no /usr/share/icons/hicolor/*/apps")
    # The software centres' library, reading what is installed afresh.
    found = run(120, "appstreamcli get", "appstreamcli", "get", "--no-cache", "--details", APP_ID, check=False)
    if found.returncode != 0 or f"Identifier: {APP_ID}" not in found.stdout:
        raise Failed(f"appstreamcli does not find {APP_ID} among the installed software:\n"
                     f"{found.stdout}{found.stderr}")
    print(f"ok: man -w finds {page}, rendered without a warning; {entry} with its icon; "
          f"appstreamcli finds {APP_ID}")


def run_installed(state):
    """The packaged program to its result, on a private Xvfb with openbox."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # A program that ends without showing a box leaves run-headless.sh
    # waiting for one until this limit runs out: a run takes seconds here.
    env["RUN_LIMIT"] = "120"
    done = run(180, "/usr/bin/boxbench on a private Xvfb", str(SOURCE / "scripts" / "run-headless.sh"),
               "/usr/bin/boxbench", env=env, check=False)
    lines = done.stdout.splitlines()
    said = [line for line in done.stderr.splitlines() if line.startswith("boxbench:")]
    if done.returncode != 0 or not lines or not RESULT_LINE.match(lines[-1]) or said:
        raise Failed(f"/usr/bin/boxbench did not run to a result (exit {done.returncode}):\n"
                     f"{done.stdout}{done.stderr}")
    print(f"ok: /usr/bin/boxbench ran to its result, copied from the box: {lines[-1]}")


def purge(state):
    run(700, "apt-get purge", *as_root("env", "DEBIAN_FRONTEND=noninteractive", "apt-get",
                                        "-o", "DPkg::Lock::Timeout=600", "purge", "-y", "-q", "boxbench"))
    state.installed = False
    if dpkg_state() != "n":
        raise Failed(f"after apt-get purge dpkg still has boxbench in state {dpkg_state()!r}")
    left = [path for path in state.files if path not in state.existed and os.path.lexists(path)]
    if left:
        raise Failed("apt-get purge left what the package had put there: " + ", ".join(left))
    print(f"ok: apt-get purge left none of the package's {len(state.files)} paths")


def check_reproducible(state):
    second = built(state.work / "second", state.second)
    names = [deb.name for deb in state.first.all]
    if names != [deb.name for deb in second.all]:
        raise Failed(f"the two builds made different packages: {names}, {[deb.name for deb in second.all]}")
    for deb in state.first.all:
        other = second.deb.parent / deb.name
        if run(60, "cmp", "cmp", str(deb), str(other), check=False).returncode != 0:
            raise Failed(f"the two builds' {deb.name} differ (diffoscope {deb} {other} shows where)")
    print(f"ok: a second make deb, in another folder, gave the same bytes: {', '.join(names)}")


STEPS = [build_first, check_not_installed, check_lintian, check_metadata, install, check_places,
         run_installed, purge, check_reproducible]


def main():
    state = SimpleNamespace(work=Path(tempfile.mkdtemp(prefix="boxbench-deb-")), version=project_version(),
                            installed=False, second=None)
    passed, failed = 0, 1
    try:
        for step in STEPS:
            started = time.monotonic()
            step(state)
            print(f"    ({step.__name__}: {time.monotonic() - started:.0f} s)")
            passed += 1
        failed = 0
    except Failed as failure:
        print(f"FAILED in {step.__name__}: {failure}", file=sys.stderr)
    finally:
        if state.second and state.second.poll() is None:
            # scripts/within ends the build it started, KILL 10 s after TERM.
            state.second.terminate()
            state.second.wait(timeout=30)
        if state.installed:
            run(700, "apt-get purge after a failure", *as_root("apt-get", "-o", "DPkg::Lock::Timeout=600",
                                                                "purge", "-y", "-q", "boxbench"), check=False)
        if failed:
            print(f"the builds are kept in {state.work}", file=sys.stderr)
        else:
            shutil.rmtree(state.work, ignore_errors=True)
    skipped = len(STEPS) - passed - failed
    print(f"packaging: {passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return failed


if __name__ == "__main__":
    sys.exit(main())
