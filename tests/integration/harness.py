"""Shared helpers for the integration tests: an isolated user environment,
an Xvfb display, the real binaries, and waits that end on an event."""

import hashlib
import http.server
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

BIN_DIR = os.environ.get("WEBSAVER_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
WEBSAVER = os.path.join(BIN_DIR, "websaver")
WEBSAVER_BUILD = os.path.join(BIN_DIR, "websaver-build")
DEMO_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../demo")
# Stands in for the tone scripts/make-demo.sh generates: packing and running do
# not depend on what it sounds like.
DEMO_TONE = b"ID3\x04\x00\x00\x00\x00\x00\x00 stand-in for the demo tone"
LIB_DIR = os.environ.get("WEBSAVER_LIB_DIR", os.path.join(BIN_DIR, "../lib"))


def wait_until(predicate, timeout=10.0, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a true value or the deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def process_tree(root_pid):
    """The process and every process below it, as {pid: command name}."""
    parents, names = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            names[int(entry)] = stat[stat.index("(") + 1:stat.rindex(")")]
            parents[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])
    found, frontier = {}, {root_pid}
    while frontier:
        found.update({pid: names[pid] for pid in frontier if pid in names})
        frontier = {pid for pid, parent in parents.items() if parent in frontier and pid not in found}
    return found


class LoopbackServer:
    """An HTTP server on a free port of 127.0.0.1, serving from a thread of
    its own. Subclasses answer each request in `answer(handler, head)`; a
    connection put in `held` (a request left unanswered) is closed when the
    server stops."""

    def __init__(self):
        self.held = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_HEAD(self):
                owner.answer(self, head=True)

            def do_GET(self):
                owner.answer(self, head=False)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def answer(self, handler, head):
        raise NotImplementedError

    def hold(self, handler):
        """Leaves the request unanswered until the server stops."""
        self.held.append(handler.connection.dup())
        handler.close_connection = True

    def url(self, path):
        return f"http://127.0.0.1:{self.server.server_address[1]}{path}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        for connection in self.held:
            connection.close()


class UserEnvironment:
    """A fresh HOME with its own XDG folders and TMPDIR, so that a test never
    sees another test's work folder, lock or store."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="websaver-it-")
        self.home = self._folder("home")
        self.runtime = self._folder("runtime")
        os.chmod(self.runtime, 0o700)
        self.config = self._folder("home/.config")
        self.cache = self._folder("home/.cache")
        self.data = self._folder("home/.local/share")
        self.tmp = self._folder("tmp")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": self.cache,
            "XDG_DATA_HOME": self.data,
            "TMPDIR": self.tmp,
            "GTK_IM_MODULE": "none",
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "1",
            "LC_ALL": "C.UTF-8",
            # A session bus that is not there: without this, GLib and the
            # browser engine's sandbox would start one per test for the X
            # display, and it would outlive the test.
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.root}/no-session-bus",
        })

    def _folder(self, relative):
        path = os.path.join(self.root, relative)
        os.makedirs(path, exist_ok=True)
        return path

    @property
    def work_folder(self):
        """The work folder that every run of the user shares: on disk, under
        TMPDIR, never in the small runtime folder."""
        return os.path.join(self.tmp, f"2Vexel-{os.getuid()}")

    @property
    def lock_file(self):
        return os.path.join(self.runtime, "vexel2softscreensaverweb")

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class XServer:
    """An Xvfb display of its own; the display number is chosen by Xvfb."""

    def __init__(self, width=1024, height=768):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as reader:
            number = reader.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


class SaverTestCase(unittest.TestCase):
    """Gives every test a fresh user environment; with_display adds Xvfb."""

    with_display = False

    def setUp(self):
        self.user = UserEnvironment()
        self.addCleanup(self.user.cleanup)
        self.env = self.user.env
        if self.with_display:
            self.x = XServer()
            self.addCleanup(self.x.stop)
            self.env["DISPLAY"] = self.x.display
        else:
            self.env.pop("DISPLAY", None)
        self.processes = []
        self.addCleanup(self._stop_processes)

    def start(self, executable, *args, **kwargs):
        process = subprocess.Popen([executable, *args], env=self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, **kwargs)
        self.processes.append(process)
        return process

    def run_to_end(self, executable, *args, timeout=20):
        return subprocess.run([executable, *args], env=self.env, capture_output=True, timeout=timeout)

    def copy_runtime(self, name):
        """A copy of the runtime under another file name, as users install it."""
        path = os.path.join(self.user.root, name)
        shutil.copy(WEBSAVER, path)
        return path

    def everything_outside_the_work_folder(self):
        """Every file of the test's user, by path, with a digest of its
        bytes; the work folder and the guard's lock file are left out."""
        found = {}
        for folder, _, files in os.walk(self.user.root):
            if os.path.abspath(folder).startswith(os.path.abspath(self.user.work_folder)):
                continue
            for name in files:
                path = os.path.join(folder, name)
                if path != self.user.lock_file:
                    with open(path, "rb") as f:
                        found[path] = hashlib.sha256(f.read()).hexdigest()
        return found

    def demo_content(self):
        """The demo's files, with stand-in bytes for the tone that
        scripts/make-demo.sh generates: packing does not look inside it."""
        content = os.path.join(self.user.root, "demo-content")
        if not os.path.isdir(content):
            shutil.copytree(DEMO_DIR, content)
            with open(os.path.join(content, "tone.mp3"), "wb") as f:
                f.write(DEMO_TONE)
        return content

    def _stop_processes(self):
        for process in self.processes:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
