#!/usr/bin/env python3
"""Cost of the monitor covers' copy. The saver runs on three monitors (Xorg
with the dummy driver, so as root), its web window on the first and a cover
on each of the other two, in three ways:

    off     ImageSameMonitor off: black covers, no copy
    mirror  ImageSameMonitor on: each cover copies the web window every 25 ms
            on the X server (XRender)
    naive   ImageSameMonitor off, and bench/naive-cover mirrors the web window
            into the same covers by reading its pixels back, scaling them in
            the client and sending them again, every 25 ms per cover

For each it prints the CPU seconds per second of the saver's process tree,
of the naive copier and of the X server (which does the server-side copy's
work, so it is counted), medians of three runs. The copy's cost is a run's
total minus the total with the copy off.

    bench/covers.py [--seconds 20] [--monitors 800x600,1024x600,1280x720]

Run scripts/build.sh first. Not part of the tests.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
from dummy_xorg import DummyXorg  # noqa: E402
from harness import UserEnvironment, process_tree, wait_until  # noqa: E402
from proc_times import cpu_seconds_of  # noqa: E402

BIN = os.environ.get("WEBSAVER_BIN_DIR", os.path.join(ROOT, "build", "bin"))
SAVER = os.path.join(BIN, "websaver")
NAIVE = os.path.join(BIN, "naive-cover")

# A static page with text, a gradient and shapes, and a red mark that tells
# the benchmark it has been drawn.
PAGE = ("<!DOCTYPE html><html><body style='margin:0;font:16px sans-serif;"
        "background:linear-gradient(135deg,#fff,#8ac)'>"
        "<div style='width:100px;height:100px;background:red'></div>"
        "<svg width='400' height='200'><circle cx='100' cy='100' r='80' fill='teal'/>"
        "<rect x='220' y='40' width='160' height='120' fill='orange'/></svg>"
        + "".join(f"<p>Paragraph {i}: the quick brown fox jumps over the lazy dog.</p>" for i in range(15))
        + "</body></html>")


def window_areas(env):
    """The saver's windows on screen: {(left, top): window id}."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", r"^bench\.scr$"], env=env,
                           capture_output=True, text=True).stdout.split()
    areas = {}
    for window in found:
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env, capture_output=True,
                               text=True).stdout
        values = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
        areas[(int(values["X"]), int(values["Y"]))] = window
    return areas


def red_mark_shown(env):
    out = subprocess.run(["import", "-window", "root", "-crop", "1x1+50+50", "-depth", "8", "txt:-"], env=env,
                         capture_output=True, text=True).stdout
    return "#FF0000" in out


def run(kind, modes, seconds):
    """CPU seconds per second of (saver tree, naive copier, X server); the
    naive copier's rate is printed as it goes."""
    user = UserEnvironment()
    xorg = DummyXorg()
    copier = saver = None
    try:
        monitors = xorg.set_monitors(*modes)
        env = dict(user.env, DISPLAY=xorg.display)
        folder = os.path.join(user.root, "saver")
        os.makedirs(folder)
        with open(os.path.join(folder, "page.html"), "w") as f:
            f.write(PAGE)
        executable = os.path.join(folder, "bench.scr")
        shutil.copy(SAVER, executable)
        with open(os.path.join(folder, "bench.002"), "w") as f:
            f.write(f"[Set]\nWebInterval=3600\nImageSameMonitor={int(kind == 'mirror')}\n"
                    f"[Web]\n{folder}/page.html=1\n")
        saver = subprocess.Popen([executable, "/s"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: len(window_areas(env)) == len(monitors), timeout=60, what="the window and its covers")
        wait_until(lambda: red_mark_shown(env), timeout=60, what="the page")
        if kind == "naive":
            areas = window_areas(env)
            covers = [areas[(m[0], m[1])] for m in monitors[1:]]
            copier = subprocess.Popen([NAIVE, areas[(0, 0)], *covers], env=env, stdout=subprocess.PIPE, text=True)
        # Start-up work settles before the measured time.
        time.sleep(3)
        groups = (lambda: process_tree(saver.pid), lambda: [copier.pid] if copier else [],
                  lambda: [xorg.process.pid])
        before = [cpu_seconds_of(pids()) for pids in groups]
        started = time.monotonic()
        time.sleep(seconds)
        after = [cpu_seconds_of(pids()) for pids in groups]
        elapsed = time.monotonic() - started
        if saver.poll() is not None:
            raise RuntimeError("the saver ended during the measurement")
        if copier:
            copier.terminate()
            print(f"    naive copier: {copier.communicate(timeout=20)[0].strip()} (two covers at 40 a second: 80)")
        return [(a - b) / elapsed for a, b in zip(after, before)]
    finally:
        for process in (copier, saver):
            if process and process.poll() is None:
                process.terminate()
                process.wait(timeout=20)
        xorg.stop()
        user.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=20, help="measured time of each run")
    parser.add_argument("--monitors", default="800x600,1024x600,1280x720",
                        help="three monitor modes, the first one primary")
    args = parser.parse_args()
    modes = args.monitors.split(",")
    kinds = ("off", "mirror", "naive")
    runs = {kind: [] for kind in kinds}
    for _ in range(3):
        for kind in kinds:
            runs[kind].append(run(kind, modes, args.seconds))
    print(f"cover copy on monitors {' + '.join(modes)}, CPU seconds per second, medians of 3 runs of "
          f"{args.seconds:g} s:")
    totals = {}
    for kind in kinds:
        saver, copier, server = (statistics.median(r[i] for r in runs[kind]) for i in range(3))
        totals[kind] = statistics.median(sum(r) for r in runs[kind])
        print(f"  {kind:6}  saver {saver:.3f}  copier {copier:.3f}  X server {server:.3f}  total {totals[kind]:.3f}"
              f"   runs {['%.3f' % sum(r) for r in runs[kind]]}")
    mirror = totals["mirror"] - totals["off"]
    naive = totals["naive"] - totals["off"]
    print(f"mirroring with two covers costs {mirror:.3f} of one core (goal <= 0.25: "
          f"{'met' if mirror <= 0.25 else 'missed'})")
    print(f"against the naive copy's {naive:.3f}: ratio {mirror / naive:.3f} (goal <= 0.25: "
          f"{'met' if mirror / naive <= 0.25 else 'missed'})")


if __name__ == "__main__":
    main()
