#!/usr/bin/env python3
"""Benchmarks of the running saver against a bare WebKitGTK program
(bench/bare-webkit: one borderless full-screen window) in two
configurations: the engine's defaults, and the saver's own configuration of
the engine (page processes in the sandbox, compositing off where no GPU render
node can be used, the saver's user style sheets). Every program runs under
its own Xvfb display, which like a desktop's does not reset when its last
client leaves, in fresh user folders, without a session bus, as a new user's
run would; where files on this machine make the engine leave its sandbox out
(a container's marker files), the programs run in a root without them, so
that the sandbox is in effect as on a user's desktop (that needs root;
without it the run says so).

Pages report their own load to an HTTP server on 127.0.0.1, so that every
program is timed from outside in the same way, from the moment it is
executed. The programs run in turn, eight times each by default, a
different one first in each round; each figure is printed as the median
(min to max) of every program's runs, with the saver's ratio to the bare
program in the saver's configuration, of the medians and run by run (the
saver's n-th run against the reference's n-th), and with its goal where it
has one:

  startup         start-up to the first page's load (goal: at most 1.02 of
                  the medians in every batch; --batches N runs N batches of
                  interleaved runs), and how many connections each program's
                  UI process makes to the X server while it starts (traced in
                  runs of their own, not timed; goal: one more at most)
  memory          tree PSS 10 s after start at 1024x768 and 1920x1080, of a
                  page from a file and from 127.0.0.1 (goal: 1.01), the
                  script engine's library resident in the UI process (goal:
                  1.0: the saver runs no script there), and whether the
                  saver's UI process loaded libcurl for a file page (goal:
                  never)
  cpu-idle        over 30 s on a still page: tree CPU (goal: 1.1), and the
                  times the UI process's main thread and all its threads
                  were put on a CPU, from /proc/PID/task/TID/schedstat
                  (goal: 1.0, no more wake-ups than the bare program)
  cpu-rotation    tree and X server CPU over 60 s rotating five pages
  exit            from a key press sent through XTest, to no window of the
                  program on the screen (the X server's unmap or destroy of
                  the last one, as its events report it) and to the UI
                  process's end (goal: 1.1); the saver's windows gone
                  against the bare program's end (goal: 1.0)
  exit-extraction the saver alone: key press to its end while it extracts a
                  300 MB page item

The reachability probe and the page cache are measured against the saver
itself: web pages served by the same loopback server (which answers the
probe and logs when each request arrives), with the page cache on, or off
by making its folder unusable (probe, cache-rotation); cache-lookup times the
offline copy's lookup in a helper process.

    bench/bench.py [--repeats N] [--batches N] [--saver-config-only] [startup|memory|cpu-idle|cpu-rotation|exit|...|all] ...
    bench/bench.py soak [--minutes 30]

From a fresh clone: scripts/install-deps.sh, then scripts/build.sh, then
bench/bench.py (WEBSAVER_BIN_DIR names another folder of built binaries than
build/bin). A full run ("all") takes about an hour and a half, a quarter
less with --saver-config-only (which leaves the engine's defaults out); each
figure needs a quiet machine, as other load shows in it. Not part of the
tests.
"""

import argparse
import base64
import datetime
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
from figures import ratios, spread, verdict  # noqa: E402
from proc_times import cpu_seconds_of, running_seconds_of, times_run  # noqa: E402
from x_client import Display  # noqa: E402
from harness import (LoopbackServer, UserEnvironment, XServer, engine_sandbox_unavailable, process_tree,  # noqa: E402
                     resident_kb, sandboxed_page_processes, wait_until, without_container_markers)

BIN = os.environ.get("WEBSAVER_BIN_DIR", os.path.join(ROOT, "build", "bin"))
SAVER = os.path.join(BIN, "websaver")
BARE = os.path.join(BIN, "bare-webkit")

# What a run without a session bus gets, the same for every program: what the
# saver makes of a session without a bus, so that no program starts one.
NO_BUSES = {"DBUS_SESSION_BUS_ADDRESS": "disabled:", "NO_AT_BRIDGE": "1", "WEBKIT_A11Y_BUS_ADDRESS": ""}

# The reference programs and the saver, as the figures name them.
KINDS = {"bare": "bare WebKitGTK, engine defaults", "bare-saver": "bare WebKitGTK, the saver's configuration",
         "saver": "saver"}


class Beacon(LoopbackServer):
    """Records when each page reported its load. It also serves the pages
    of `folder` under /pages/, answering the probe's HEAD, and records when
    each of those requests arrived."""

    def __init__(self, folder=None):
        self.loads = []
        self.requests = []
        self.folder = folder
        super().__init__()
        self.root = self.url("")
        self.load_url = self.url("/loaded/")

    def answer(self, handler, head):
        if head:
            self.requests.append((time.monotonic(), "HEAD", handler.path))
            handler.send_response(200)
            handler.send_header("Content-Type", "text/html")
            handler.end_headers()
        elif handler.path.startswith("/pages/") and self.folder:
            self.requests.append((time.monotonic(), "GET", handler.path))
            with open(os.path.join(self.folder, os.path.basename(handler.path)), "rb") as f:
                body = f.read()
            handler.send_response(200)
            handler.send_header("Content-Type", "text/html")
            handler.send_header("Content-Length", str(len(body)))
            handler.send_header("Cache-Control", "no-store")
            handler.end_headers()
            handler.wfile.write(body)
        else:
            self.loads.append((time.monotonic(), handler.path))
            handler.send_response(204)
            handler.end_headers()

    def wait_for_loads(self, count, timeout=60):
        wait_until(lambda: len(self.loads) >= count, timeout=timeout, what=f"{count} page loads")
        return self.loads[count - 1][0]


def write_pages(folder, beacon, count, animated=False):
    """Static pages of text, a gradient and a drawing; with `animated` the
    last one moves a box on every frame."""
    paths = []
    for number in range(count):
        moving = animated and number == count - 1
        script = (f"addEventListener('load', () => {{ new Image().src = '{beacon.load_url}{number}'; }});")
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
    on its own display of `screen` pixels and in fresh user folders, the pages
    read from files or, `served`, from the loopback server. Kinds: those of
    KINDS, and "saver-web" / "saver-web-nocache", served pages with the saver's
    debug log on and the page cache on or off."""

    def __init__(self, kind, page_count, interval, animated=False, served=False, screen=(1024, 768),
                 trace_connections=False):
        self.user = UserEnvironment()
        self.x = XServer(*screen)
        self.env = dict(self.user.env, DISPLAY=self.x.display, **NO_BUSES)
        folder = os.path.join(self.user.root, "site")
        os.makedirs(folder)
        self.beacon = Beacon(folder)
        pages = write_pages(folder, self.beacon, page_count, animated)
        if served or kind.startswith("saver-web"):
            pages = [f"{self.beacon.root}/pages/{os.path.basename(p)}" for p in pages]
        addresses = [p if "://" in p else "file://" + p for p in pages]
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
            options = ["--saver-config"] if kind == "bare-saver" else []
            command = [BARE, *options, str(interval)] + addresses
        # Every program sees the pointer resting on its window.
        subprocess.run(["xdotool", "mousemove", "400", "300"], env=self.env, check=True)
        # The saver says when each probe ended in its debug log, which GLib
        # writes to stdout.
        self.log = os.path.join(self.user.root, "saver.log")
        if kind.startswith("saver-web"):
            self.env["G_MESSAGES_DEBUG"] = "websaver"
        self.connections_log = os.path.join(self.user.root, "connections") if trace_connections else None
        if trace_connections:
            # The UI process alone: its page and network processes are its
            # children, which the trace does not follow.
            command = ["strace", "-o", self.connections_log, "-e", "trace=connect", "-e", "signal=none", "--",
                       *command]
        # Timed from the program's exec: a byte on a pipe marks it, after
        # whatever the root without the container markers took to set up.
        ready, marker = os.pipe()
        command = without_container_markers(
            ["sh", "-c", f'printf x >&{marker}; exec {marker}>&-; exec "$@"', "sh", *command],
            os.path.join(self.user.root, "root"))
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(command, env=self.env, stdout=log, stderr=subprocess.DEVNULL,
                                            pass_fds=(marker,))
        os.close(marker)
        with os.fdopen(ready, "rb") as f:
            f.read(1)
        self.started = time.monotonic()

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
        """CPU time of the program's process tree."""
        return cpu_seconds_of(self.tree())

    def running_seconds(self):
        """Time the program's live threads have spent on a CPU."""
        return running_seconds_of(self.tree())

    def x_cpu_seconds(self):
        """CPU time of the X server, which draws what the program sends."""
        return cpu_seconds_of([self.x.process.pid])

    def times_run(self):
        """How many times each thread of the program's UI process (the one
        it started as) has run."""
        return times_run(self.process.pid)

    def script_engine_kb(self):
        """Kilobytes of the script engine's library resident in the
        program's UI process: the pages of it the process has used, which
        grow by megabytes once a script runs there."""
        return resident_kb(self.process.pid, "libjavascriptcoregtk")

    def http_client_loaded(self):
        """Whether the program's UI process has libcurl mapped."""
        with open(f"/proc/{self.process.pid}/maps") as f:
            return "libcurl" in f.read()

    def press_key_and_time_exit(self):
        """Seconds from a key press to no window on the screen, and to the
        UI process's end."""
        display = Display(self.x.display)
        try:
            return display.press_key_and_time_exit(self.process)
        finally:
            display.close()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.beacon.stop()
        self.x.stop()
        self.user.cleanup()


def measured(kind, work, page_count=1, interval=3600, **options):
    run = Run(kind, page_count, interval, **options)
    try:
        return work(run)
    finally:
        run.stop()


# Runs of each program per figure; --repeats changes it.
REPEATS = 8
# The programs each figure runs; --saver-config-only leaves the engine's
# defaults out.
COMPARED = list(KINDS)


def interleaved(work, **run_options):
    """Runs `work` on the saver and its references in turn, REPEATS times:
    {kind: [what work returned, run by run]}. The program that goes first
    moves on round by round, so that none always starts right after the same
    other program's end, which shows in what is measured."""
    results = {kind: [] for kind in COMPARED}
    for round_number in range(REPEATS):
        first = round_number % len(COMPARED)
        for kind in COMPARED[first:] + COMPARED[:first]:
            results[kind].append(measured(kind, work, **run_options))
    return results


def field(results, name):
    """One figure of runs whose work returned several, by name."""
    return {kind: [run[name] for run in runs] for kind, runs in results.items()}


def report(title, unit, figures, goal=None, digits=3):
    """Prints one figure, {kind: [value, run by run]}: each program's median
    and range, and the saver's ratio to the bare program in the saver's
    configuration, of the medians and run by run. `goal` is the most the
    ratio of the medians may be."""
    print(f"{title}, {len(figures['saver'])} interleaved runs each, median (min to max):")
    for kind, values in figures.items():
        print(f"    {KINDS[kind]}: {spread(values, digits)}{' ' + unit if unit else ''}; runs "
              + " ".join(f"{value:.{digits}f}" for value in values))
    of_medians, per_run = ratios(figures["saver"], figures["bare-saver"])
    print(f"    ratio to the saver's configuration: of the medians {of_medians:.3f}, run by run {spread(per_run)}"
          + (f"; to the engine's defaults {ratios(figures['saver'], figures['bare'])[0]:.3f}"
             if "bare" in figures else ""))
    if goal is not None:
        print(f"    {verdict(of_medians, goal)}")
    sys.stdout.flush()


def compare(title, unit, work, goal=None, **run_options):
    """Runs `work`, which returns one figure, on every program and reports it."""
    report(title, unit, interleaved(work, **run_options), goal)


def sandbox_note():
    """Says whether the engine's sandbox is in effect in these runs, as it is
    on a user's desktop."""
    def sandboxed(run):
        run.first_load_seconds()
        return bool(sandboxed_page_processes(run.process.pid))
    scratch = UserEnvironment()
    try:
        reason = engine_sandbox_unavailable(os.path.join(scratch.root, "root"))
    finally:
        scratch.cleanup()
    if reason:
        print(f"the engine's sandbox cannot run here ({reason}): every program runs unconfined")
    else:
        confined = measured("saver", sandboxed)
        print(f"the engine's sandbox is {'in effect' if confined else 'NOT in effect'} for the programs' page "
              "processes")
    sys.stdout.flush()


# Batches of interleaved runs that the start-up figure is taken in; --batches
# changes it.
BATCHES = 1


def startup():
    in_batches = []
    for batch in range(1, BATCHES + 1):
        figures = interleaved(lambda run: run.first_load_seconds())
        report(f"start-up to the first page's load, batch {batch} of {BATCHES}", "s", figures, goal=1.02)
        in_batches.append(ratios(figures["saver"], figures["bare-saver"])[0])
    if BATCHES > 1:
        print(f"    ratio of the medians, batch by batch: {' '.join(f'{r:.3f}' for r in in_batches)}; in every batch, "
              f"{verdict(max(in_batches), 1.02)}")
    x_connections()


def x_connections():
    """How many times each program's UI process connects to the X server
    from its start to its first page's load. The saver's runtime asks the
    desktop what it needs over one connection of its own before its module
    opens the display through GTK (goal: no more than that one besides)."""
    def connections(run):
        run.first_load_seconds()
        with open(run.connections_log) as f:
            return sum(1 for line in f if "X11-unix" in line)
    counts = {kind: measured(kind, connections, trace_connections=True) for kind in COMPARED}
    print("connections to the X server while starting: " + ", ".join(f"{KINDS[k]} {n}" for k, n in counts.items())
          + f"; one at start-up besides GTK's, {verdict(counts['saver'], counts['bare-saver'] + 1)}")
    sys.stdout.flush()


def memory():
    """Tree PSS at two screen sizes, of a page from a file and from the
    loopback server, and how much of the script engine's library the UI
    process holds, which the saver, running no script there, keeps at the
    bare program's; with the saver's file pages, whether its UI process has
    loaded the HTTP client it only needs for web pages."""
    def after_ten_seconds(run):
        run.first_load_seconds()
        run.sleep_until(10)
        return {"pss": run.pss_mb(), "curl": run.http_client_loaded(), "script-engine": run.script_engine_kb()}
    for screen in ((1024, 768), (1920, 1080)):
        for served in (False, True):
            results = interleaved(after_ten_seconds, served=served, screen=screen)
            source = "a page on 127.0.0.1" if served else "a page from a file"
            report(f"tree PSS 10 s after start, {screen[0]}x{screen[1]}, {source}", "MB", field(results, "pss"),
                   goal=1.01)
            report(f"the script engine's library resident in the UI process, {screen[0]}x{screen[1]}, {source}",
                   "kB", field(results, "script-engine"), goal=1.0, digits=0)
            loaded = sum(field(results, "curl")["saver"])
            print(f"    the saver's UI process had libcurl loaded in {loaded} of {REPEATS} runs"
                  + ("" if served else f" (goal: never: {'met' if loaded == 0 else 'missed'})"))
            sys.stdout.flush()


# Once its page has loaded, a program still lays out, paints and settles for a
# moment; idle is what follows.
SETTLE_SECONDS = 3


def cpu_idle():
    """Over 30 s on a still page: the CPU time of the tree, and how many times
    the UI process's main thread and all its threads were put on a CPU, each
    time a wake-up (or a return after being preempted, rare on an idle
    machine). Threads that end within the 30 s are not counted."""
    def idle(run):
        run.first_load_seconds()
        time.sleep(SETTLE_SECONDS)
        cpu, runs = run.running_seconds(), run.times_run()
        time.sleep(30)
        cpu_after, runs_after = run.running_seconds(), run.times_run()
        main_thread = run.process.pid
        return {"cpu": cpu_after - cpu, "main": runs_after[main_thread] - runs[main_thread],
                "process": sum(count - runs.get(thread, 0) for thread, count in runs_after.items())}
    results = interleaved(idle)
    report("tree CPU over 30 s on a still page once it has loaded", "s", field(results, "cpu"), goal=1.1)
    report("wake-ups of the UI process's main thread over the same 30 s", "", field(results, "main"), goal=1.0,
           digits=0)
    report("wake-ups of all the UI process's threads over the same 30 s", "", field(results, "process"), goal=1.0,
           digits=0)


def cpu_rotation():
    def cpu_over_a_minute(run):
        run.first_load_seconds()
        before = run.cpu_seconds() + run.x_cpu_seconds()
        time.sleep(60)
        return run.cpu_seconds() + run.x_cpu_seconds() - before
    compare("tree and X server CPU over 60 s from the first load, rotating five pages every 2 s", "s",
            cpu_over_a_minute, page_count=5, interval=2)


def cache_rotation():
    def cpu_over_a_minute(run):
        run.first_load_seconds()
        run.sleep_until(60)
        return run.cpu_seconds()
    figures = {kind: [] for kind in ("saver-web-nocache", "saver-web")}
    for _ in range(REPEATS):
        for kind in figures:
            figures[kind].append(measured(kind, cpu_over_a_minute, page_count=5, interval=2))
    off, on = figures["saver-web-nocache"], figures["saver-web"]
    of_medians, per_run = ratios(on, off)
    print(f"tree CPU over 60 s rotating five web pages every 2 s, {REPEATS} interleaved runs each, median "
          f"(min to max): page cache off {spread(off)} s, on {spread(on)} s")
    print(f"    ratio on / off: of the medians {of_medians:.3f}, run by run {spread(per_run)}; "
          f"{verdict(of_medians, 1.05)}")
    sys.stdout.flush()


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
    """From a key press, sent through XTest: to no window of the program on
    the screen (the server's unmap or destroy of the last one), and to the UI
    process's end. The bare program closes its window by ending."""
    def key_to_exit(run):
        run.first_load_seconds()
        run.sleep_until(3)
        gone, ended = run.press_key_and_time_exit()
        return {"gone": gone, "ended": ended}
    results = interleaved(key_to_exit)
    gone, ended = field(results, "gone"), field(results, "ended")
    report("key press to no window on the screen", "s", gone)
    report("key press to the UI process's end", "s", ended, goal=1.1)
    report("key press to the saver's windows gone, against the bare program's end", "s",
           dict(ended, saver=gone["saver"]), goal=1.0)


def exit_during_extraction(megabytes=300):
    """The saver alone, against its own figure on a still page: its second
    page is a packaged item of `megabytes` MB (deflated text, so that it is
    both copied and inflated), and the key comes as soon as a file of the
    item shows in the work folder. A run where the item was already written
    by then measures nothing and is left out."""
    content = UserEnvironment()
    try:
        folder = os.path.join(content.root, "content")
        os.makedirs(folder)
        with open(os.path.join(folder, "first.html"), "w") as f:
            f.write("<!DOCTYPE html><html><body style='background:#c00'>first</body></html>")
        with open(os.path.join(folder, "big.html"), "wb") as f:
            for _ in range(megabytes):
                f.write(base64.b64encode(os.urandom(3 << 18)))
        ini = os.path.join(folder, "big.ini")
        with open(ini, "w") as f:
            f.write("[Set]\r\nWebInterval=1\r\n[Web]\r\nfirst.html=1\r\nbig.html=1\r\n")
        saver = os.path.join(content.root, "big.scr")
        subprocess.run([os.path.join(BIN, "websaver-build"), ini, saver], check=True, capture_output=True)
        os.remove(os.path.join(folder, "big.html"))
        figures, late = [], 0
        for _ in range(REPEATS):
            seconds = key_to_exit_while_extracting(saver)
            if seconds is None:
                late += 1
            else:
                figures.append(seconds)
    finally:
        content.cleanup()
    median = f"{statistics.median(figures):.3f} s" if figures else "nothing measured"
    print(f"key press to process exit while a {megabytes} MB page item is extracted, saver only: median {median}; "
          f"runs {['%.3f' % v for v in figures]}" + (f"; {late} runs left out, the item was written first" if late
                                                       else ""))
    sys.stdout.flush()


def key_to_exit_while_extracting(saver):
    user = UserEnvironment()
    x = XServer()
    env = dict(user.env, DISPLAY=x.display, **NO_BUSES)
    try:
        subprocess.run(["xdotool", "mousemove", "400", "300"], env=env, check=True)
        process = subprocess.Popen([saver, "/s"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        work = user.work_folder

        def item_being_written():
            # Once the first page is in place, a new file is the big item's.
            names = os.listdir(work) if os.path.isdir(work) else []
            return "first.html" in names and any(name.startswith((".websaver-", "big.html")) for name in names)
        wait_until(item_being_written, timeout=120, interval=0.005, what="the big item to be written")
        writing = "big.html" not in os.listdir(work)
        pressed = time.monotonic()
        subprocess.run(["xdotool", "key", "x"], env=env, check=True)
        process.wait(timeout=120)
        return time.monotonic() - pressed if writing else None
    finally:
        x.stop()
        user.cleanup()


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


def x_server_note():
    """Says whether the X servers run as a desktop's does, without a reset
    when their last client leaves: with one, every short-lived client such
    as xdotool would wait for the reset."""
    x = XServer()
    try:
        with open(f"/proc/{x.process.pid}/cmdline") as f:
            arguments = f.read().split("\0")
    finally:
        x.stop()
    print(f"the X servers run {'with' if '-noreset' in arguments else 'WITHOUT'} -noreset")


def main():
    global REPEATS, BATCHES, COMPARED
    benches = {"startup": startup, "memory": memory, "cpu-idle": cpu_idle, "cpu-rotation": cpu_rotation,
               "exit": exit_latency, "exit-extraction": exit_during_extraction, "probe": probe,
               "cache-rotation": cache_rotation, "cache-lookup": cache_lookup}
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("which", nargs="*", default=["all"], metavar="|".join([*benches, "all", "soak"]))
    parser.add_argument("--minutes", type=int, default=30, help="length of the soak")
    parser.add_argument("--repeats", type=int, default=REPEATS, help="runs of each program per figure")
    parser.add_argument("--batches", type=int, default=BATCHES, help="batches of runs for the start-up figure")
    parser.add_argument("--saver-config-only", action="store_true",
                        help="leave out the bare program with the engine's defaults")
    args = parser.parse_args()
    unknown = set(args.which) - {*benches, "all", "soak"}
    if unknown:
        parser.error(f"no benchmark called {', '.join(sorted(unknown))}")
    REPEATS = args.repeats
    BATCHES = args.batches
    if args.saver_config_only:
        COMPARED = ["bare-saver", "saver"]
    print(f"load average now: {os.getloadavg()[0]:.2f}")
    x_server_note()
    sandbox_note()
    for which in args.which:
        if which == "soak":
            soak(args.minutes)
        elif which == "all":
            for bench in benches.values():
                bench()
        else:
            benches[which]()


if __name__ == "__main__":
    main()
