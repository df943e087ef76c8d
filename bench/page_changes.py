#!/usr/bin/env python3
"""How pages change and scroll, measured on the screen and in /proc:

  changes     a loopback server's pages are white with one large picture
              over all of them, red on one page and blue on the next, that
              arrives 1.5 s after its page. Over 20 page changes the centre
              of the screen is read 40 times a second, and every sample that
              shows neither a whole page (its picture) is counted: for the
              saver with seamless changes (goal: 0), the saver without them
              (WebSeamless=0), and the bare engine navigating the same pages
              one second after each load (bench/bare-webkit --saver-config).
  memory      the saver's tree PSS while the next page loads behind the shown
              one (a second after each of its requests, while its picture is
              still on the way), against the same saver showing a still page
              (goal: at most 1.3).
  scroll-cpu  tree CPU and the UI process's main-thread wake-ups over 20 s of
              a page ten screens high scrolling (WebAutoScroll=1), against the
              same page standing still.

Every program runs under its own Xvfb display in fresh user folders, without
a session bus, the page processes in their sandbox (where a container's
marker files would keep it out, in a root without them: that needs root).

    bench/page_changes.py [--changes N] [--repeats N] [changes|memory|scroll-cpu|all] ...

From a fresh clone: scripts/install-deps.sh, scripts/build.sh, then this.
Not part of the tests.
"""

import argparse
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import threading
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
from figures import ratio, spread, verdict  # noqa: E402
from proc_times import cpu_seconds_of, times_run  # noqa: E402
from x_client import Display  # noqa: E402
from harness import (LoopbackServer, UserEnvironment, XServer, process_tree, wait_until,  # noqa: E402
                     without_container_markers)

BIN = os.environ.get("WEBSAVER_BIN_DIR", os.path.join(ROOT, "build", "bin"))
SAVER = os.path.join(BIN, "websaver")
BARE = os.path.join(BIN, "bare-webkit")
NO_BUSES = {"DBUS_SESSION_BUS_ADDRESS": "disabled:", "NO_AT_BRIDGE": "1", "WEBKIT_A11Y_BUS_ADDRESS": ""}
SCREEN = (1024, 768)
PICTURE_DELAY = 1.5
SAMPLE_SECONDS = 0.025
PAGE_COLOURS = {"red": 0xFF0000, "blue": 0x0000FF}


def png(width, height, rgb):
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class SlowPictures(LoopbackServer):
    """/page/COLOUR: a white page under one picture of that colour, 2048x1536
    pixels stretched over the window, which comes PICTURE_DELAY s after the
    page. The time of every page request is kept."""

    def __init__(self):
        self.pictures = {name: png(2048, 1536, value.to_bytes(3, "big")) for name, value in PAGE_COLOURS.items()}
        self.page_requests = []
        self.stopping = threading.Event()
        super().__init__()

    def answer(self, handler, head):
        if handler.path.startswith("/picture/"):
            self.stopping.wait(PICTURE_DELAY)
            body, kind = self.pictures[handler.path.split("/")[2].split("?")[0]], "image/png"
        else:
            if not head:
                self.page_requests.append(time.monotonic())
            colour = handler.path.rsplit("/", 1)[-1]
            body = (f"<!DOCTYPE html><html><body style='margin:0;background:white'><img style='display:block;"
                    f"width:100vw;height:100vh' src='/picture/{colour}?{len(self.page_requests)}'></body>"
                    f"</html>").encode()
            kind = "text/html"
        handler.send_response(200)
        handler.send_header("Content-Type", kind)
        handler.send_header("Content-Length", str(len(body)))
        handler.send_header("Cache-Control", "no-store")
        handler.end_headers()
        if not head:
            try:
                handler.wfile.write(body)
            except ConnectionError:
                pass

    def stop(self):
        self.stopping.set()
        super().stop()


class Program:
    """The saver with `settings` showing `pages`, or with `bare` the bare
    engine navigating them, on a display of its own."""

    def __init__(self, pages, bare=False, **settings):
        self.user = UserEnvironment()
        self.x = XServer(*SCREEN)
        self.env = dict(self.user.env, DISPLAY=self.x.display, **NO_BUSES)
        if bare:
            command = [BARE, "--saver-config", str(settings.get("WebInterval", 1)), *pages]
        else:
            folder = os.path.join(self.user.root, "saver")
            os.makedirs(folder)
            executable = os.path.join(folder, "bench.scr")
            shutil.copy(SAVER, executable)
            with open(os.path.join(folder, "bench.002"), "w") as f:
                f.write("[Set]\n" + "".join(f"{key}={value}\n" for key, value in settings.items()) + "[Web]\n" +
                        "".join(f"{page}=1\n" for page in pages))
            command = [executable, "/s"]
        subprocess.run(["xdotool", "mousemove", "400", "300"], env=self.env, check=True)
        self.process = subprocess.Popen(without_container_markers(command, os.path.join(self.user.root, "root")),
                                        env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started = time.monotonic()

    def ui_process(self):
        """The program itself, below the root without the container markers
        when there is one."""
        tree = process_tree(self.process.pid)
        named = [pid for pid, name in tree.items() if name in ("bench.scr", "bare-webkit")]
        return min(named) if named else self.process.pid

    def pss_mb(self):
        total = 0
        for pid in process_tree(self.process.pid):
            try:
                with open(f"/proc/{pid}/smaps_rollup") as f:
                    total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            except OSError:
                continue
        return total / 1024

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.x.stop()
        self.user.cleanup()


def count_partial_frames(program, changes, timeout=300):
    """Samples the centre until `changes` page changes were seen; returns the
    samples that showed no whole page after the first one appeared."""
    display = Display(program.x.display)
    try:
        wait_until(lambda: display.pixel(display.root, SCREEN[0] // 2, SCREEN[1] // 2) in PAGE_COLOURS.values(),
                   timeout=120, interval=SAMPLE_SECONDS, what="the first page")
        shown, seen, partial, samples = None, 0, 0, 0
        began = time.monotonic()
        deadline = began + timeout
        while seen < changes and time.monotonic() < deadline:
            value = display.pixel(display.root, SCREEN[0] // 2, SCREEN[1] // 2)
            samples += 1
            if value in PAGE_COLOURS.values():
                if shown is not None and value != shown:
                    seen += 1
                shown = value
            else:
                partial += 1
            time.sleep(SAMPLE_SECONDS)
        return partial, samples, seen, samples / (time.monotonic() - began)
    finally:
        display.close()


def changes_figure(arguments):
    print(f"samples showing neither whole page over {arguments.changes} page changes, sampled every "
          f"{SAMPLE_SECONDS * 1000:.0f} ms at the centre, {arguments.repeats} runs each:")
    results = {}
    for name, options in (("saver, WebSeamless=1", {}), ("saver, WebSeamless=0", {"WebSeamless": 0}),
                          ("bare engine", {"bare": True})):
        counts = []
        for _ in range(arguments.repeats):
            server = SlowPictures()
            program = Program([server.url("/page/red"), server.url("/page/blue")], WebInterval=1, **options)
            try:
                partial, samples, seen, rate = count_partial_frames(program, arguments.changes)
            finally:
                program.stop()
                server.stop()
            counts.append(partial)
            print(f"    {name}: {partial} of {samples} samples ({rate:.0f} a second) over {seen} changes",
                  flush=True)
        results[name] = counts
    for name, counts in results.items():
        print(f"    {name}: median {statistics.median(counts)}")
    print(f"    saver with seamless changes, goal 0: {'met' if max(results['saver, WebSeamless=1']) == 0 else 'missed'}")


def memory_figure(arguments):
    at_change, still = [], []
    for _ in range(arguments.repeats):
        server = SlowPictures()
        pages = [server.url("/page/red"), server.url("/page/blue")]
        program = Program(pages, WebInterval=1)
        try:
            figures = []
            for request in range(2, 2 + arguments.changes):
                wait_until(lambda: len(server.page_requests) >= request, timeout=120, what="the next page")
                time.sleep(max(0.0, server.page_requests[request - 1] + 1.0 - time.monotonic()))
                figures.append(program.pss_mb())
            at_change.append(statistics.median(figures))
        finally:
            program.stop()
            server.stop()
        server = SlowPictures()
        program = Program([server.url("/page/red")], WebInterval=3600)
        try:
            wait_until(lambda: server.page_requests, timeout=120, what="the page")
            time.sleep(10)
            still.append(statistics.median(program.pss_mb() for _ in range(3)))
        finally:
            program.stop()
            server.stop()
    print(f"tree PSS, {arguments.repeats} runs each, median (min to max):")
    print(f"    while the next page loads behind the shown one: {spread(at_change, 1)} MB")
    print(f"    a still page: {spread(still, 1)} MB")
    value = ratio(statistics.median(at_change), statistics.median(still))
    print(f"    ratio {value:.3f}; {verdict(value, 1.3)}", flush=True)


def tall_page(folder):
    path = os.path.join(folder, "tall.html")
    colours = ["#c0392b", "#27ae60", "#2980b9", "#8e44ad", "#f39c12"] * 2
    bands = "".join(f"<div style='height:100vh;background:{c};font:64px sans-serif;color:white'>band {i + 1}</div>"
                    for i, c in enumerate(colours))
    with open(path, "w") as f:
        f.write(f"<!DOCTYPE html><html><body style='margin:0'>{bands}</body></html>")
    return path


def scroll_cpu_figure(arguments):
    figures = {"scrolling": ([], []), "standing still": ([], [])}
    for _ in range(arguments.repeats):
        for name, scroll in (("scrolling", 1), ("standing still", 0)):
            user_root = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"page-changes-{os.getpid()}")
            os.makedirs(user_root, exist_ok=True)
            program = Program([tall_page(user_root)], WebInterval=30, WebAutoScroll=scroll)
            try:
                # The pause at the top is 3 s: from 5 s on the page scrolls.
                time.sleep(max(0.0, program.started + 5 - time.monotonic()))
                ui = program.ui_process()
                tree = process_tree(program.process.pid)
                cpu, wakes = cpu_seconds_of(tree), times_run(ui).get(ui, 0)
                time.sleep(20)
                tree = process_tree(program.process.pid)
                figures[name][0].append(cpu_seconds_of(tree) - cpu)
                figures[name][1].append((times_run(ui).get(ui, 0) - wakes) / 20)
            finally:
                program.stop()
                shutil.rmtree(user_root, ignore_errors=True)
    print(f"a page ten screens high over 20 s, {arguments.repeats} runs each, median (min to max):")
    for name, (cpu, wakes) in figures.items():
        print(f"    {name}: tree CPU {spread(cpu, 2)} s, UI main thread woken {spread(wakes, 1)} times a second")
    scrolling, still = (statistics.median(figures[name][0]) for name in ("scrolling", "standing still"))
    print(f"    tree CPU scrolling against standing still: {ratio(scrolling, still):.2f}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--changes", type=int, default=20)
    parser.add_argument("--repeats", type=int, default=1)
    parser.add_argument("figures", nargs="*", default=["all"],
                        choices=["changes", "memory", "scroll-cpu", "all"])
    arguments = parser.parse_args()
    chosen = ["changes", "memory", "scroll-cpu"] if "all" in arguments.figures else arguments.figures
    for figure in chosen:
        {"changes": changes_figure, "memory": memory_figure, "scroll-cpu": scroll_cpu_figure}[figure](arguments)


if __name__ == "__main__":
    main()
