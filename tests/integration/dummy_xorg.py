"""An X server with several monitors for the tests and benchmarks: Xorg with
the dummy video driver, whose RandR outputs DUMMY0..DUMMY15 are switched on
and off like monitors being plugged in and out. Xvfb has a single output and
ignores monitors set on it, so it cannot stand in. Starting Xorg with a
config file of our own needs root."""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile

# Modelines the dummy outputs can take, beside the driver's built-in ones.
MODELINES = {
    "800x600": "40.00 800 840 968 1056 600 601 605 628",
    "1024x600": "49.00 1024 1064 1168 1312 600 603 613 624",
    "1280x720": "74.50 1280 1344 1472 1664 720 723 728 748",
}
OUTPUTS = 16
PR_SET_PDEATHSIG = 1


def end_with_parent():
    """Runs in the child: a test runner that is killed takes its X server
    along, rather than leaving a root Xorg behind."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)

CONFIG = """
Section "ServerFlags"
    # Only the clients of the test give input: no device of the machine.
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection

Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection

Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
{modelines}
EndSection

Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "800x600"
        Virtual 3200 720
    EndSubSection
EndSection
"""


class DummyXorg:
    """Xorg on a display number of its own, starting with one 800x600
    monitor (DUMMY0)."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="websaver-xorg-")
        config = os.path.join(self.folder, "xorg.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(modelines="\n".join(
                f'    Modeline "{name}" {timing}' for name, timing in MODELINES.items())))
        # An empty config folder: nothing of the machine's own setup applies.
        config_dir = os.path.join(self.folder, "xorg.conf.d")
        os.mkdir(config_dir)
        self.log = os.path.join(self.folder, "xorg.log")
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xorg", "-config", config, "-configdir", config_dir, "-logfile", self.log, "-displayfd", str(write_fd),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=end_with_parent)
        os.close(write_fd)
        with os.fdopen(read_fd) as reader:
            number = reader.readline().strip()
        if not number:
            self.process.kill()
            self.process.wait()
            raise RuntimeError(f"Xorg with the dummy driver did not start (as root?):\n{self._log_tail()}")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)
        self.monitors = [(0, 0, 800, 600)]

    def _log_tail(self):
        try:
            with open(self.log) as f:
                return "".join(f.readlines()[-20:])
        except OSError:
            return "(no log)"

    def xrandr(self, *args):
        subprocess.run(["xrandr", *args], env=self.env, check=True, capture_output=True)

    def set_monitors(self, *modes):
        """Switches on one output per mode, side by side from the left, the
        first one primary, and every other output off; the screen shrinks or
        grows to hold them."""
        for output in range(1, len(modes)):
            self.xrandr("--addmode", f"DUMMY{output}", modes[output])
        args, left, monitors = [], 0, []
        for output, mode in enumerate(modes):
            width, height = (int(v) for v in mode.split("x"))
            args += ["--output", f"DUMMY{output}", "--mode", mode, "--pos", f"{left}x0"]
            monitors.append((left, 0, width, height))
            left += width
        args += ["--output", "DUMMY0", "--primary"]
        for output in range(len(modes), OUTPUTS):
            args += ["--output", f"DUMMY{output}", "--off"]
        height = max(m[3] for m in monitors)
        self.xrandr("--fb", f"{left}x{height}", *args)
        # The dummy outputs count as connected once the server polls them
        # again, as it does for a plain query; only then do clients see the
        # new monitors, as they would after a real hot plug.
        self.xrandr()
        self.monitors = monitors
        return monitors

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
