#!/usr/bin/env python3
"""Serves a folder (the web build) on localhost, on a port the system picks,
for at most a given number of seconds; prints the address first.

usage: serve.py FOLDER SECONDS

It ends by itself when the time is up, or on Ctrl+C or TERM, with exit
code 0 and one line saying why."""
import functools
import http.server
import signal
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def end_headers(self):
        # A rebuilt page is served as it is now, never from a cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    folder, seconds = sys.argv[1], float(sys.argv[2])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    host, port = server.server_address[:2]
    why = f"the limit of {seconds:g} s ran out"

    def stop(reason):
        nonlocal why
        why = reason
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, lambda *_: stop("asked to stop"))
    signal.signal(signal.SIGINT, lambda *_: stop("asked to stop"))
    timer = threading.Timer(seconds, server.shutdown)
    timer.daemon = True
    timer.start()
    print(f"serving {folder} at http://{host}:{port}/ for at most {seconds:g} s (Ctrl+C ends it)", flush=True)
    server.serve_forever()
    server.server_close()
    print(f"stopped serving: {why}", flush=True)


if __name__ == "__main__":
    main()
