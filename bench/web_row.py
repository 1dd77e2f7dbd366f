"""The web row of `make bench`: boxbench's page beside its floor in Debian's
Chromium, headless, with its software canvas.

The floor is bench/web/floor.html, the same frames written by hand in plain
JavaScript from the run's draws made before its first reading, making
exactly the canvas calls boxbench's page makes per frame; their ratio
shows what the run in WebAssembly (its generator among it) and the layer
cost. Both pages are opened
from disk, as a person opens the single file, each in a tab of its own in a
1280 x 1024 viewport, and each says its rate itself: boxbench in its result
box, the floor on the page. The extra case runs boxbench's page in a tab
behind another one, hidden.

A run's end is the page's own words: the driver asks the page once, when
the tab opens, to answer when its box, its status line or its result line
has something to say (a MutationObserver: nothing is asked while the frames
run, and the page answers between tasks, after them). A page that shows no
rate, a box or status line that takes the rate back, a tab that was not
hidden or shown as asked, or a browser that ended, fails the run.

The browser's processes are placed by role: the renderer, which runs the
page's scripts and draws its canvas, is the client, started on the client
core (--renderer-cmd-prefix); the browser itself, its GPU process, which
composites the page in software as a display server would, and its
utility processes stay on the server core with the driver.

The browser is driven through the DevTools protocol on a pipe
(--remote-debugging-pipe), so this needs nothing but the standard library.
Every wait has a limit, and the browser is ended by its process id.

Run alone, `python3 -m bench.web_row` measures the three ways frames could
reach the browser (measure_frame_delivery) with the floor page.
"""
import json
import os
import pathlib
import select
import shutil
import sys
import tempfile
import time

from bench import rates
from bench.processes import Cores, command_line, descendants, process_table, renderer, running, start, stop
from bench.runs import Watch

CHROMIUM = "/usr/bin/chromium"
FLOOR = pathlib.Path(__file__).resolve().parent / "web" / "floor.html"
ANSWER_SECONDS = 60
VIEWPORT = {"width": 1280, "height": 1024, "deviceScaleFactor": 1, "mobile": False}
POLL = 0.05

# Resolves, once the page has something to say, to what it says: the
# result box's lines (boxbench), its status line (boxbench: why it could
# not run, or that nothing was drawn) and its result line (the floor).
PAGE_SAID = """new Promise(resolve => {
  const text = selector => [...document.querySelectorAll(selector)].map(e => e.textContent).join('\\n');
  const said = () => [text('dialog .box-line'), text('#status'), text('#result')];
  const answer = observer => {
    const texts = said();
    if (!texts.some(t => t)) return false;
    if (observer) observer.disconnect();
    resolve({texts: texts, hidden: document.hidden, href: location.href});
    return true;
  };
  if (!answer(null))
    new MutationObserver((_, observer) => answer(observer))
        .observe(document.documentElement, {childList: true, subtree: true, characterData: true});
})"""


# Resolves to the record boxbench's page offers once its box is dismissed
# (its "Download record" link), or null when it offers none in time.
PAGE_RECORD = """new Promise(resolve => {
  const offered = document.getElementById('record');
  const read = () => fetch(document.getElementById('download-record').href).then(r => r.text())
      .then(resolve, () => resolve(null));
  if (!offered) return resolve(null);
  if (!offered.hidden) return read();
  new MutationObserver((_, observer) => {
    if (offered.hidden) return;
    observer.disconnect();
    read();
  }).observe(offered, {attributes: true});
  setTimeout(() => resolve(null), 10000);
})"""
RECORD_SECONDS = 20


class BrowserEnded(RuntimeError):
    pass


class Chromium:
    """Chromium headless on a private profile; commands go as JSON ended by
    a NUL byte to its descriptor 3, answers come back on its descriptor 4.
    It runs on the server core, its renderers on the client core."""

    def __init__(self, cores):
        self.profile = tempfile.mkdtemp(prefix="boxbench-chromium-")
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()
        # Out of the way of 3 and 4, which the child's own ends take.
        commands_read, answers_write = (os.dup(fd) if fd < 5 else fd for fd in (commands_read, answers_write))

        def child_ends():
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        argv = [CHROMIUM, "--headless", "--remote-debugging-pipe", "--no-sandbox", "--no-first-run", "--disable-gpu",
                f"--user-data-dir={self.profile}"]
        if cores.pinned:
            argv.append(f"--renderer-cmd-prefix=taskset -c {','.join(map(str, sorted(cores.client)))}")
        self.process = start(argv + ["about:blank"], os.environ.copy(), cores.server,
                             then=child_ends, pass_fds=(3, 4), start_new_session=True)
        os.close(commands_read)
        os.close(answers_write)
        self.next_id = 0
        self.buffer = b""

    def send(self, method, params=None, session=None, seconds=ANSWER_SECONDS, meanwhile=None):
        """One command; its result, once the browser answers. meanwhile()
        runs every so often while the answer is awaited."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        try:
            os.write(self.commands, json.dumps(message).encode() + b"\0")
        except OSError as error:
            raise BrowserEnded(f"the browser ended ({error})")
        deadline = time.monotonic() + seconds
        while True:
            while b"\0" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self.next_id:
                    if "error" in answer:
                        raise RuntimeError(f"{method}: {answer['error'].get('message')}")
                    return answer.get("result", {})
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"Chromium did not answer {method} within {seconds} s")
            if select.select([self.answers], [], [], min(left, POLL))[0]:
                chunk = os.read(self.answers, 1 << 16)
                if not chunk:
                    raise BrowserEnded("the browser ended")
                self.buffer += chunk
            elif meanwhile:
                meanwhile()

    def alive(self):
        return running(self.process)

    def version(self):
        return self.send("Browser.getVersion").get("product", "?")

    def close(self):
        try:
            self.send("Browser.close", seconds=15)
            deadline = time.monotonic() + 15
            while running(self.process) and time.monotonic() < deadline:
                time.sleep(0.1)
        except (OSError, RuntimeError, TimeoutError):
            pass
        stop(self.process)
        os.close(self.commands)
        os.close(self.answers)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def open_tab(browser, url, background=False):
    target = browser.send("Target.createTarget", {"url": "about:blank", "background": background})["targetId"]
    session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    browser.send("Emulation.setDeviceMetricsOverride", VIEWPORT, session)
    browser.send("Page.navigate", {"url": url}, session)
    return target, session


def page_said(browser, session, url, seconds, meanwhile=None):
    """What the page says once it says something: {texts, hidden, href}.
    Asked again if the answer came from the blank page the tab opened
    with, or that page went before it answered."""
    deadline = time.monotonic() + seconds
    late = TimeoutError(f"its page said nothing within {seconds} s")
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise late
        try:
            said = browser.send("Runtime.evaluate", {"expression": PAGE_SAID, "awaitPromise": True,
                                                     "returnByValue": True}, session, left, meanwhile)
            value = said.get("result", {}).get("value") or {}
            if value.get("href", "").split("?")[0] == url.split("?")[0]:
                return value
        except TimeoutError:
            raise late
        except BrowserEnded:
            raise
        except RuntimeError:
            pass  # the blank page went while it was asked
        time.sleep(0.05)


def switches_of_renderers(browser):
    """{pid: (voluntary, involuntary)} context switches of each of the
    browser's renderers, over all its threads."""
    counts = {}
    for pid in descendants(process_table(), browser.process.pid):
        if not renderer(command_line(pid)):
            continue
        total = [0, 0]
        try:
            for task in os.listdir(f"/proc/{pid}/task"):
                for line in open(f"/proc/{pid}/task/{task}/status"):
                    if line.startswith("voluntary_ctxt_switches:"):
                        total[0] += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        total[1] += int(line.split()[1])
        except (OSError, ValueError):
            continue  # ended meanwhile
        counts[pid] = tuple(total)
    return counts


def judge_page(said, hidden, seen=""):
    """(rate, complete, failure, texts) of what a page said; said is None
    when it said nothing (seen then says what the driver found)."""
    texts = (said or {}).get("texts", [])
    rate = next((r for r in map(rates.result_rate, texts) if r is not None), None)
    if not seen and said is not None and said.get("hidden") != hidden:
        seen = f"the tab was {'hidden' if said.get('hidden') else 'shown'}, not {'hidden' if hidden else 'shown'}"
    rate, complete, failure = rates.judge(rate, texts, 0, seen)
    return rate, complete, failure, texts


def save_page_record(browser, session, path):
    """Once the page has said its rate: dismisses boxbench's box with Enter,
    as a person would, and writes the record the page then offers to path.
    The frames are over by then; nothing here touches the rate."""
    try:
        for kind in ("keyDown", "keyUp"):
            browser.send("Input.dispatchKeyEvent", {"type": kind, "key": "Enter", "code": "Enter",
                                                    "windowsVirtualKeyCode": 13}, session, RECORD_SECONDS)
        said = browser.send("Runtime.evaluate", {"expression": PAGE_RECORD, "awaitPromise": True,
                                                 "returnByValue": True}, session, RECORD_SECONDS)
    except (RuntimeError, TimeoutError):
        return
    text = said.get("result", {}).get("value")
    if text:
        with open(path, "w") as f:
            f.write(text)


def run_page(browser, url, cores, seconds, hidden=False, record_to=None):
    """Opens url in a new tab (behind another one when hidden), waits for
    what the page says, and returns the run's record; with record_to, the
    page's own record is written there (save_page_record)."""
    began = time.monotonic()
    before = switches_of_renderers(browser)
    watch = Watch(browser.process, cores, client_test=renderer)
    tabs, said, seen = [], None, ""
    try:
        if hidden:
            tabs.append(open_tab(browser, "about:blank")[0])
        target, session = open_tab(browser, url, background=hidden)
        tabs.append(target)
        said = page_said(browser, session, url, seconds, watch.tick)
    except TimeoutError as error:
        seen = str(error)
    except BrowserEnded:
        seen = "the browser ended before the run did"
    watch.snapshot()
    after = switches_of_renderers(browser)
    switches = [sum(a[i] - before.get(pid, (0, 0))[i] for pid, a in after.items()) for i in (0, 1)]
    if record_to and said is not None and not seen:
        save_page_record(browser, session, record_to)
    for target in reversed(tabs):
        try:
            browser.send("Target.closeTarget", {"targetId": target}, seconds=15)
        except (RuntimeError, TimeoutError):
            pass
    if not seen and not browser.alive():
        seen = "the browser ended before the run did"
    rate, complete, failure, texts = judge_page(said, hidden, seen)
    return {"rate": rate, "complete": complete, "failure": failure,
            "said": "" if complete else "\n".join(t for t in texts if t)[-600:],
            "voluntary_switches": switches[0], "involuntary_switches": switches[1],
            "seconds": round(time.monotonic() - began, 2), "cores": watch.cores_seen}


class Browser:
    """One browser for a row's runs, started again for the next run when
    it ended during one (that run has failed)."""

    def __init__(self, cores):
        self.cores = cores
        self.chromium = None
        self.version = ""

    def run(self, url, seconds, hidden=False, record_to=None):
        if self.chromium and not self.chromium.alive():
            self.chromium.close()
            self.chromium = None
        if not self.chromium:
            self.chromium = Chromium(self.cores)
            self.version = self.chromium.version()
        return run_page(self.chromium, url, self.cores, seconds, hidden, record_to)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.chromium:
            self.chromium.close()


def measure_frame_delivery(rounds=3, seconds=120):
    """The floor's rate for each way frames could reach the browser: all in
    one task, a task per frame, all in a worker; in turns."""
    ways = ("task", "yield", "worker")
    found = {way: [] for way in ways}
    with Browser(Cores(pin=False)) as browser:
        for round_ in range(rounds):
            for way in ways if round_ % 2 == 0 else reversed(ways):
                record = browser.run(f"{FLOOR.as_uri()}?delivery={way}", seconds)
                found[way].append(record["rate"] if record["complete"] else record["failure"])
    return found


if __name__ == "__main__":
    print(json.dumps(measure_frame_delivery(int(sys.argv[1]) if len(sys.argv) > 1 else 3), indent=2))
