#!/usr/bin/env python3
"""Benchmarks of the running saver against a bare WebKitGTK program
(bench/bare-webkit: the engine's defaults, one borderless full-screen
window), both under the same Xvfb display and the same fresh user folders.

Pages report their own load to an HTTP server on 127.0.0.1, so that both
programs are timed from outside in the same way. Figures are printed, with
the ratio saver / bare where there is a reference.

The reachability probe and the page cache are measured against the saver
itself: web pages served by the same loopback server (which answers the
probe and logs when each request arrives), with the page cache on, or off
by making its folder unusable.

    bench/bench.py [startup|memory|cpu-static|cpu-rotation|exit|probe|cache-rotation|cache-lookup|all]
    bench/bench.py soak [--minutes 30]

Run scripts/build.sh first. Not part of the tests.
"""

import argparse
import datetime
import http.server
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
from harness import UserEnvironment, XServer, process_tree, wait_until  # noqa: E402

BIN = os.environ.get("WEBSAVER_BIN_DIR", os.path.join(ROOT, "build", "bin"))
SAVER = os.path.join(BIN, "websaver")
BARE = os.path.join(BIN, "bare-webkit")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class Beacon:
    """Records when each page reported its load. It also serves the pages
    of `folder` under /pages/, answering the probe's HEAD, and records when
    each of those requests arrived."""

    def __init__(self, folder=None):
        self.loads = []
        self.requests = []
        loads, requests = self.loads, self.requests

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_HEAD(self):
                requests.append((time.monotonic(), "HEAD", self.path))
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()

            def do_GET(self):
                if self.path.startswith("/pages/") and folder:
                    requests.append((time.monotonic(), "GET", self.path))
                    with open(os.path.join(folder, os.path.basename(self.path)), "rb") as f:
                        body = f.read()
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(body)))
                    self.send_header("Cache-Control", "no-store")
                    self.end_headers()
                    self.wfile.write(body)
                    return
                loads.append((time.monotonic(), self.path))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.root = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.url = self.root + "/loaded/"

    def wait_for_loads(self, count, timeout=60):
        wait_until(lambda: len(self.loads) >= count, timeout=timeout, what=f"{count} page loads")
        return self.loads[count - 1][0]


def write_pages(folder, beacon, count, animated=False):
    """Static pages of text, a gradient and a drawing; with `animated` the
    last one moves a box on every frame."""
    paths = []
    for number in range(count):
        moving = animated and number == count - 1
        script = (f"addEventListener('load', () => {{ new Image().src = '{beacon.url}{number}'; }});")
        if moving:
            script += ("const box = document.getElementById('box'); let x = 0;"
                       "function step() { x = (x + 4) % 800; box.style.transform = `translateX(${x}px)`;"
                       " requestAnimationFrame(step); } requestAnimationFrame(step);")
        paragraphs = "".join(f"<p>Paragraph {i} of page {number}: the quick brown fox jumps over the lazy dog, "
                             "again and again, so that the page has text to lay out and draw.</p>"
                             for i in range(12))
        html = (f"<!DOCTYPE html><html><head><title>Page {number}</title><style>"
                f"body {{ margin: 0; font: 16px sans-serif; color: #222;"
                f" background: linear-gradient(#fff, hsl({number * 70}, 60%, 80%)); min-height: 100vh; }}"
                f"#box {{ width: 120px; height: 120px; background: hsl({number * 70}, 70%, 40%); }}"
                f"</style></head><body><h1>Page {number}</h1><div id='box'></div>"
                f"<svg width='300' height='120'><circle cx='60' cy='60' r='50' fill='teal'/>"
                f"<rect x='140' y='20' width='120' height='80' fill='orange'/></svg>{paragraphs}"
                f"<script>{script}</script></body></html>")
        path = os.path.join(folder, f"page{number}.html")
        with open(path, "w") as f:
            f.write(html)
        paths.append(path)
    return paths


class Run:
    """One program showing `pages`, each for `interval` seconds after its load,
    on its own display and in fresh user folders. Kinds: "bare", "saver", and
    "saver-web" / "saver-web-nocache", whose pages come from the loopback
    server, with the page cache on or off."""

    def __init__(self, kind, page_count, interval, animated=False):
        self.user = UserEnvironment()
        self.x = XServer()
        self.env = dict(self.user.env, DISPLAY=self.x.display)
        folder = os.path.join(self.user.root, "site")
        os.makedirs(folder)
        self.beacon = Beacon(folder)
        pages = write_pages(folder, self.beacon, page_count, animated)
        if kind.startswith("saver-web"):
            pages = [f"{self.beacon.root}/pages/{os.path.basename(p)}" for p in pages]
        if kind == "saver-web-nocache":
            # A file where the cache folder belongs: the cache cannot be used.
            os.makedirs(os.path.join(self.user.cache, "websaver"))
            open(os.path.join(self.user.cache, "websaver", "pages"), "w").close()
        if kind.startswith("saver"):
            folder = os.path.join(self.user.root, "saver")
            os.makedirs(folder)
            executable = os.path.join(folder, "bench.scr")
            shutil.copy(SAVER, executable)
            with open(os.path.join(folder, "bench.002"), "w") as f:
                f.write(f"[Set]\nWebInterval={interval}\n[Web]\n" + "".join(f"{p}=1\n" for p in pages))
            command = [executable, "/s"]
        else:
            command = [BARE, str(interval)] + ["file://" + p for p in pages]
        # Both programs see the pointer resting on their window.
        subprocess.run(["xdotool", "mousemove", "400", "300"], env=self.env, check=True)
        # The saver says when each probe ended in its debug log, which GLib
        # writes to stdout.
        self.log = os.path.join(self.user.root, "saver.log")
        if kind.startswith("saver-web"):
            self.env["G_MESSAGES_DEBUG"] = "websaver"
        self.started = time.monotonic()
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(command, env=self.env, stdout=log, stderr=subprocess.DEVNULL)

    def first_load_seconds(self):
        return self.beacon.wait_for_loads(1) - self.started

    def sleep_until(self, seconds_after_start):
        time.sleep(max(0.0, self.started + seconds_after_start - time.monotonic()))

    def tree(self):
        return process_tree(self.process.pid)

    def pss_mb(self):
        total = 0
        for pid in self.tree():
            try:
                with open(f"/proc/{pid}/smaps_rollup") as f:
                    total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            except OSError:
                continue
        return total / 1024

    def cpu_seconds(self):
        """User and system time of every live process of the tree, with what
        the processes it already reaped used."""
        total = 0
        for pid in self.tree():
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += sum(int(v) for v in fields[11:15])
            except OSError:
                continue
        return total / CLOCK_TICKS

    def press_key_and_time_exit(self):
        pressed = time.monotonic()
        subprocess.run(["xdotool", "key", "x"], env=self.env, check=True)
        self.process.wait(timeout=20)
        return time.monotonic() - pressed

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.beacon.server.shutdown()
        self.beacon.server.server_close()
        self.x.stop()
        self.user.cleanup()


def measured(kind, work, page_count=1, interval=3600, animated=False):
    run = Run(kind, page_count, interval, animated)
    try:
        return work(run)
    finally:
        run.stop()


def compare(title, unit, work, repeats, goal=None, kinds=("bare", "saver"), **run_options):
    """Runs `work` on both kinds of program in turn, `repeats` times, and
    prints the medians and their ratio, the second kind over the first."""
    reference, measured_kind = kinds
    figures = {kind: [] for kind in kinds}
    for _ in range(repeats):
        for kind in kinds:
            figures[kind].append(measured(kind, work, **run_options))
    ref, ours = statistics.median(figures[reference]), statistics.median(figures[measured_kind])
    verdict = "" if goal is None else f"  (goal <= {goal}: {'met' if ours / ref <= goal else 'missed'})"
    print(f"{title}: {reference} {ref:.3f} {unit}, {measured_kind} {ours:.3f} {unit}, ratio {ours / ref:.3f}{verdict}")
    print(f"    runs: {reference} {['%.3f' % v for v in figures[reference]]}, "
          f"{measured_kind} {['%.3f' % v for v in figures[measured_kind]]}")
    sys.stdout.flush()


def startup():
    compare("start-up to first load-finished", "s", lambda run: run.first_load_seconds(), repeats=7, goal=1.05)


def memory():
    def pss_after_ten_seconds(run):
        run.first_load_seconds()
        run.sleep_until(10)
        return run.pss_mb()
    compare("tree PSS after 10 s on a static page", "MB", pss_after_ten_seconds, repeats=3, goal=0.75)


def cpu_after_a_minute(run):
    run.first_load_seconds()
    run.sleep_until(60)
    return run.cpu_seconds()


def cpu_static():
    compare("tree CPU over 60 s on a static page", "s", cpu_after_a_minute, repeats=3, goal=1.2)


def cpu_rotation():
    compare("tree CPU over 60 s rotating five pages every 2 s", "s", cpu_after_a_minute, repeats=3, goal=0.75,
            page_count=5, interval=2)


def cache_rotation():
    compare("tree CPU over 60 s rotating five web pages every 2 s, page cache on / off", "s", cpu_after_a_minute,
            repeats=3, goal=1.05, kinds=("saver-web-nocache", "saver-web"), page_count=5, interval=2)


PROBE_ENDED = re.compile(r"websaver-DEBUG: (\d\d:\d\d:\d\d\.\d{3}): probe of \S+: status 200")


def probe():
    """One run of five web pages shown for 1 s each. Each page change runs
    from the probe's HEAD reaching the server to the page's own load report;
    the same change without the probe is what follows the probe's end (from
    the saver's debug log, to the millisecond): without a probe the page
    would be opened at once."""
    def page_changes(run):
        run.first_load_seconds()
        run.sleep_until(40)
        # Log times are local wall-clock times; the rest is monotonic.
        to_monotonic = time.monotonic() - time.time()
        today = datetime.date.today().isoformat()
        with open(run.log) as f:
            ended = [datetime.datetime.fromisoformat(f"{today}T{m.group(1)}").timestamp() + to_monotonic
                     for m in PROBE_ENDED.finditer(f.read())]
        heads = [t for t, method, _ in run.beacon.requests if method == "HEAD"]
        return list(zip(heads, ended, [t for t, _ in run.beacon.loads]))
    # The first change comes with the start of the page process.
    changes = measured("saver-web", page_changes, page_count=5, interval=1)[1:]
    with_probe = statistics.median(loaded - head for head, _, loaded in changes)
    without = statistics.median(loaded - ended for _, ended, loaded in changes)
    print(f"page change on a loopback server, {len(changes)} changes: without the probe {without * 1000:.1f} ms, "
          f"with it {with_probe * 1000:.1f} ms, ratio {with_probe / without:.3f}; the probe (one HEAD round trip) "
          f"adds {(with_probe - without) * 1000:.1f} ms")
    sys.stdout.flush()


def cache_lookup():
    """The offline copy's lookup in a cache of 10 000 pages, in a helper
    process timed by hyperfine: the process alone, with one lookup (which
    reads the index first) and with 101, so that a lookup is a hundredth of
    the difference between the last two."""
    helper = os.path.join(BIN, "websaver-bench-cache-lookup")
    scratch = UserEnvironment()
    try:
        folder = os.path.join(scratch.root, "pages") + "/"
        subprocess.run([helper, "--fill", folder, "10000"], check=True)
        report = os.path.join(scratch.root, "lookup.json")
        subprocess.run(["hyperfine", "--style", "none", "--warmup", "3", "--runs", "20", "--export-json", report,
                        f"{helper} {folder} 0", f"{helper} {folder} 1", f"{helper} {folder} 101"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(report) as f:
            alone, first, many = [result["median"] for result in json.load(f)["results"]]
    finally:
        scratch.cleanup()
    tick = 0.1
    lookup = (many - first) / 100
    print(f"cache lookup, 10 000 pages: {lookup * 1000:.2f} ms, {lookup / tick:.3f} of the 100 ms tick; "
          f"reading the index first, {(first - alone) * 1000:.1f} ms (the saver reads it at start, on a thread "
          f"of its own)")
    sys.stdout.flush()


def exit_latency():
    def key_to_exit(run):
        run.first_load_seconds()
        run.sleep_until(3)
        return run.press_key_and_time_exit()
    times = [measured("saver", key_to_exit) for _ in range(10)]
    print(f"key press to process exit, saver: median {statistics.median(times) * 1000:.0f} ms "
          f"(goal < 150 ms), runs {[round(t * 1000) for t in times]} ms")


def soak(minutes):
    def rotate(run):
        run.first_load_seconds()
        run.sleep_until(60)
        start = run.pss_mb()
        print(f"soak: tree PSS after the first minute {start:.1f} MB", flush=True)
        for minute in range(2, minutes + 1):
            run.sleep_until(60 * minute)
            if run.process.poll() is not None:
                raise RuntimeError("the saver ended during the soak")
            print(f"    minute {minute}: {run.pss_mb():.1f} MB, {len(run.beacon.loads)} pages loaded", flush=True)
        end = run.pss_mb()
        print(f"soak: tree PSS after {minutes} minutes {end:.1f} MB, growth {100 * (end - start) / start:+.1f}% "
              f"(goal < 20%), {len(run.beacon.loads)} pages loaded")
    measured("saver", rotate, page_count=5, interval=1, animated=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("which", nargs="?", default="all",
                        choices=["startup", "memory", "cpu-static", "cpu-rotation", "exit", "probe",
                                 "cache-rotation", "cache-lookup", "all", "soak"])
    parser.add_argument("--minutes", type=int, default=30, help="length of the soak")
    args = parser.parse_args()
    benches = {"startup": startup, "memory": memory, "cpu-static": cpu_static, "cpu-rotation": cpu_rotation,
               "exit": exit_latency, "probe": probe, "cache-rotation": cache_rotation, "cache-lookup": cache_lookup}
    if args.which == "soak":
        soak(args.minutes)
    elif args.which == "all":
        for bench in benches.values():
            bench()
    else:
        benches[args.which]()


if __name__ == "__main__":
    main()
