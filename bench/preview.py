#!/usr/bin/env python3
"""Benchmark of the preview (`websaver /p <window id>`) against
bench/embed-reference, a minimal GTK program that embeds its window into the
parent the same way and draws the same pixels there (the name and the credit
line, in the same fonts), both under the same Xvfb display (which, as a
desktop's, does not reset between clients) and fresh user folders, into a
152 x 112 parent window made by the tests' helper. The two run in turn, ten
times each by default, each first in every other round.

Printed, each as the median (min to max) of the runs, with the ratio
preview / reference of the medians and run by run, against the goal of at
most 1.05:
  - the time from the start of the program to its first frame drawn inside
    the parent (the parent's last pixel turning from its grey to black), read
    back from the X server every moment;
  - the proportional set size (PSS) of the process, and of everything it
    started, while the preview shows; the preview starts no web engine, so
    there is nothing below it;
and for the preview alone, the time from the parent's destruction to the
process's end.

    bench/preview.py [--repeats N]

Run scripts/build.sh first. Not part of the tests.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
from figures import ratios, spread, verdict  # noqa: E402
from harness import UserEnvironment, XServer, process_tree  # noqa: E402
from x_client import Display  # noqa: E402

BIN = os.environ.get("WEBSAVER_BIN_DIR", os.path.join(ROOT, "build", "bin"))
SAVER = os.path.join(BIN, "websaver")
REFERENCE = os.path.join(BIN, "embed-reference")
PARENT = os.path.join(BIN, "test-parent-window")
WIDTH, HEIGHT = 152, 112
GREY = 0x808080


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            pass
    return total


class Bench:
    def __init__(self):
        self.user = UserEnvironment()
        self.x = XServer()
        self.env = dict(self.user.env, DISPLAY=self.x.display)
        self.reader = Display(self.x.display)
        folder = os.path.join(self.user.root, "saver")
        os.makedirs(folder)
        self.saver = os.path.join(folder, "Ocean Waves.scr")
        shutil.copy(SAVER, self.saver)

    def close(self):
        self.reader.close()
        self.x.stop()
        self.user.cleanup()

    def parent(self):
        process = subprocess.Popen([PARENT, str(WIDTH), str(HEIGHT)], env=self.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)
        return process, int(process.stdout.readline())

    def run_once(self, command, ends_with_parent):
        """Seconds to the first frame, PSS in KiB, the process tree, and with
        `ends_with_parent` the seconds from the parent's end to the process's
        end."""
        parent, window = self.parent()
        started = time.monotonic()
        process = subprocess.Popen(command + [str(window)], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        while self.reader.pixel(window, WIDTH - 1, HEIGHT - 1) == GREY:
            if process.poll() is not None:
                raise RuntimeError(f"{command[0]} ended before it drew")
            if time.monotonic() - started > 60:
                raise RuntimeError(f"{command[0]} drew nothing within a minute")
        first_frame = time.monotonic() - started
        time.sleep(1)  # settled, as a preview pane shows it
        tree = process_tree(process.pid)
        memory = pss_kib(tree)

        ended = None
        if ends_with_parent:
            parent.stdin.write("destroy\n")
            parent.stdin.flush()
            parent.stdout.readline()
            destroyed = time.monotonic()
            try:
                process.wait(timeout=10)
                ended = time.monotonic() - destroyed
            except subprocess.TimeoutExpired:
                pass
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            process.wait()
        parent.stdin.close()
        parent.wait()
        return first_frame, memory, tree, ended


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", "--runs", type=int, default=10, help="runs of each program")
    args = parser.parse_args()
    for program in (SAVER, REFERENCE, PARENT):
        if not os.path.exists(program):
            sys.exit(f"{program} is missing: run scripts/build.sh first")

    bench = Bench()
    try:
        results = {"preview": [], "reference": []}
        # Each program, and whether it ends with its parent.
        programs = {"preview": ([bench.saver, "/p"], True), "reference": ([REFERENCE], False)}
        # Each goes first in every other round, so that neither is always
        # the one started right after the other's end.
        for round in range(args.repeats):
            for name in ("preview", "reference") if round % 2 == 0 else ("reference", "preview"):
                results[name].append(bench.run_once(*programs[name]))
    finally:
        bench.close()

    print(f"{args.repeats} interleaved runs each, median (min to max)")
    for title, unit, index, scale, digits in (("first frame inside the parent", "ms", 0, 1000, 1),
                                              ("PSS while showing", "KiB", 1, 1, 0)):
        preview, reference = ([r[index] * scale for r in results[name]] for name in ("preview", "reference"))
        of_medians, per_run = ratios(preview, reference)
        print(f"{title}: preview {spread(preview, digits)} {unit}, reference {spread(reference, digits)} {unit}")
        print(f"    ratio of the medians {of_medians:.3f}, run by run {spread(per_run)}; {verdict(of_medians, 1.05)}")
    trees = {name: sorted(set(n for r in runs for n in r[2].values())) for name, runs in results.items()}
    ends = [r[3] for r in results["preview"] if r[3] is not None]
    print(f"processes: preview {trees['preview']}, reference {trees['reference']}")
    if ends:
        print(f"parent destroyed to preview ended: {spread([end * 1000 for end in ends], 1)} ms "
              f"({len(ends)} of {args.repeats} ended by themselves)")
    else:
        print("the preview never ended by itself after its parent")


if __name__ == "__main__":
    main()
