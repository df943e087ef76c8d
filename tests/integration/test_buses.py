"""The D-Bus buses of a run. An address of a session bus or of an
accessibility bus whose socket is gone does not stop the saver, and a run on a
display without any session bus leaves no process behind. The stale addresses
are tried with the browser engine's sandbox in effect, as on a user's desktop:
the sandbox is what could not start with them."""

import os
import re
import shutil
import subprocess

from harness import (SaverTestCase, end_processes_of, engine_sandbox_unavailable, processes_of,
                     sandboxed_page_processes, wait_until, without_container_markers)
from test_dialog import CAPTION, press_close_box

CENTRE = (512, 384)
LIME = (0, 255, 0)
GONE = "names a socket that is gone"


class BusTest(SaverTestCase):

    with_display = True

    def setUp(self):
        super().setUp()
        # A display on which no session bus was ever set up: nothing in the
        # environment names one, and the runtime folder holds none.
        for name in ("DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS", "WEBKIT_A11Y_BUS_ADDRESS"):
            self.env.pop(name, None)

    def start_sandboxed(self, executable, *args):
        """Starts the saver where the engine confines its page processes."""
        scratch = os.path.join(self.user.root, "probe-root")
        reason = engine_sandbox_unavailable(scratch)
        if reason:
            self.skipTest(f"the browser engine's sandbox cannot run here: {reason}")
        command = without_container_markers([executable, *args], os.path.join(self.user.root, "saver-root"))
        return self.start(*command)

    def pixel(self, x, y):
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                             env=self.env, capture_output=True, text=True, check=True).stdout
        values = out.strip().splitlines()[-1].split("(", 1)[1].split(")", 1)[0].split(",")
        return tuple(int(float(v)) for v in values[:3])

    def wait_for_page(self, process):
        def shown():
            if process.poll() is not None:
                raise AssertionError(f"the saver ended early: {process.stderr.read().decode(errors='replace')}")
            return self.pixel(*CENTRE) == LIME
        wait_until(shown, interval=0.1, what="the page")

    def end_with_key(self, process):
        """Ends the run as a user does; returns what it logged."""
        subprocess.run(["xdotool", "key", "x"], env=self.env, check=True, capture_output=True)
        wait_until(lambda: process.poll() is not None, what="the saver to end")
        log = process.stderr.read().decode(errors="replace")
        self.assertEqual(process.returncode, 0, log)
        self.assertEqual(os.listdir(os.path.join(self.user.work_folder, "tmp")), [])
        return log

    def assert_nothing_left(self):
        wait_until(lambda: not processes_of(self.user.home), interval=0.2,
                   what="every process of the run to end")

    def test_a_session_bus_address_of_an_ended_login_is_refused(self):
        # Inherited from a login that has ended: its runtime folder is gone.
        address = f"unix:path={self.user.root}/ended-login/bus"
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        record = self.register_recorders(also_record="DBUS_SESSION_BUS_ADDRESS", browser=["text/html"])["browser"]
        process = self.start_sandboxed(self.lime_page_saver(WebLastPage=1), "/s")
        self.wait_for_page(process)
        self.assertTrue(sandboxed_page_processes(process.pid), "the page process runs unconfined")
        log = self.end_with_key(process)
        self.assertIn(f"the session bus address {address} {GONE}", log)
        # The browser that takes the last page runs in the user's environment,
        # not in the one the saver made for itself.
        wait_until(lambda: os.path.exists(record) and os.path.getsize(record), what="the browser to start")
        with open(record) as f:
            self.assertEqual(f.read().splitlines()[1], address)
        self.assert_nothing_left()

    def leave_buses_of_an_earlier_run(self):
        """What an earlier GTK program on this display, run without a session
        bus, leaves behind: the session bus libdbus started for the display
        and the accessibility launcher on it, still running, and the
        launcher's address on the root window, its socket in that run's
        runtime folder, which is then removed. Returns that address."""
        home, runtime = os.path.join(self.user.root, "earlier-home"), os.path.join(self.user.root, "earlier-run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.addCleanup(end_processes_of, home)
        env = dict(self.env, HOME=home, XDG_RUNTIME_DIR=runtime)
        # The machine's id, where libdbus reads it.
        with open(next(path for path in ("/var/lib/dbus/machine-id", "/etc/machine-id") if os.path.exists(path))) as f:
            machine = f.read().strip()
        launched = subprocess.run(["dbus-launch", f"--autolaunch={machine}", "--sh-syntax", "--close-stderr"],
                                  env=env, capture_output=True, text=True, check=True, timeout=30).stdout
        env["DBUS_SESSION_BUS_ADDRESS"] = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']*)'", launched).group(1)
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"], env=env, check=True, capture_output=True, timeout=30)

        def on_root_window():
            shown = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=self.env, capture_output=True,
                                   text=True).stdout
            found = re.search(r'AT_SPI_BUS\(STRING\) = "([^"]*)"', shown)
            return found.group(1) if found else None
        address = wait_until(on_root_window, what="the accessibility bus on the root window")
        shutil.rmtree(runtime)
        return address

    def test_an_accessibility_bus_left_on_the_display_by_an_earlier_run_is_refused(self):
        address = self.leave_buses_of_an_earlier_run()
        self.assertIn("/earlier-run/", address)
        process = self.start_sandboxed(self.lime_page_saver(), "/s")
        self.wait_for_page(process)
        self.assertTrue(sandboxed_page_processes(process.pid), "the page process runs unconfined")
        log = self.end_with_key(process)
        self.assertIn(f"the accessibility bus address {address} {GONE}", log)
        self.assert_nothing_left()

    def test_a_run_without_a_session_bus_leaves_no_process(self):
        process = self.start(self.lime_page_saver(), "/s")
        self.wait_for_page(process)
        self.end_with_key(process)
        self.assert_nothing_left()

    def test_the_settings_dialog_without_a_session_bus_leaves_no_process(self):
        process = self.start(self.lime_page_saver(), "/c")

        def dialog():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION], env=self.env,
                                   capture_output=True, text=True).stdout.split()
            return found[0] if found else None
        press_close_box(self.x.display, int(wait_until(dialog, what="the settings dialog")))
        wait_until(lambda: process.poll() is not None, what="the dialog to close")
        self.assertEqual(process.returncode, 0, process.stderr.read().decode(errors="replace"))
        self.assert_nothing_left()
