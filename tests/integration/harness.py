"""Shared helpers for the integration tests: an isolated user environment,
an Xvfb display, the real binaries, and waits that end on an event."""

import hashlib
import http.server
import os
import re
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


# How long a test waits for something that should happen. A wait ends as
# soon as the event comes, so the deadline costs nothing when all is well; it
# is long because a new machine under a parallel run pays first-time costs
# (font, GStreamer and engine caches, a daemon's first start) that can take
# many times what they take on a warm one.
EVENT_DEADLINE = 120.0


def wait_until(predicate, timeout=EVENT_DEADLINE, interval=0.05, what="condition"):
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


def processes_of(home):
    """Every live process whose environment holds this HOME, as {pid: command
    name}: whatever a run started, however far it went from its parent
    (daemons that fork away included)."""
    marker = f"HOME={home}".encode()
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{entry}/comm") as f:
                    found[int(entry)] = f.read().strip()
            except OSError:
                continue
    return found


def end_processes_of(home):
    """Kills every process that processes_of finds; returns them."""
    found = processes_of(home)
    for pid in found:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return found


# Files whose presence tells the browser engine that it runs inside a
# container its sandbox cannot nest in, so that it starts its page processes
# unconfined. A user's desktop has none of them.
CONTAINER_MARKERS = ("/.flatpak-info", "/.dockerenv")

# Builds, in a private mount namespace, a root that holds everything of the
# real one but the markers, and runs the command in it from the same folder.
_ROOT_WITHOUT_MARKERS = r"""
set -e
root=$1; folder=$2; shift 2
mount -t tmpfs -o mode=755 none "$root"
for entry in /* /.[!.]*; do
  name=${entry#/}
  case "$name" in '*'|'.[!.]*'|%s) continue;; esac
  if [ -L "$entry" ]; then ln -s "$(readlink "$entry")" "$root/$name"
  elif [ -d "$entry" ]; then mkdir "$root/$name"; mount --rbind "$entry" "$root/$name"
  else touch "$root/$name"; mount --bind "$entry" "$root/$name"; fi
done
cd "$root"; mkdir .old; pivot_root . .old; umount -l /.old; rmdir /.old
cd "$folder"
exec "$@"
""" % "|".join(os.path.basename(marker) for marker in CONTAINER_MARKERS)


def without_container_markers(command, scratch):
    """`command` as it runs where none of CONTAINER_MARKERS exists, so that
    the browser engine confines its page processes as on a user's desktop.
    Where a marker exists this needs root; `scratch` is a new folder for the
    root's mount point."""
    if not any(os.path.lexists(marker) for marker in CONTAINER_MARKERS):
        return list(command)
    os.makedirs(scratch)
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", _ROOT_WITHOUT_MARKERS, "sh", scratch,
            os.getcwd(), *command]


def engine_sandbox_unavailable(scratch):
    """Why the browser engine's sandbox cannot run here, or None when it can:
    the test the engine itself makes, a bubblewrap run, without the markers."""
    probe = ["bwrap", "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "--unshare-all", "true"]
    try:
        result = subprocess.run(without_container_markers(probe, scratch), capture_output=True, text=True,
                                timeout=30)
    except OSError as error:
        return str(error)
    return None if result.returncode == 0 else result.stderr.strip() or f"exit status {result.returncode}"


def sandboxed_page_processes(saver_pid):
    """The page processes below the saver that run in a mount namespace of
    their own, as the engine's sandbox puts them."""
    def namespace(pid):
        return os.readlink(f"/proc/{pid}/ns/mnt")
    own = namespace(saver_pid)
    return [pid for pid, name in process_tree(saver_pid).items()
            if name.startswith("WebKitWebProces") and namespace(pid) != own]


def resident_kb(pid, library):
    """Kilobytes of the pages of `library` (a part of its file name)
    resident in the process: the pages of it the process has used."""
    total, in_library = 0, False
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if re.fullmatch(r"[0-9a-f]+-[0-9a-f]+", fields[0]):
                in_library = len(fields) >= 6 and library in fields[5]
            elif in_library and fields[0] == "Rss:":
                total += int(fields[1])
    return total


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
            # An address of no transport: without it, the programs the tests
            # start beside the saver (a sound server, a window manager) would
            # start a session bus per test for the X display, and it would
            # outlive the test. The saver starts none of its own.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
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
        # Checked while the display is still up: a bus started for it would
        # end with it, and hide that it was left behind.
        self.addCleanup(self._assert_no_process_left)
        self.processes = []
        self.addCleanup(self._stop_processes)

    def start(self, executable, *args, **kwargs):
        process = subprocess.Popen([executable, *args], env=self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, **kwargs)
        self.processes.append(process)
        return process

    def run_to_end(self, executable, *args, timeout=EVENT_DEADLINE):
        return subprocess.run([executable, *args], env=self.env, capture_output=True, timeout=timeout)

    def lime_page_saver(self, name="saver", **settings):
        """An unpackaged saver of one lime page in a folder of its own under
        the user's root, with its settings file next to it."""
        folder = os.path.join(self.user.root, name)
        os.makedirs(folder)
        page = os.path.join(folder, "lime.html")
        with open(page, "w") as f:
            f.write("<!DOCTYPE html><html><body style='margin:0;background:lime'></body></html>")
        executable = os.path.join(folder, "test.scr")
        shutil.copy(WEBSAVER, executable)
        lines = ["[Set]"] + [f"{key}={value}" for key, value in settings.items()] + ["[Web]", f"{page}=1"]
        with open(os.path.join(folder, "test.002"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return executable

    def wait_for_a_page(self, process, what):
        """Waits until the middle of the screen shows something other than
        black; the run must stay up meanwhile."""
        def page_shown():
            if process.poll() is not None:
                raise AssertionError(f"the saver ended early: {process.stderr.read().decode(errors='replace')}")
            out = subprocess.run(["import", "-window", "root", "-crop", "1x1+512+300", "-depth", "8", "txt:-"],
                                 env=self.env, capture_output=True, text=True, check=True).stdout
            return "#000000" not in out
        wait_until(page_shown, interval=0.2, what=what)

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

    def register_recorders(self, also_record=None, **handlers):
        """Desktop applications that record each file or address they are
        started with, and with `also_record` that variable of their
        environment on the next line, made the user's defaults: name -> MIME
        types. Returns name -> the file its records go to."""
        applications = os.path.join(self.user.data, "applications")
        os.makedirs(applications, exist_ok=True)
        values = '"$1"' + (f' "${{{also_record}-unset}}"' if also_record else "")
        layout = "%s\\n" * (2 if also_record else 1)
        records, defaults = {}, []
        for name, types in handlers.items():
            records[name] = os.path.join(self.user.root, f"{name}.txt")
            script = os.path.join(self.user.root, name)
            with open(script, "w") as f:
                f.write(f"#!/bin/sh\nprintf '{layout}' {values} >> '{records[name]}'\n")
            os.chmod(script, 0o755)
            with open(os.path.join(applications, f"{name}.desktop"), "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=Record\nNoDisplay=true\n"
                        f"Exec={script} %u\nMimeType={';'.join(types)};\n")
            defaults += [f"{mime}={name}.desktop" for mime in types]
        with open(os.path.join(self.user.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "\n".join(defaults) + "\n")
        return records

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

    def _assert_no_process_left(self):
        """Nothing a run started outlives it; what did is ended here, so that
        it cannot pile up over the runs."""
        try:
            wait_until(lambda: not processes_of(self.user.home), interval=0.2,
                       what="the processes of the run to end")
        except AssertionError:
            left = end_processes_of(self.user.home)
            self.fail(f"processes of the run outlived it: {sorted(left.values())}")
