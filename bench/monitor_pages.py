#!/usr/bin/env python3
"""Memory of a page of its own on every monitor. The saver runs with
WebMonitorPages on Xorg with the dummy driver (so as root) on one, two and
three monitors of 1024x600, each monitor showing a still page of its own from
a file, and the proportional set size (PSS) of its whole process tree is read
a while after every monitor shows its page. The one-monitor run is the
reference.

For each number of monitors it prints the median PSS with the range of the
runs, and its ratio to one monitor (of the medians and run by run). Then what
each window past the first costs, against the PSS of the page processes in
the one-monitor run (with the sandbox's wrappers): another monitor's window
should cost about one page process (goal <= 1.25 of it).

    bench/monitor_pages.py [--repeats 5] [--settle 10]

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
from figures import ratios, spread, verdict  # noqa: E402
from harness import UserEnvironment, process_tree, wait_until, without_container_markers  # noqa: E402

BIN = os.environ.get("WEBSAVER_BIN_DIR", os.path.join(ROOT, "build", "bin"))
SAVER = os.path.join(BIN, "websaver")
MODE = "1024x600"
COLOURS = {"#FF0000": "red", "#00FF00": "lime", "#0000FF": "blue"}


def page(colour):
    """A still page with some text, in one colour that tells it has been drawn."""
    return (f"<!DOCTYPE html><html><body style='margin:0;height:100vh;font:16px sans-serif;background:{colour}'>"
            + "".join(f"<p>Paragraph {i}: the quick brown fox jumps over the lazy dog.</p>" for i in range(10))
            + "</body></html>")


def centre_colour(env, monitor):
    left, top, width, height = monitor
    out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{left + width // 2}+{top + 8}", "-depth", "8",
                          "txt:-"], env=env, capture_output=True, text=True).stdout
    return out.strip().splitlines()[-1].split()[2] if out.strip() else ""


def pss_kb(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            continue
    return total


def run(monitor_count, settle):
    """(PSS of the saver's tree, PSS of its page processes with their
    wrappers), in MB."""
    user = UserEnvironment()
    xorg = DummyXorg()
    saver = None
    try:
        monitors = xorg.set_monitors(*[MODE] * monitor_count)
        env = dict(user.env, DISPLAY=xorg.display)
        folder = os.path.join(user.root, "saver")
        os.makedirs(folder)
        lines = ["[Set]", "WebInterval=3600", "WebMonitorPages=1", "WebShowStatus=0", "[Web]"]
        for name in COLOURS.values():
            path = os.path.join(folder, f"{name}.html")
            with open(path, "w") as f:
                f.write(page(name))
            lines.append(f"{path}=1")
        executable = os.path.join(folder, "bench.scr")
        shutil.copy(SAVER, executable)
        with open(os.path.join(folder, "bench.002"), "w") as f:
            f.write("\n".join(lines) + "\n")
        command = without_container_markers([executable, "/s"], os.path.join(user.root, "root"))
        saver = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        expected = list(COLOURS)[:monitor_count]
        wait_until(lambda: [centre_colour(env, m) for m in monitors] == expected, timeout=120, interval=0.2,
                   what="every monitor's page")
        time.sleep(settle)
        if saver.poll() is not None:
            raise RuntimeError("the saver ended during the measurement")
        tree = process_tree(saver.pid)
        pages = [pid for pid, name in tree.items() if name.startswith(("WebKitWebProces", "bwrap"))]
        return pss_kb(tree) / 1024, pss_kb(pages) / 1024
    finally:
        if saver and saver.poll() is None:
            saver.terminate()
            saver.wait(timeout=20)
        xorg.stop()
        user.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeats", type=int, default=5, help="runs of each number of monitors")
    parser.add_argument("--settle", type=float, default=10, help="seconds from every page shown to the reading")
    args = parser.parse_args()
    counts = (1, 2, 3)
    runs = {count: [] for count in counts}
    for _ in range(args.repeats):
        for count in counts:
            runs[count].append(run(count, args.settle))
    print(f"tree PSS with a page of its own on every monitor ({MODE} each), {args.settle:g} s after every page "
          f"shows, {args.repeats} runs:")
    trees = {count: [r[0] for r in runs[count]] for count in counts}
    for count in counts:
        median, by_run = ratios(trees[count], trees[1])
        print(f"  {count} monitor{'s' if count > 1 else ' '}  {spread(trees[count], 1)} MB   "
              f"ratio to one monitor {median:.3f}, runs {['%.3f' % r for r in by_run]}")
    page_processes = [r[1] for r in runs[1]]
    per_window = [(three - one) / 2 for three, one in zip(trees[3], trees[1])]
    cost = statistics.median(per_window) / statistics.median(page_processes)
    print(f"each window past the first costs {spread(per_window, 1)} MB; the one-monitor run's page processes "
          f"hold {spread(page_processes, 1)} MB")
    print(f"a window against a page process: {cost:.3f} ({verdict(round(cost, 3), 1.25)})")


if __name__ == "__main__":
    main()
