"""Background music of the running saver: the real binary under Xvfb plays
its Music list to a sound server of the test's own, whose output is recorded
and told apart by pitch; and without any audio output it runs silently."""

import array
import os
import shutil
import subprocess
import time
import unittest

from harness import SaverTestCase, WEBSAVER, WEBSAVER_BUILD, wait_until

RECORD_RATE = 8000
WINDOW = RECORD_RATE // 20  # 50 ms


def make_tone(folder, name, frequency, seconds, bitrate=None):
    """A sine tone as a WAV file, or as an MP3 file when a bit rate is given."""
    wav = os.path.join(folder, name if bitrate is None else name + ".wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "sine", str(frequency),
                    "vol", "0.5"], check=True)
    if bitrate is None:
        return wav
    mp3 = os.path.join(folder, name)
    subprocess.run(["lame", "--quiet", "-b", str(bitrate), wav, mp3], check=True)
    os.remove(wav)
    return mp3


def tones_heard(samples):
    """The pitches in a recording, in order: each run of 50 ms windows that
    carry sound, as its median frequency from zero crossings and its length
    in seconds."""
    runs, current = [], []
    for start in range(0, len(samples) - WINDOW + 1, WINDOW):
        window = samples[start:start + WINDOW]
        loud = max(abs(s) for s in window) > 2000
        if loud:
            crossings = sum(1 for a, b in zip(window, window[1:]) if (a < 0) != (b < 0))
            frequency = crossings / 2 / (WINDOW / RECORD_RATE)
            if current and abs(frequency - current[-1]) > current[-1] * 0.15:
                runs.append(current)
                current = []
            current.append(frequency)
        elif current:
            runs.append(current)
            current = []
    if current:
        runs.append(current)
    # A run shorter than 0.3 s is an edge, not an item; two runs of one pitch
    # are one item with a gap (the sound server ran late on a busy machine).
    tones = []
    for run in (run for run in runs if len(run) >= 6):
        pitch, seconds = sorted(run)[len(run) // 2], len(run) * WINDOW / RECORD_RATE
        if tones and abs(pitch - tones[-1][0]) <= tones[-1][0] * 0.15:
            tones[-1] = (tones[-1][0], tones[-1][1] + seconds)
        else:
            tones.append((pitch, seconds))
    return tones


class SoundServer:
    """A PulseAudio server of the test's own with one null sink, found by
    clients through the test's XDG_RUNTIME_DIR, and a recorder on that sink's
    monitor that writes 16-bit mono samples at 8 kHz."""

    def __init__(self, env, folder):
        self.env = env
        self.server = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
             "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=recorder",
             "--log-target=stderr", "--log-level=error"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0,
                   timeout=20, what="the sound server")
        self.path = os.path.join(folder, "recording.raw")
        self.output = open(self.path, "wb")
        self.recorder = subprocess.Popen(
            ["parec", "--device=recorder.monitor", "--format=s16le", f"--rate={RECORD_RATE}", "--channels=1",
             "--latency-msec=50"], env=env, stdout=self.output, stderr=subprocess.DEVNULL)

    def samples(self):
        self.output.flush()
        data = array.array("h")
        with open(self.path, "rb") as f:
            raw = f.read()
        data.frombytes(raw[:len(raw) // 2 * 2])
        return data

    def clients(self):
        out = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=self.env, capture_output=True,
                             text=True).stdout
        return [line for line in out.splitlines() if line.strip()]

    def stop(self):
        for process in (self.recorder, self.server):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.output.close()


class MusicTest(SaverTestCase):

    with_display = True

    def setUp(self):
        super().setUp()
        self.content = os.path.join(self.user.root, "content")
        os.makedirs(self.content)
        with open(os.path.join(self.content, "page.html"), "w") as f:
            f.write("<!DOCTYPE html><html><body style='margin:0;background:lime'></body></html>")

    def packaged_saver(self, music, **settings):
        ini = os.path.join(self.content, "music.ini")
        lines = ["[Set]"] + [f"{key}={int(value)}" for key, value in settings.items()]
        lines += ["[Web]", "page.html=1", "[Music]"] + [f"{os.path.basename(path)}=1" for path in music]
        with open(ini, "w") as f:
            f.write("\n".join(lines) + "\n")
        executable = os.path.join(self.user.root, "music.scr")
        built = subprocess.run([WEBSAVER_BUILD, ini, executable], capture_output=True, timeout=60)
        self.assertEqual(built.returncode, 0, built.stderr)
        return executable

    def unpackaged_saver(self, music, **settings):
        """The runtime next to its settings file, naming files on disk."""
        folder = os.path.join(self.user.root, "saver")
        os.makedirs(folder)
        executable = os.path.join(folder, "test.scr")
        shutil.copy(WEBSAVER, executable)
        lines = ["[Set]"] + [f"{key}={int(value)}" for key, value in settings.items()]
        lines += ["[Web]", os.path.join(self.content, "page.html") + "=1", "[Music]"] + [f"{p}=1" for p in music]
        with open(os.path.join(folder, "test.002"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return executable

    def assert_heard_whole(self, heard, frequencies, seconds):
        """Each tone in order, each played through: none cut short. A busy
        machine may lose a moment of a tone, never most of it."""
        self.assertEqual(len(heard), len(frequencies), heard)
        for (frequency, length), expected in zip(heard, frequencies):
            self.assertAlmostEqual(frequency, expected, delta=expected * 0.08, msg=heard)
            self.assertGreater(length, seconds * 0.6, heard)

    def end_saver(self, process):
        subprocess.run(["xdotool", "key", "x"], env=self.env, check=True)
        wait_until(lambda: process.poll() is not None, what="the saver to end")
        stderr = process.stderr.read().decode(errors="replace")
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
        return stderr

    def test_packaged_saver_plays_two_mp3_files_and_a_wav_file_in_order(self):
        music = [make_tone(self.content, "first.mp3", 440, 2.5, bitrate=128),
                 make_tone(self.content, "second.mp3", 660, 2.5, bitrate=64),
                 make_tone(self.content, "third.wav", 990, 2.5)]
        sound = SoundServer(self.env, self.user.root)
        self.addCleanup(sound.stop)
        process = self.start(self.packaged_saver(music, LoopMusic=False), "/s")

        # Each item follows the end of the one before: three pitches in order.
        wait_until(lambda: len(tones_heard(sound.samples())) >= 3, timeout=60, interval=0.5,
                   what="three items to be heard")
        # Without LoopMusic the music ends after the last item.
        wait_until(lambda: not sound.clients(), what="the last item to end")
        self.assert_heard_whole(tones_heard(sound.samples()), (440, 660, 990), 2.5)
        time.sleep(2.5)
        self.assertEqual(len(tones_heard(sound.samples())), 3)
        self.assertIsNone(process.poll())
        self.end_saver(process)

    def test_unpackaged_saver_plays_its_own_list_a_wav_file_first(self):
        music = [make_tone(self.content, "first.wav", 990, 2.5),
                 make_tone(self.content, "second.mp3", 440, 2.5, bitrate=128),
                 make_tone(self.content, "third.wav", 660, 2.5)]
        sound = SoundServer(self.env, self.user.root)
        self.addCleanup(sound.stop)
        process = self.start(self.unpackaged_saver(music, LoopMusic=False), "/s")
        wait_until(lambda: len(tones_heard(sound.samples())) >= 3, timeout=60, interval=0.5,
                   what="three items to be heard")
        wait_until(lambda: not sound.clients(), what="the last item to end")
        self.assert_heard_whole(tones_heard(sound.samples()), (990, 440, 660), 2.5)
        self.end_saver(process)

    def test_closing_the_saver_while_music_plays_ends_it_cleanly(self):
        music = [make_tone(self.content, "long.mp3", 440, 30, bitrate=128)]
        sound = SoundServer(self.env, self.user.root)
        self.addCleanup(sound.stop)
        process = self.start(self.packaged_saver(music), "/s")
        wait_until(lambda: tones_heard(sound.samples()), timeout=60, interval=0.5, what="the music to be heard")
        self.end_saver(process)
        wait_until(lambda: not sound.clients(), what="the sound server to see the music gone")

    def test_without_audio_output_the_saver_runs_silently_through_its_music(self):
        # No sound server for this user and no sound card: every item plays
        # to no output, and the list still moves on at its real pace.
        self.env["PULSE_SERVER"] = "unix:" + os.path.join(self.user.root, "no-sound-server")
        music = [make_tone(self.content, "first.mp3", 440, 1, bitrate=128),
                 make_tone(self.content, "second.mp3", 660, 1, bitrate=128),
                 make_tone(self.content, "third.wav", 990, 1)]
        self.env["G_MESSAGES_DEBUG"] = "websaver"
        log = os.path.join(self.user.root, "saver.log")
        with open(log, "wb") as stderr:
            process = subprocess.Popen([self.packaged_saver(music), "/s"], env=self.env, stdout=stderr,
                                       stderr=stderr)
        self.processes.append(process)

        def started(name):
            with open(log, errors="replace") as f:
                return f"music: file {os.path.join(self.user.work_folder, name)}" in f.read()
        for name in ("first.mp3", "second.mp3", "third.wav"):
            wait_until(lambda: started(name), interval=0.2, what=f"{name} to start")
        subprocess.run(["xdotool", "key", "x"], env=self.env, check=True)
        wait_until(lambda: process.poll() is not None, what="the saver to end")
        self.assertEqual(process.returncode, 0)
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])


if __name__ == "__main__":
    unittest.main()
