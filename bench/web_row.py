"""The web row of `make bench`: boxbench's page beside its floor in Debian's
Chromium, headless, with its software canvas.

The floor is bench/web/floor.html, the same frames written by hand in plain
JavaScript, making exactly the canvas calls boxbench's page makes per frame;
their ratio shows what WebAssembly and the layer cost. Both pages are opened
from disk, as a person opens the single file, in a 1280 x 1024 viewport, and
each says its rate itself: boxbench in its result box, the floor on the page.
A third case runs boxbench's page in a tab behind another one, hidden.

The browser is driven through the DevTools protocol on a pipe
(--remote-debugging-pipe), so this needs nothing but the standard library.
Every wait has a limit, and the browser is ended by its process id.

    measure_web_row(web_build, rounds=5) -> {"boxbench": [...], "floor": [...],
        "boxbench, hidden tab": [...], "browser": "Chrome/..."}
    measure_frame_delivery(rounds=3) -> the floor's rate for each way frames
        could reach the browser: one task, a task per frame, a worker

Run alone: python3 bench/web_row.py [build-web] prints both as JSON.
"""
import json
import os
import pathlib
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
FLOOR = pathlib.Path(__file__).resolve().parent / "web" / "floor.html"
RATE = re.compile(r"avg-FPS = {2}([0-9.]+|inf) FPS")
# How long one page may take to show its rate, and the browser to answer.
RUN_LIMIT_S = 120
ANSWER_LIMIT_S = 60
VIEWPORT = {"width": 1280, "height": 1024, "deviceScaleFactor": 1, "mobile": False}
# What the pages show their rate in: boxbench's box, or the floor's line.
RATE_TEXT = ("(document.querySelector('dialog[open] .box-line') || document.getElementById('result') || {})"
             ".textContent || ''")


class Chromium:
    """Chromium headless on a private profile; commands go as JSON ended by
    a NUL byte to its descriptor 3, answers come back on its descriptor 4."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="boxbench-chromium-")
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()
        # Out of the way of 3 and 4, which the child's own ends take.
        commands_read, answers_write = (os.dup(fd) if fd < 5 else fd for fd in (commands_read, answers_write))

        def child_ends():
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        self.process = subprocess.Popen(
            [CHROMIUM, "--headless", "--remote-debugging-pipe", "--no-sandbox", "--no-first-run",
             "--disable-gpu", f"--user-data-dir={self.profile}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=child_ends, pass_fds=(3, 4),
            start_new_session=True)
        os.close(commands_read)
        os.close(answers_write)
        self.next_id = 0
        self.buffer = b""

    def send(self, method, params=None, session=None):
        """One command; its result, once the browser answers."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + ANSWER_LIMIT_S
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
                raise TimeoutError(f"Chromium did not answer {method} in {ANSWER_LIMIT_S} s")
            if select.select([self.answers], [], [], left)[0]:
                chunk = os.read(self.answers, 1 << 16)
                if not chunk:
                    raise RuntimeError(f"Chromium ended while asked {method}")
                self.buffer += chunk

    def version(self):
        return self.send("Browser.getVersion").get("product", "?")

    def close(self):
        try:
            self.send("Browser.close")
            self.process.wait(timeout=15)
        except (OSError, RuntimeError, TimeoutError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait(timeout=15)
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


def page_rate(browser, session):
    """The rate the page shows, waited for; and whether the page was hidden."""
    deadline = time.monotonic() + RUN_LIMIT_S
    while time.monotonic() < deadline:
        text = browser.send("Runtime.evaluate", {"expression": RATE_TEXT, "returnByValue": True},
                            session)["result"].get("value", "")
        match = RATE.search(text)
        if match:
            hidden = browser.send("Runtime.evaluate", {"expression": "document.hidden", "returnByValue": True},
                                  session)["result"]["value"]
            return float(match.group(1)), hidden
        time.sleep(0.2)
    raise TimeoutError(f"no rate on the page in {RUN_LIMIT_S} s")


def run_page(browser, url, hidden=False):
    """Opens `url` in a new tab (behind another one when `hidden`) and
    returns the rate it shows."""
    front = None
    if hidden:
        front, _ = open_tab(browser, "about:blank")
    target, session = open_tab(browser, url, background=hidden)
    try:
        rate, was_hidden = page_rate(browser, session)
        if was_hidden != hidden:
            raise RuntimeError(f"{url}: the tab was {'hidden' if was_hidden else 'shown'}")
        return rate
    finally:
        for t in (target, front):
            if t:
                browser.send("Target.closeTarget", {"targetId": t})


def in_turns(cases, rounds):
    """Each round runs every case, forwards, then backwards in the next."""
    rates = {name: [] for name in cases}
    with Chromium() as browser:
        version = browser.version()
        for round_number in range(rounds):
            order = list(cases.items())
            for name, (url, hidden) in order if round_number % 2 == 0 else reversed(order):
                rates[name].append(run_page(browser, url, hidden))
    rates["browser"] = version
    return rates


def measure_web_row(web_build, rounds=5):
    page = (pathlib.Path(web_build) / "boxbench.html").resolve().as_uri()
    return in_turns({"boxbench": (page, False), "floor": (FLOOR.as_uri(), False),
                     "boxbench, hidden tab": (page, True)}, rounds)


def measure_frame_delivery(rounds=3):
    return in_turns({f"floor, {way}": (f"{FLOOR.as_uri()}?delivery={way}", False)
                     for way in ("task", "yield", "worker")}, rounds)


if __name__ == "__main__":
    build = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    print(json.dumps({"row": measure_web_row(build), "delivery": measure_frame_delivery()}, indent=2))
