#!/usr/bin/python3
"""A fleet on one machine: a Phoromatic server and two clients of the real
PTS beside the checkout (../shared/pts), each in a network namespace the
test makes, joined by a bridge in the server's, with addresses only there
(docs/fleet.md does the same by hand). The server has the profile, the
clients have none: an account made as a user makes it (its web pages),
the profile put in a suite, a benchmark ticket for both clients; each
client gets the profile from the server, runs it (the in-memory window
system: no display in a namespace) and sends its result, which the
server keeps. Everything is stopped by process id, the processes found by
their namespace, and the namespaces removed.

usage: tests/packaging/pts_fleet.py BOXBENCH     (run by make test-deb)
"""

import os
import shutil
import signal
import sqlite3
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path
from types import SimpleNamespace

# The shared module is read where it is; no compiled copy is left in the checkout.
sys.dont_write_bytecode = True
from pts_support import Failed, PtsHome, give, pts_user, results_by_arguments, run, run_steps

NETWORK = "10.231.{}"  # /24, inside the namespaces alone
PORT, WEBSOCKET_PORT = 8640, 8641
ACCOUNT, USER, PASSWORD = "BXBNCH", "boxbench", "boxbench-fleet"
CLIENTS = ("c1", "c2")


def namespace(name):
    return f"bbfleet-{os.getpid()}-{name}"


def in_namespace(name, *command):
    return ["ip", "netns", "exec", namespace(name), *command]


def make_network(state):
    """The server's namespace holds a bridge; each client's a veth to it."""
    subnet = NETWORK.format(os.getpid() % 200 + 20)
    server = namespace("server")
    for name in ("server", *CLIENTS):
        run(30, f"ip netns add {name}", "ip", "netns", "add", namespace(name))
        state.namespaces.append(namespace(name))
        run(30, "lo up", "ip", "-n", namespace(name), "link", "set", "lo", "up")
    run(30, "bridge", "ip", "-n", server, "link", "add", "br0", "type", "bridge")
    run(30, "bridge up", "ip", "-n", server, "link", "set", "br0", "up")
    run(30, "bridge address", "ip", "-n", server, "addr", "add", f"{subnet}.1/24", "dev", "br0")
    for n, name in enumerate(CLIENTS, 2):
        run(30, "veth", "ip", "-n", server, "link", "add", f"v-{name}", "type", "veth", "peer", "name", "eth0",
            "netns", namespace(name))
        run(30, "veth on the bridge", "ip", "-n", server, "link", "set", f"v-{name}", "master", "br0", "up")
        run(30, "client link", "ip", "-n", namespace(name), "link", "set", "eth0", "up")
        run(30, "client address", "ip", "-n", namespace(name), "addr", "add", f"{subnet}.{n}/24", "dev", "eth0")
    state.server_address = f"{subnet}.1:{PORT}"
    print(f"ok: three network namespaces, the server at {state.server_address}")


def web(state, page, *fields, check=True):
    """A page of the server's, asked from the first client's namespace as a
    browser would, its session kept; the page's text."""
    post = [arg for field in fields for arg in ("--data-urlencode", field)]
    done = run(60, f"the server's ?{page}", *in_namespace("c1", "curl", "-s", "-m", "30", "-c", state.cookies,
                                                           "-b", state.cookies, *(["-X", "POST"] if fields else []),
                                                           *post, f"http://{state.server_address}/?{page}"),
               check=check)
    return done.stdout


def poll(seconds, what, condition):
    deadline = time.monotonic() + seconds
    while not (found := condition()):
        if time.monotonic() > deadline:
            raise Failed(f"{what}: not within {seconds} s")
        time.sleep(1)
    return found


def database(state, query):
    path = state.work / "server" / "phoromatic" / "phoromatic.db"
    if not path.exists():
        return []
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10) as db:
        return db.execute(query).fetchall()


def start_server(state):
    state.server = PtsHome(state.work / "server", state.user, network=True, port=PORT, websocket_port=WEBSOCKET_PORT)
    state.started.append(state.server.start(900, "start-phoromatic-server",
                                            prefix=in_namespace("server")))
    poll(90, "the Phoromatic server answering", lambda: "Phoromatic" in web(state, "", check=False))
    print("ok: the Phoromatic server answers")


def make_account(state):
    """As a user does it: an account, its log-in, and its settings: new
    systems approved, tests installed when a ticket needs them."""
    said = web(state, "register", f"register_username={USER}", f"register_password={PASSWORD}",
               f"register_password_confirm={PASSWORD}", "register_email=fleet@boxbench.invalid",
               f"seed_accountid={ACCOUNT}")
    if "Account Created" not in said:
        raise Failed(f"the server made no account:\n{said[-2000:]}")
    web(state, "login", f"username={USER}", f"password={PASSWORD}")
    web(state, "settings", "account_settings_update=1", "AutoApproveNewSystems=yes", "RunInstallCommand=yes",
        "ArchiveResultsLocally=yes")
    said = web(state, "build_suite", "suite_title=boxbench-fleet", "suite_version=1.0.0",
               "suite_description=boxbench on the fleet", f"test_add[]={state.server.name}", "test_prefix[]=bbx_",
               "bbx_runs=--runs 1", "bbx_runs_selected=Runs Per Trial: 1 run")
    if "Saved As boxbench-fleet-1.0.0" not in said:
        raise Failed(f"the server saved no suite:\n{said[-2000:]}")
    print(f"ok: account {ACCOUNT}, new systems approved, a suite of {state.server.name}")


def connect_clients(state):
    for name in CLIENTS:
        client = PtsHome(state.work / name, state.user, network=True, with_profile=False)
        state.started.append(client.start(900, "phoromatic.connect", f"{state.server_address}/{ACCOUNT}",
                                          prefix=in_namespace(name), PATH=state.path,
                                          BOXBENCH_WINDOW_SYSTEM="memory", FORCE_TIMES_TO_RUN=2))
        state.clients.append(client)

    def approved():
        systems = [row[0] for row in database(state, "SELECT SystemID FROM phoromatic_systems WHERE State = 1")]
        return systems if len(systems) == len(CLIENTS) else None
    state.systems = poll(120, "both clients known to the server and approved", approved)
    print(f"ok: both clients connected and approved: {state.systems}")


def run_a_ticket(state):
    web(state, "benchmark", "benchmark_title=boxbench-fleet", "benchmark_description=boxbench on the fleet",
        "benchmark_identifier=fleet-run", "suite_to_run=boxbench-fleet-1.0.0",
        *(f"run_on_systems[]={system}" for system in state.systems), "PTS_CONCURRENT_TEST_RUNS=0", "TOTAL_LOOP_TIME=0")
    results = state.work / "server" / "phoromatic" / "accounts" / ACCOUNT / "results"
    # A client asks for work once a minute; the first ask after it
    # connected does nothing.
    files = poll(600, "both clients' results on the server",
                 lambda: len(found := sorted(results.glob("*/composite.xml"))) == len(CLIENTS) and found)
    for path in files:
        result = results_by_arguments(ElementTree.parse(path).getroot()).get("--runs 1")
        value = result.findtext("Data/Entry/Value") if result is not None else None
        if result is None or result.findtext("Identifier") != state.server.name or not value or float(value) <= 0:
            raise Failed(f"{path} holds no result of {state.server.name} --runs 1:\n{path.read_text()}")
    for client in state.clients:
        handed_out = client.folder / "test-profiles" / "local" / state.server.profile.name / "test-definition.xml"
        if not handed_out.is_file():
            raise Failed(f"{client.folder.name} has no profile from the server")
    print(f"ok: both clients got the profile from the server, ran it and sent their results: {len(files)} files")


def stop(state):
    """Every process in the namespaces, by process id, then the namespaces."""
    for name in state.namespaces:
        pids = run(30, "ip netns pids", "ip", "netns", "pids", name, check=False).stdout.split()
        for pid in pids:
            try:
                os.kill(int(pid), signal.SIGTERM)
            except ProcessLookupError:
                pass
    for process in state.started:
        try:
            process.wait(timeout=30)
        except Exception:
            process.kill()
    for name in state.namespaces:
        for pid in run(30, "ip netns pids", "ip", "netns", "pids", name, check=False).stdout.split():
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass
        run(30, f"ip netns del {name}", "ip", "netns", "del", name, check=False)


STEPS = [make_network, start_server, make_account, connect_clients, run_a_ticket]


def main():
    state = SimpleNamespace(work=Path(tempfile.mkdtemp(prefix="boxbench-fleet-")), namespaces=[], started=[],
                            clients=[], user=pts_user())
    state.work.chmod(0o755)
    state.cookies = str(state.work / "cookies")
    (state.work / "bin").mkdir()
    shutil.copy2(Path(sys.argv[1]).resolve(), state.work / "bin" / "boxbench")
    give(state.user, state.work / "bin")
    state.path = f"{state.work / 'bin'}{os.pathsep}{os.environ['PATH']}"
    return run_steps("pts fleet", STEPS, state, end=stop)


if __name__ == "__main__":
    sys.exit(main())
