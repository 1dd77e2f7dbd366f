"""What the tests of the Phoronix Test Suite profile share: the real PTS
beside the checkout (../shared/pts, read-only: nothing is written there),
an unprivileged user to run it as, and a PTS home of its own for each
instance, with its network use off unless it is told otherwise.

PTS takes its home from the password database, not from HOME, so each
instance is given its folder by PTS_USER_PATH_OVERRIDE, and its
user-config.xml names every folder it writes to inside it.
"""

import os
import pwd
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
WITHIN = str(SOURCE / "scripts" / "within")
PTS = SOURCE.parent / "shared" / "pts"
# Who runs PTS where the tests run as root: PTS refuses nothing as root,
# but it then keeps its home in /var/lib, and users do not run it so.
PTS_USER = "boxbench-pts"

USER_CONFIG = """<?xml version="1.0"?>
<PhoronixTestSuite>
  <Options>
    <OpenBenchmarking>
      <AnonymousUsageReporting>FALSE</AnonymousUsageReporting>
      <AllowResultUploadsToOpenBenchmarking>FALSE</AllowResultUploadsToOpenBenchmarking>
    </OpenBenchmarking>
    <General>
      <PhoromaticServers></PhoromaticServers>
    </General>
    <Modules>
      <AutoLoadModules></AutoLoadModules>
    </Modules>
    <Installation>
      <EnvironmentDirectory>{home}/installed-tests/</EnvironmentDirectory>
      <CacheDirectory>{home}/download-cache/</CacheDirectory>
    </Installation>
    <Testing>
      <SaveTestLogs>TRUE</SaveTestLogs>
      <SleepTimeBetweenTests>0</SleepTimeBetweenTests>
      <ResultsDirectory>{home}/test-results/</ResultsDirectory>
    </Testing>
    <BatchMode>
      <SaveResults>TRUE</SaveResults>
      <OpenBrowser>FALSE</OpenBrowser>
      <UploadResults>FALSE</UploadResults>
      <PromptForTestIdentifier>FALSE</PromptForTestIdentifier>
      <PromptForTestDescription>FALSE</PromptForTestDescription>
      <PromptSaveName>FALSE</PromptSaveName>
      <RunAllTestCombinations>{all_combinations}</RunAllTestCombinations>
      <Configured>TRUE</Configured>
    </BatchMode>
    <Networking>
      <NoInternetCommunication>TRUE</NoInternetCommunication>
      <NoNetworkCommunication>{no_network}</NoNetworkCommunication>
    </Networking>
    <Server>
      <RemoteAccessPort>{port}</RemoteAccessPort>
      <WebSocketPort>{websocket_port}</WebSocketPort>
    </Server>
  </Options>
</PhoronixTestSuite>
"""


class Failed(Exception):
    pass


def run(seconds, step, *command, env=None, cwd=None, check=True):
    """One outside process, bounded by scripts/within, which names the step
    and its limit when it runs out; its output, both streams together."""
    done = subprocess.run([WITHIN, str(seconds), step, *command], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    if check and done.returncode != 0:
        raise Failed(f"{step}: exit {done.returncode}, the last lines:\n" + "\n".join(done.stdout.splitlines()[-60:]))
    return done


def pts_user():
    """The user PTS runs as: ourselves, or as root a system user made once
    (useradd, bounded; another test making it at once is no failure)."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    try:
        return pwd.getpwnam(PTS_USER)
    except KeyError:
        run(30, "useradd", "useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
            "--shell", "/usr/sbin/nologin", PTS_USER, check=False)
    return pwd.getpwnam(PTS_USER)


def as_user(user, *command):
    if os.geteuid() != 0:
        return list(command)
    return ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", *command]


def give(user, *paths):
    """Hands files made as root to the user that runs PTS."""
    if os.geteuid() != 0:
        return
    for path in paths:
        os.chown(path, user.pw_uid, user.pw_gid)
        for folder, dirs, files in os.walk(path):
            for name in dirs + files:
                os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid, follow_symlinks=False)


def profile_folder():
    profiles = sorted((SOURCE / "packaging" / "pts").glob("boxbench-*"))
    if len(profiles) != 1:
        raise Failed(f"packaging/pts holds {[p.name for p in profiles]}, not one boxbench-VERSION profile")
    return profiles[0]


class PtsHome:
    """One PTS instance's folder, the profile copied into it as a user
    would (test-profiles/local/), never linked: validate-test-profile
    rewrites what it validates."""

    def __init__(self, folder, user, network=False, all_combinations=True, port="RANDOM", websocket_port="RANDOM",
                 with_profile=True):
        self.folder, self.user = Path(folder), user
        (self.folder / "test-profiles" / "local").mkdir(parents=True)
        (self.folder / "user-config.xml").write_text(USER_CONFIG.format(
            home=self.folder, no_network="FALSE" if network else "TRUE", port=port, websocket_port=websocket_port,
            all_combinations="TRUE" if all_combinations else "FALSE"))
        self.profile = profile_folder()
        self.name = "local/" + self.profile.name
        if with_profile:
            shutil.copytree(self.profile, self.folder / "test-profiles" / "local" / self.profile.name)
        give(user, self.folder)

    def environment(self, **extra):
        env = {"PATH": os.environ["PATH"], "LANG": "C.UTF-8", "HOME": str(self.folder),
               "PTS_USER_PATH_OVERRIDE": f"{self.folder}/"}
        env.update({key: str(value) for key, value in extra.items()})
        return env

    def command(self, arguments, prefix, extra):
        env = self.environment(**extra)
        return [*prefix, *as_user(self.user, "env", "-i", *(f"{k}={v}" for k, v in env.items()),
                                  str(PTS / "phoronix-test-suite"), *arguments)]

    def pts(self, seconds, *arguments, check=True, prefix=(), **extra):
        """`phoronix-test-suite ARGUMENTS` as the user, its environment
        this and `extra` alone; its output."""
        done = run(seconds, f"phoronix-test-suite {' '.join(arguments)}", *self.command(arguments, prefix, extra),
                   cwd=self.folder, check=check)
        return done.stdout

    def start(self, seconds, *arguments, prefix=(), **extra):
        """The same started, its output a pipe to read as it comes."""
        return subprocess.Popen([WITHIN, str(seconds), f"phoronix-test-suite {' '.join(arguments)}",
                                 *self.command(arguments, prefix, extra)], cwd=self.folder,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace")

    def results(self, name):
        path = self.folder / "test-results" / name / "composite.xml"
        if not path.is_file():
            raise Failed(f"PTS saved no {path}; its results: "
                         f"{sorted(p.name for p in (self.folder / 'test-results').glob('*'))}")
        return ElementTree.parse(path).getroot()


def samples(result):
    """Each entry's samples in a Result of a result file: {identifier:
    [number]}. PTS writes the number it parsed without a last ".0", and an
    entry of one sample without its RawString."""
    return {entry.findtext("Identifier"): [float(sample) for sample in
                                           (entry.findtext("RawString") or entry.findtext("Value")).split(":")]
            for entry in result.findall("Data/Entry")}


def results_by_arguments(root):
    return {result.findtext("Arguments"): result for result in root.findall("Result")}


def workload_version(binary):
    said = run(30, "boxbench --version", str(binary), "--version").stdout
    found = re.search(r"^workload ([0-9]+):", said, re.M)
    if not found:
        raise Failed(f"boxbench --version names no workload:\n{said}")
    return found.group(1)


def run_steps(name, steps, state, end=None):
    """Each step in turn until one fails; then `end`, if given; the work
    folder kept only for a failure. The exit status: 1 for a failure."""
    passed, failed, current = 0, 1, "starting"
    try:
        for step in steps:
            current = step.__name__
            started = time.monotonic()
            step(state)
            print(f"    ({current}: {time.monotonic() - started:.0f} s)", flush=True)
            passed += 1
        failed = 0
    except Failed as failure:
        print(f"FAILED in {current}: {failure}", file=sys.stderr)
    finally:
        if end:
            end(state)
        if failed:
            print(f"the PTS homes are kept in {state.work}", file=sys.stderr)
        else:
            shutil.rmtree(state.work, ignore_errors=True)
    print(f"{name}: {passed} passed, {failed} failed")
    return failed
