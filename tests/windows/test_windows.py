"""The Windows saver (websaver.scr) under Wine, on the display and in the
Wine prefix that scripts/test-windows.sh provides, with no network.

Wine has no HTML engine here, so the pages themselves are never drawn: what
is checked is what the saver does around them, as another Windows process or
Wine's own tools see it: the window, the browser control's navigation and its
error path, the exit on input, the work folder, the registry and the hand-off
of the last page."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../integration"))
from harness import EVENT_DEADLINE, wait_until  # noqa: E402

BUILD = os.environ.get("WEBSAVER_WINDOWS_BUILD",
                       os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../build-windows"))
BIN = os.path.join(BUILD, "bin")
RUNTIME = os.path.join(BIN, "websaver.scr")
WINDOWS_BUILDER = os.path.join(BIN, "websaver-build.exe")
# The Linux builder packs onto the Windows runtime too; a tree without a
# Linux build packs with the Windows builder alone.
LINUX_BUILDER = os.environ.get("WEBSAVER_LINUX_BUILDER", "")
BUILDERS = ["linux", "windows"] if os.path.isfile(LINUX_BUILDER) else ["windows"]
WEB_WINDOW_CLASS = "WebsaverWebWindow"
PREVIEW_CLASS = "WebsaverPreview"
DIALOG_CLASS = "WebsaverSettings"
# The browser control's own window inside the saver's.
CONTROL_WINDOW_CLASS = "Shell Embedding"


def windows_path(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def settings_text(pages, **values):
    lines = ["[Set]"] + [f"{key}={int(value) if isinstance(value, bool) else value}"
                         for key, value in values.items()]
    lines += ["[Web]"] + [f"{page}=1" for page in pages]
    return "\r\n".join(lines) + "\r\n"


def wine(*arguments):
    """Runs a Windows program to its end. Its output goes through files, not
    pipes: a program that is the first of the Wine server starts Wine's
    own background processes, which would hold a pipe open long after it
    ended. Wine's console programs also wait on a standard input that stays
    open."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        result = subprocess.run(["wine", *arguments], stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                timeout=EVENT_DEADLINE)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(result.args, result.returncode, out.read(), err.read())


def probe(window_class=WEB_WINDOW_CLASS):
    """What window-probe.exe tells about a window of the saver."""
    result = wine(os.path.join(BIN, "window-probe.exe"), window_class)
    values = {}
    for line in result.stdout.splitlines():
        name, _, value = line.strip().partition("=")
        values.setdefault(name, []).append(value)
    return {name: found[0] if name != "child" else found for name, found in values.items()}


def work_folders():
    """The saver's shared work folders in the prefix's temporary folder."""
    prefix = os.environ["WINEPREFIX"]
    return glob.glob(os.path.join(prefix, "drive_c/users/*/Temp/2Vexel-*/"))


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=EVENT_DEADLINE)


class WindowsSaverTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="websaver-windows-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.processes = []
        self.addCleanup(self.end_processes)
        # Each test starts with the pointer in one place and no window of an
        # earlier one.
        xdotool("mousemove", "640", "512")

    def end_processes(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()

    def unpackaged_saver(self, name="ocean.scr", pages=("http://example.invalid/",), **values):
        """The runtime copied under `name` beside its settings file."""
        path = os.path.join(self.folder, name)
        shutil.copy(RUNTIME, path)
        with open(os.path.splitext(path)[0] + ".002", "w", newline="") as f:
            f.write(settings_text(pages, **values))
        return path

    def packaged_saver(self, name, pages, builder, **values):
        """A saver packed onto the Windows runtime by `builder`, the Linux
        websaver-build or the Windows one."""
        content = os.path.join(self.folder, "content")
        os.makedirs(content, exist_ok=True)
        settings = os.path.join(content, "ocean.ini")
        with open(settings, "w", newline="") as f:
            f.write(settings_text(pages, **values))
        output = os.path.join(self.folder, name)
        if builder == "linux":
            result = subprocess.run([LINUX_BUILDER, "--runtime", RUNTIME, settings, output],
                                    capture_output=True, text=True, timeout=EVENT_DEADLINE)
        else:
            result = wine(WINDOWS_BUILDER, "--runtime", windows_path(RUNTIME), windows_path(settings),
                          windows_path(output))
        self.assertEqual(result.returncode, 0, result.stderr)
        return output

    def start(self, saver, *arguments, env=None):
        log = open(os.path.join(self.folder, f"saver-{len(self.processes)}.log"), "w+")
        self.addCleanup(log.close)
        environment = dict(os.environ, G_MESSAGES_DEBUG="websaver", **(env or {}))
        process = subprocess.Popen(["wine", saver, *arguments], cwd=os.path.dirname(saver), env=environment,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        process.log = log
        self.processes.append(process)
        return process

    def log_of(self, process):
        process.log.flush()
        with open(process.log.name) as f:
            return f.read()

    def wait_for_log(self, process, text):
        wait_until(lambda: text in self.log_of(process), what=f"{text!r} in the saver's log")

    def wait_for_window(self, process, window_class=WEB_WINDOW_CLASS):
        def shown():
            if process.poll() is not None:
                self.fail(f"the saver ended with {process.returncode} before its window showed:\n"
                          + self.log_of(process))
            window = probe(window_class)
            return window if window.get("found") == "1" and window.get("visible") == "1" else None
        return wait_until(shown, interval=0.2, what="the saver's web window")

    def wait_for_end(self, process):
        try:
            return process.wait(timeout=EVENT_DEADLINE)
        except subprocess.TimeoutExpired:
            self.fail("the saver did not end:\n" + self.log_of(process))

    def assert_still_running(self, process, seconds=2.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertIsNone(process.poll(), self.log_of(process))
            time.sleep(0.1)

    # -- the modes ---------------------------------------------------------

    def test_password_change_runs_without_a_window_and_an_unreadable_handle_does_nothing(self):
        saver = self.unpackaged_saver()
        for arguments in (["/a", "1234"], ["/A", "abc"]):
            with self.subTest(arguments=arguments):
                process = self.start(saver, *arguments)
                self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))
                self.assertNotIn("navigates", self.log_of(process))

    def test_run_makes_a_topmost_window_covering_the_screen_that_hosts_the_browser_control(self):
        page = os.path.join(self.folder, "local.htm")
        with open(page, "w") as f:
            f.write("<p>local</p>")
        saver = self.unpackaged_saver(pages=[windows_path(page), "http://example.invalid/second"], WebInterval=1)
        process = self.start(saver, "/s")
        window = self.wait_for_window(process)
        width, height = window["screen"].split(",")
        self.assertEqual(window["rect"], f"0,0,{width},{height}")
        self.assertEqual((window["topmost"], window["popup"], window["centre_is_saver"]), ("1", "1", "1"))
        self.assertIn(CONTROL_WINDOW_CLASS, window["child"])
        # Windows is told that a screensaver runs, and told again when it ends.
        self.assertEqual(window["screensaver_running"], "1")
        # The first page, then the next after the display time: navigation
        # and its error path (no HTML engine, no network) move the sequence on.
        self.wait_for_log(process, "navigates to " + windows_path(page))
        self.wait_for_log(process, "navigates to http://example.invalid/second")
        self.wait_for_log(process, "http://example.invalid/second could not be loaded")
        self.wait_for_log(process, "page 1 of 2")
        xdotool("key", "x")
        self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))
        self.assertEqual(probe()["screensaver_running"], "0")

    def test_a_packed_saver_runs_on_every_unknown_switch_and_a_key_ends_it_with_its_work_folder_emptied(self):
        for builder, switch in zip(BUILDERS * 3, ("/s", "-S", "/x")):
            with self.subTest(builder=builder, switch=switch):
                saver = self.packaged_saver(f"ocean-{builder}.scr", ["http://example.invalid/"], builder)
                process = self.start(saver, switch)
                self.wait_for_window(process)
                self.wait_for_log(process, "navigates to http://example.invalid/")
                folders = work_folders()
                self.assertEqual(len(folders), 1)
                self.assertIn("ocean.ini", os.listdir(folders[0]), "the package's settings lie in the work folder")
                xdotool("key", "a")
                self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))
                self.assertEqual([name for name in os.listdir(folders[0]) if name != "tmp"], [])

    def test_a_packed_exe_runs_the_web_display_whatever_its_arguments(self):
        saver = self.packaged_saver("ocean.EXE", ["http://example.invalid/"], BUILDERS[0])
        for arguments in (["/c"], ["/p", "1234"]):
            with self.subTest(arguments=arguments):
                process = self.start(saver, *arguments)
                self.wait_for_window(process)
                self.wait_for_log(process, "navigates to http://example.invalid/")
                xdotool("key", "x")
                self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))

    def test_with_mouse_move_a_few_moves_are_tolerated_and_more_end_the_saver(self):
        saver = self.unpackaged_saver(MouseMove=True, WebInterval=60)
        process = self.start(saver, "/s")
        self.wait_for_window(process)
        self.wait_for_log(process, "navigates to")
        for move in range(5):
            xdotool("mousemove", str(300 + move * 3), "300")
        self.assert_still_running(process, 1.5)
        moves = 0
        while process.poll() is None and moves < 400:
            moves += 1
            xdotool("mousemove", str(320 + moves % 200), str(300 + moves % 7))
            time.sleep(0.02)
        self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))

    def test_a_second_copy_ends_at_once_and_leaves_the_first_and_its_work_folder_alone(self):
        saver = self.packaged_saver("ocean.scr", ["http://example.invalid/"], BUILDERS[0])
        first = self.start(saver, "/s")
        self.wait_for_window(first)
        self.wait_for_log(first, "navigates to")
        before = sorted(os.listdir(work_folders()[0]))
        for arguments in (["/s"], ["/p", "1234"], ["/a", "1234"]):
            with self.subTest(arguments=arguments):
                second = self.start(saver, *arguments)
                self.assertEqual(self.wait_for_end(second), 0)
                self.assertEqual(self.log_of(second), "")
                self.assertIsNone(first.poll())
                self.assertEqual(sorted(os.listdir(work_folders()[0])), before)
        xdotool("key", "Escape")
        self.assertEqual(self.wait_for_end(first), 0)

    def test_preview_covers_the_window_it_is_given_and_ends_with_it(self):
        handle_file = os.path.join(self.folder, "host")
        host = subprocess.Popen(["wine", os.path.join(BIN, "host-window.exe"), windows_path(handle_file)],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(host)
        wait_until(lambda: os.path.exists(handle_file), what="the host window")
        with open(handle_file) as f:
            handle = f.read().strip()
        saver = self.unpackaged_saver(name="reef.scr")
        process = self.start(saver, "/p", handle)
        preview = self.wait_for_window(process, PREVIEW_CLASS)
        self.assertEqual(preview["parent"], handle)
        # The client area covers the parent's, reaching a little past it.
        left, top, right, bottom = map(int, preview["rect"].split(","))
        parent_left, parent_top, parent_right, parent_bottom = map(int, preview["parent_client"].split(","))
        self.assertLessEqual((left, top), (parent_left, parent_top))
        self.assertGreaterEqual((right, bottom), (parent_right, parent_bottom))
        self.assert_still_running(process, 1.0)
        open(handle_file + ".close", "w").close()
        self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))
        self.assertIsNone(host.poll(), "the preview ended with the window, not with the host's process")

    def test_preview_of_a_handle_that_names_no_window_ends_at_once(self):
        saver = self.unpackaged_saver()
        for arguments in (["/p", "1234"], ["/P", "99999"]):
            with self.subTest(arguments=arguments):
                process = self.start(saver, *arguments)
                self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))

    def test_the_runtime_and_a_packed_saver_carry_the_description_the_control_panel_shows(self):
        saver = self.packaged_saver("ocean.scr", ["http://example.invalid/"], BUILDERS[0])
        for path in (RUNTIME, saver):
            with self.subTest(path=os.path.basename(path)):
                result = wine(os.path.join(BIN, "window-probe.exe"), "--description", windows_path(path))
                self.assertIn("description=websaver", result.stdout.splitlines())

    # -- the per-user store ------------------------------------------------

    def test_the_users_choices_in_the_registry_are_laid_over_a_packaged_savers_settings(self):
        saver = self.packaged_saver("reef.scr", ["http://example.invalid/"], BUILDERS[0])
        key = r"HKCU\Software\Vexel2Soft\reef.scr"
        self.addCleanup(wine, "reg", "delete", key, "/f")
        self.assertEqual(wine("reg", "add", key, "/v", "OnlyEscKeyExit", "/t", "REG_DWORD", "/d", "1",
                              "/f").returncode, 0)
        process = self.start(saver, "/s")
        self.wait_for_window(process)
        self.wait_for_log(process, "navigates to")
        xdotool("key", "a", "key", "Return")
        self.assert_still_running(process)
        xdotool("key", "Escape")
        self.assertEqual(self.wait_for_end(process), 0)

    def test_ok_in_the_dialog_writes_the_settings_file_and_for_a_packed_saver_the_registry(self):
        plain = self.unpackaged_saver(name="plain.scr", WebInterval=37)
        packed = self.packaged_saver("packed.scr", ["http://example.invalid/"], BUILDERS[0], WebInterval=38)
        key = r"HKCU\Software\Vexel2Soft\packed.scr"
        self.addCleanup(wine, "reg", "delete", key, "/f")
        for saver, arguments in ((plain, ["/c"]), (packed, ["/C:1234"])):
            with self.subTest(saver=os.path.basename(saver)):
                process = self.start(saver, *arguments)
                self.wait_for_window(process, DIALOG_CLASS)
                xdotool("key", "alt+o")
                self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))
        with open(os.path.join(self.folder, "plain.002")) as f:
            stored = f.read()
        # Written whole by the dialog: the choices it shows, and every key.
        self.assertIn("WebInterval=37", stored)
        self.assertIn("OnlyEscKeyExit=0", stored)
        stored = wine("reg", "query", key).stdout
        self.assertRegex(stored, r"WebInterval\s+REG_DWORD\s+0x26")
        self.assertRegex(stored, r"OnlyEscKeyExit\s+REG_DWORD\s+0x0")

    def test_cancel_in_the_dialog_stores_nothing(self):
        saver = self.packaged_saver("kept.scr", ["http://example.invalid/"], BUILDERS[0], WebInterval=38)
        key = r"HKCU\Software\Vexel2Soft\kept.scr"
        self.addCleanup(wine, "reg", "delete", key, "/f")
        process = self.start(saver)
        self.wait_for_window(process, DIALOG_CLASS)
        xdotool("key", "alt+c")
        self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))
        self.assertNotEqual(wine("reg", "query", key).returncode, 0, "no key was made")

    # -- the last page -----------------------------------------------------

    def test_the_last_web_page_goes_to_the_registered_browser_only(self):
        record = os.path.join(self.folder, "browser.log")
        fake = windows_path(os.path.join(BIN, "fake-browser.exe"))
        # Wine looks the browser up in the machine's classes; the prefix is
        # the test tree's own, and its browser is put back afterwards.
        key = r"HKCR\http\shell\open\command"
        registered = wine("reg", "query", key, "/ve").stdout.split("REG_SZ", 1)[1].strip()
        self.addCleanup(wine, "reg", "add", key, "/ve", "/d", registered, "/f")
        self.assertEqual(wine("reg", "add", key, "/ve", "/d", f'"{fake}" "%1"', "/f").returncode, 0)
        saver = self.unpackaged_saver(pages=["http://example.invalid/last"], WebLastPage=True, WebInterval=60)
        process = self.start(saver, "/s", env={"FAKE_BROWSER_LOG": windows_path(record)})
        self.wait_for_window(process)
        self.wait_for_log(process, "navigates to http://example.invalid/last")
        xdotool("key", "x")
        self.assertEqual(self.wait_for_end(process), 0, self.log_of(process))
        wait_until(lambda: os.path.exists(record), what="the browser's start\n" + self.log_of(process))
        with open(record) as f:
            started = f.read().splitlines()
        self.assertEqual(len(started), 1)
        self.assertIn('"http://example.invalid/last"', started[0])
        self.assertIn("fake-browser.exe", started[0])


if __name__ == "__main__":
    unittest.main()
