#!/usr/bin/env python3
"""Benchmarks of the background music, each against a reference run in the
same script:

  decode  the decoder library's decode of a four-minute MP3 into a WAV file
          (bench/DecodeToWav.cpp) against Debian's `mpg123 -w` on the same
          file, timed by hyperfine; goal: at most 1.05 x.
  cpu     CPU time of the whole saver process tree over 30 s while it plays
          an MP3 to the default audio output (a PulseAudio server of the
          bench's own with a null sink) against the same saver with its music
          switched off; medians of three runs each; goal: playing adds under
          3 % of one core.

    bench/music.py [decode|cpu|all]

Run scripts/build.sh first. Not part of the tests.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
from harness import UserEnvironment, XServer, process_tree, wait_until  # noqa: E402
from proc_times import cpu_seconds_of  # noqa: E402

BIN = os.environ.get("WEBSAVER_BIN_DIR", os.path.join(ROOT, "build", "bin"))
DECODE = os.path.join(BIN, "websaver-bench-decode")
BUILDER = os.path.join(BIN, "websaver-build")
CPU_SECONDS = 30


def make_mp3(folder, seconds, bitrate=192):
    wav = os.path.join(folder, "music.wav")
    mp3 = os.path.join(folder, "music.mp3")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "sine", "200-2000",
                    "sine", "330", "vol", "0.4"], check=True)
    subprocess.run(["lame", "--quiet", "-b", str(bitrate), wav, mp3], check=True)
    os.remove(wav)
    return mp3


def decode():
    folder = tempfile.mkdtemp(prefix="websaver-bench-music-")
    try:
        mp3 = make_mp3(folder, 240)
        ours, reference = os.path.join(folder, "ours.wav"), os.path.join(folder, "mpg123.wav")
        results = os.path.join(folder, "hyperfine.json")
        subprocess.run(["hyperfine", "--style", "none", "--warmup", "2", "--runs", "15", "--export-json", results,
                        "-n", "libmpegdll", f"{DECODE} {mp3} {ours}",
                        "-n", "mpg123 -w", f"mpg123 -q -w {reference} {mp3}"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(results) as f:
            runs = {r["command"]: r for r in json.load(f)["results"]}
        mine, theirs = runs["libmpegdll"], runs["mpg123 -w"]
        same = open(ours, "rb").read() == open(reference, "rb").read()
        # CPU time (user + system) holds steadier than wall time on a busy machine.
        mine_cpu, theirs_cpu = mine["user"] + mine["system"], theirs["user"] + theirs["system"]
        print(f"decode 4 min MP3 (192 kbit/s) to WAV: libmpegdll {mine['median'] * 1000:.0f} ms "
              f"(mean {mine['mean'] * 1000:.0f} ± {mine['stddev'] * 1000:.0f}), "
              f"mpg123 -w {theirs['median'] * 1000:.0f} ms "
              f"(mean {theirs['mean'] * 1000:.0f} ± {theirs['stddev'] * 1000:.0f}); "
              f"ratio of medians {mine['median'] / theirs['median']:.3f} (goal <= 1.05); "
              f"CPU {mine_cpu * 1000:.0f} ms vs {theirs_cpu * 1000:.0f} ms, ratio {mine_cpu / theirs_cpu:.3f}; "
              f"files identical: {same}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class SoundServer:
    def __init__(self, env):
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
             "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=bench"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0,
                   timeout=20, what="the sound server")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def saver_cpu(play_music):
    user = UserEnvironment()
    x = XServer()
    env = dict(user.env, DISPLAY=x.display)
    sound = SoundServer(env)
    try:
        content = os.path.join(user.root, "content")
        os.makedirs(content)
        make_mp3(content, CPU_SECONDS + 30)
        with open(os.path.join(content, "page.html"), "w") as f:
            f.write("<!DOCTYPE html><html><body style='background:#357'><h1>Music</h1></body></html>")
        ini = os.path.join(content, "bench.ini")
        with open(ini, "w") as f:
            f.write(f"[Set]\nWebInterval=3600\nPlayMusic={int(play_music)}\n[Web]\npage.html=1\n"
                    "[Music]\nmusic.mp3=1\n")
        saver = os.path.join(user.root, "bench.scr")
        subprocess.run([BUILDER, ini, saver], check=True, capture_output=True)
        subprocess.run(["xdotool", "mousemove", "400", "300"], env=env, check=True)
        process = subprocess.Popen([saver, "/s"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # Past start-up and the first page, then the measured window.
            time.sleep(10)
            if play_music:
                out = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True,
                                     text=True).stdout
                assert out.strip(), "the saver plays nothing"
            start = cpu_seconds_of(process_tree(process.pid))
            time.sleep(CPU_SECONDS)
            return (cpu_seconds_of(process_tree(process.pid)) - start) / CPU_SECONDS * 100
        finally:
            process.terminate()
            process.wait()
    finally:
        sound.stop()
        x.stop()
        user.cleanup()


def cpu():
    playing, silent = [], []
    for _ in range(3):
        playing.append(saver_cpu(True))
        silent.append(saver_cpu(False))
    p, s = statistics.median(playing), statistics.median(silent)
    print(f"saver tree CPU over {CPU_SECONDS} s, % of one core: playing an MP3 {p:.2f} "
          f"(runs {', '.join(f'{v:.2f}' for v in playing)}), music off {s:.2f} "
          f"(runs {', '.join(f'{v:.2f}' for v in silent)}); playing adds {p - s:.2f} points (goal < 3); "
          f"ratio {p / s if s else float('inf'):.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bench", nargs="?", default="all", choices=["decode", "cpu", "all"])
    which = parser.parse_args().bench
    if which in ("decode", "all"):
        decode()
    if which in ("cpu", "all"):
        cpu()


if __name__ == "__main__":
    main()
