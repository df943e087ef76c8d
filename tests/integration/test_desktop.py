"""The saver on the desktop around it: the preview inside another program's
window, the password mode, and the web display drawn into a window that
xscreensaver (or a test standing in for it) owns. The real binary under
Xvfb, with a parent window made by a helper and what shows read back from
the screen."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import BIN_DIR, LIB_DIR, SaverTestCase, WEBSAVER_BUILD, process_tree, wait_until
from test_dialog import HUGE_GIF, Screenshot, press_close_box
from test_web import X11

PARENT_WINDOW = os.path.join(BIN_DIR, "test-parent-window")
PARENT_AT = (50, 50)
GREY, BLACK, WHITE = (128, 128, 128), (0, 0, 0), (255, 255, 255)
COLOURS = {"red": (255, 0, 0), "lime": (0, 255, 0), "blue": (0, 0, 255)}


def page(colour):
    return f"<!DOCTYPE html><html><body style='margin:0;background:{colour}'></body></html>"


def process_alive(pid):
    """Whether the process still runs (an ended one awaiting its parent does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class ParentWindow:
    """A plain X window of another program, at PARENT_AT on the screen."""

    def __init__(self, env, width, height):
        self.process = subprocess.Popen([PARENT_WINDOW, str(width), str(height)], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.id = int(self.process.stdout.readline())
        self.width, self.height = width, height

    def command(self, line):
        """Sends a command; returns what the helper printed before its "ok"."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        printed = []
        while (answer := self.process.stdout.readline().strip()) != "ok":
            printed.append(answer)
        return printed

    def resize(self, width, height):
        self.command(f"resize {width} {height}")
        self.width, self.height = width, height

    def destroy(self):
        self.command("destroy")

    def pixmap(self):
        return int(self.command("pixmap")[0])

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=10)
        self.process.stdout.close()


class DesktopTestCase(SaverTestCase):

    with_display = True

    def parent(self, width=152, height=112):
        window = ParentWindow(self.env, width, height)
        self.addCleanup(window.close)
        return window

    def saver_folder(self, name="Ocean Waves.scr", settings=None, pages=(), sample=None):
        """An unpackaged saver: the runtime next to its settings file, with
        files in its sample folder."""
        folder = tempfile.mkdtemp(dir=self.user.root)
        os.makedirs(os.path.join(folder, "sample"))
        executable = os.path.join(folder, name)
        shutil.copy(os.path.join(BIN_DIR, "websaver"), executable)
        lines = ["[Set]"] + [f"{key}={value}" for key, value in (settings or {}).items()]
        lines += ["[Web]"] + [f"{os.path.join(folder, 'sample', p)}=1" for p, _ in pages]
        for file, content in list(pages) + list((sample or {}).items()):
            mode = "wb" if isinstance(content, bytes) else "w"
            with open(os.path.join(folder, "sample", file), mode) as f:
                f.write(content)
        with open(os.path.splitext(executable)[0] + ".002", "w") as f:
            f.write("\n".join(lines) + "\n")
        return executable

    def screenshot(self, window, name):
        """The parent's area of the screen."""
        path = os.path.join(self.user.root, name + ".png")
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{window.width}x{window.height}+{PARENT_AT[0]}+{PARENT_AT[1]}", path],
                       env=self.env, check=True, capture_output=True)
        return Screenshot(path)

    def parent_pixel(self, window, x, y):
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{PARENT_AT[0] + x}+{PARENT_AT[1] + y}",
                              "-depth", "8", "txt:-"], env=self.env, capture_output=True, text=True,
                             check=True).stdout
        values = out.strip().splitlines()[-1].split("(", 1)[1].split(")", 1)[0].split(",")
        return tuple(int(float(v)) for v in values[:3])

    def wait_for_pixel(self, window, x, y, colour, process):
        def shown():
            if process.poll() is not None:
                raise AssertionError(f"the saver ended early: {process.stderr.read().decode(errors='replace')}")
            return self.parent_pixel(window, x, y) == colour
        wait_until(shown, interval=0.1, what=f"{colour} at {x},{y} of the parent")

    def children_of(self, window_id):
        out = subprocess.run(["xwininfo", "-children", "-id", str(window_id)], env=self.env, capture_output=True,
                             text=True).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")]

    def top_level_windows(self):
        """The windows shown on the desktop (GTK keeps unshown helper windows)."""
        return set(subprocess.run(["xdotool", "search", "--onlyvisible", "--maxdepth", "1", ""], env=self.env,
                                  capture_output=True, text=True).stdout.split())

    def wait_for_end(self, process):
        wait_until(lambda: process.poll() is not None, what="the saver to end")

    def assert_ended_cleanly(self, process, quietly=True):
        """Exit code 0 and the work folder emptied; quietly: nothing said."""
        self.assertEqual(process.returncode, 0)
        if quietly:
            self.assertEqual(process.stdout.read() + process.stderr.read(), b"")
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])


class PreviewTest(DesktopTestCase):

    def start_preview(self, window, saver=None):
        process = self.start(saver or self.saver_folder(), "/p", str(window.id))
        # Our window draws black over the parent's grey, to its last pixel.
        self.wait_for_pixel(window, window.width - 1, window.height - 1, BLACK, process)
        return process

    def test_name_preview_covers_the_parent_with_the_name_and_the_credit(self):
        for hide_credit in (False, True):
            with self.subTest(Hide2VexelText=hide_credit):
                window = self.parent()
                before = self.top_level_windows()
                process = self.start_preview(window, self.saver_folder(settings={"Hide2VexelText": int(hide_credit)}))
                shot = self.screenshot(window, f"name-{hide_credit}")
                # Black to the parent's edges, the name and the credit on it.
                self.assertEqual(shot.colours(0, 0, 8, window.height) | shot.colours(0, 110, window.width, 2),
                                 {BLACK})
                self.assertIn(WHITE, shot.colours(8, 12, 143, 79), "the name in white")
                credit = shot.colours(8, 93, 144, 19)
                self.assertNotIn(WHITE, credit)
                self.assertEqual(any(max(c) >= 150 for c in credit), not hide_credit)
                # A child of the parent, no window of its own on the desktop,
                # and no web engine behind it.
                self.assertEqual(len(self.children_of(window.id)), 1)
                self.assertEqual(self.top_level_windows(), before)
                self.assertEqual(list(process_tree(process.pid)), [process.pid])
                process.send_signal(signal.SIGTERM)
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)

    def test_the_credit_line_shows_a_hand_under_the_pointer(self):
        window = self.parent()
        process = self.start_preview(window)

        def cursor_at(x, y):
            subprocess.run(["xdotool", "mousemove", str(PARENT_AT[0] + x), str(PARENT_AT[1] + y)], env=self.env,
                           check=True)
            return X11.cursor_name(self.x.display)
        wait_until(lambda: cursor_at(60, 100) == "pointer", what="the hand over the credit line")
        wait_until(lambda: cursor_at(20, 40) != "pointer", what="no hand over the name")
        # Back on the link, the hand again.
        wait_until(lambda: cursor_at(60, 101) == "pointer", what="the hand over the credit line again")
        process.send_signal(signal.SIGTERM)
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)

    def test_gtk_looks_in_its_own_libraries_first_unless_a_library_is_preloaded(self):
        # As in a program linked with GTK, and not through the runtime's own
        # libraries first; but what is preloaded stays ahead of everything.
        seen = os.path.join(self.user.root, "XInternAtoms-seen")
        scopes = os.path.join(self.user.root, "scopes")
        saver = self.saver_folder()
        for preload in ("", os.path.join(LIB_DIR, "libcall_seen_preload.so")):
            with self.subTest(preloaded=bool(preload)):
                self.env.update(LD_PRELOAD=preload, WEBSAVER_TEST_CALL_SEEN=seen, LD_DEBUG="scopes",
                                LD_DEBUG_OUTPUT=scopes)
                process = self.start_preview(self.parent(), saver)
                process.send_signal(signal.SIGTERM)
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)
                with open(f"{scopes}.{process.pid}") as f:
                    gtk_scopes = f.read().split("object=/lib/x86_64-linux-gnu/libgtk-3.so.0 [0]\n", 1)[1]
                searched = [line.split(":", 2)[2].strip() for line in gtk_scopes.split("object=", 1)[0].splitlines()
                            if " scope " in line]
                own = next(i for i, scope in enumerate(searched)
                           if scope.split()[0].endswith("/libwebsaver-desktop.so"))
                runtime = next(i for i, scope in enumerate(searched) if scope.startswith(saver))
                self.assertEqual(own < runtime, not preload)
                self.assertEqual(os.path.exists(seen), bool(preload))
        for name in ("LD_PRELOAD", "WEBSAVER_TEST_CALL_SEEN", "LD_DEBUG", "LD_DEBUG_OUTPUT"):
            del self.env[name]

    def test_static_picture_of_a_packaged_saver_is_stretched_into_the_parent(self):
        pictures = os.path.join(self.user.root, "pictures")
        os.makedirs(pictures)
        subprocess.run(["convert", "-size", "40x30", "xc:red", os.path.join(pictures, "ocean.bmp")], check=True)
        with open(os.path.join(pictures, "blue.html"), "w") as f:
            f.write(page("blue"))
        ini = os.path.join(pictures, "saver.ini")
        with open(ini, "w") as f:
            f.write("[Set]\nBuild_UseStaticPreview=1\nBuild_StaticImage=C:\\art\\ocean.bmp\n[Web]\nblue.html=1\n")
        saver = os.path.join(self.user.root, "Ocean.scr")
        built = subprocess.run([WEBSAVER_BUILD, ini, saver], capture_output=True, timeout=60)
        self.assertEqual(built.returncode, 0, built.stderr)

        window = self.parent()
        process = self.start(saver, "/p", str(window.id))
        self.wait_for_pixel(window, 80, 60, COLOURS["red"], process)
        shot = self.screenshot(window, "picture")
        # 152 x 112 at 4,4 of the client area, which starts at the parent's corner.
        self.assertEqual(shot.colours(0, 0, window.width, 4), {BLACK})
        self.assertEqual(shot.colours(0, 0, 4, window.height), {BLACK})
        self.assertEqual(shot.colours(4, 4, window.width - 4, window.height - 4), {COLOURS["red"]})
        self.assertIn("ocean.bmp", os.listdir(self.user.work_folder))
        process.send_signal(signal.SIGTERM)
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)

    def test_a_picture_that_cannot_be_read_shows_the_name(self):
        pictures = {
            "a PNG, which the picture loader does not read": ("ocean.png", None),
            "a damaged JPEG": ("ocean.jpg", b"\xff\xd8\xff\xe0 not a picture at all"),
            "a GIF of 50000 x 50000 pixels": ("ocean.gif", HUGE_GIF),
        }
        for what, (name, content) in pictures.items():
            with self.subTest(what):
                folder = tempfile.mkdtemp(dir=self.user.root)
                path = os.path.join(folder, name)
                if content is None:
                    subprocess.run(["convert", "-size", "40x30", "xc:red", path], check=True)
                else:
                    with open(path, "wb") as f:
                        f.write(content)
                saver = self.saver_folder(settings={"Build_UseStaticPreview": 1, "Build_StaticImage": path})
                window = self.parent()
                process = self.start_preview(window, saver)
                shot = self.screenshot(window, name)
                self.assertIn(WHITE, shot.colours(8, 8, 140, 20), "the name in white bold at 8,8")
                self.assertNotIn(COLOURS["red"], shot.colours(0, 0, window.width, window.height))
                process.send_signal(signal.SIGTERM)
                self.wait_for_end(process)

    def test_the_preview_follows_the_parent_and_ends_with_it(self):
        window = self.parent()
        process = self.start_preview(window)
        window.resize(300, 200)
        self.wait_for_pixel(window, 299, 199, BLACK, process)
        self.assertIsNone(process.poll())
        window.destroy()
        ended = time.monotonic()
        self.wait_for_end(process)
        # Measured by bench/preview.py; here only a generous bound, so that a
        # loaded machine does not fail the test.
        self.assertLess(time.monotonic() - ended, 10)
        self.assert_ended_cleanly(process)

    def test_a_parent_that_is_no_window_ends_the_preview_quietly_at_once(self):
        window = self.parent()
        before = self.top_level_windows()
        for what, argument in (("no such window", "4194000"), ("negative", "-5"), ("the largest number", "2147483647"),
                               ("a pixmap", str(window.pixmap()))):
            with self.subTest(what):
                result = self.run_to_end(self.saver_folder(), "/p", argument)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
                self.assertEqual(self.top_level_windows(), before)
                self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])

    def test_without_a_parent_an_ordinary_window_opens_and_its_close_box_ends_it(self):
        process = self.start(self.saver_folder(), "/p", "abc")
        found = wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--name", "^OtherPreviewForm$"], env=self.env, capture_output=True,
            text=True).stdout.split(), what="the preview window")
        geometry = subprocess.run(["xwininfo", "-id", found[0]], env=self.env, capture_output=True,
                                  text=True).stdout
        self.assertIn("Width: 517", geometry)
        self.assertIn("Height: 392", geometry)
        state = subprocess.run(["xprop", "-id", found[0], "_NET_WM_STATE"], env=self.env, capture_output=True,
                               text=True).stdout
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        press_close_box(self.env["DISPLAY"], int(found[0]))
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)


class PasswordModeTest(DesktopTestCase):

    def test_password_mode_shows_no_window_and_ends_at_once(self):
        before = self.top_level_windows()
        for args in (["/a", "1234"], ["/a", "abc"]):
            with self.subTest(args=args):
                process = self.start(self.saver_folder(), *args)
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)
                self.assertEqual(self.top_level_windows(), before)


class HostedRunTest(DesktopTestCase):

    def hosted_saver(self, **settings):
        return self.saver_folder(pages=[("red.html", page("red")), ("lime.html", page("lime"))],
                                 settings={"WebInterval": 60, "WebLastPage": 1, **settings})

    def test_window_id_shows_the_pages_inside_the_window_and_leaves_input_to_its_owner(self):
        for form in (str, hex):
            with self.subTest(window_id=form.__name__):
                window = self.parent(400, 300)
                subprocess.run(["xdotool", "mousemove", str(PARENT_AT[0] + 200), str(PARENT_AT[1] + 150)],
                               env=self.env, check=True)
                process = self.start(self.hosted_saver(), "-window-id", form(window.id))
                self.wait_for_pixel(window, 200, 150, COLOURS["red"], process)
                self.assertEqual(len(self.children_of(window.id)), 1)
                # No grab, no hidden cursor, and input is not the saver's to act on.
                self.assertFalse(X11.keyboard_grabbed_by_another_client(self.env["DISPLAY"]))
                self.assertFalse(X11.cursor_blank(self.env["DISPLAY"]))
                subprocess.run(["xdotool", "click", "1", "key", "x", "mousemove_relative", "30", "30"],
                               env=self.env, check=True)
                # It follows the window's size.
                window.resize(200, 150)
                window.resize(500, 400)
                self.wait_for_pixel(window, 480, 350, COLOURS["red"], process)
                self.assertIsNone(process.poll(), "input ended a saver that its host ends")
                process.send_signal(signal.SIGTERM)
                self.wait_for_end(process)
                self.assert_ended_cleanly(process, quietly=False)

    def test_root_draws_into_the_window_that_xscreensaver_names(self):
        window = self.parent(320, 240)
        self.env["XSCREENSAVER_WINDOW"] = hex(window.id)
        process = self.start(self.hosted_saver(), "--root")
        self.wait_for_pixel(window, 160, 120, COLOURS["red"], process)
        window.destroy()
        self.wait_for_end(process)
        self.assert_ended_cleanly(process, quietly=False)

    def test_a_window_id_that_cannot_be_used_is_refused_with_a_message(self):
        cases = (
            (["-window-id", "12ab"], 2, b'"12ab" is not a window id'),
            (["-window-id", "0"], 2, b'"0" is not a window id'),
            (["-window-id"], 2, b"-window-id needs a window id"),
            (["-window-id", "0x3ffff0"], 1, b"there is no window 0x3ffff0"),
        )
        for args, code, message in cases:
            with self.subTest(args=args):
                result = self.run_to_end(self.hosted_saver(), *args)
                self.assertEqual(result.returncode, code)
                self.assertIn(message, result.stderr)
        self.env["XSCREENSAVER_WINDOW"] = "blank"
        result = self.run_to_end(self.hosted_saver(), "-root")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b'XSCREENSAVER_WINDOW "blank" is not a window id', result.stderr)


class XScreensaverTest(DesktopTestCase):
    """Debian's xscreensaver starting a packaged saver from its list of
    programs. It launches no programs for root, so under root the daemon and
    the saver run as the unprivileged user "nobody"."""

    UNPRIVILEGED = 65534

    def setUp(self):
        super().setUp()
        self.as_user = {}
        if os.geteuid() == 0:
            self.as_user = {"user": self.UNPRIVILEGED, "group": self.UNPRIVILEGED, "extra_groups": []}

    def xscreensaver_command(self, *args):
        return subprocess.run(["xscreensaver-command", *args], env=self.env, capture_output=True, timeout=30,
                              **self.as_user)

    def test_xscreensaver_runs_a_packaged_saver_in_its_window_and_ends_it(self):
        content = os.path.join(self.user.root, "content")
        os.makedirs(content)
        for colour in ("red", "lime"):
            with open(os.path.join(content, f"{colour}.html"), "w") as f:
                f.write(page(colour))
        ini = os.path.join(content, "saver.ini")
        with open(ini, "w") as f:
            f.write("[Set]\nWebInterval=60\nWebShowStatus=0\n[Web]\nred.html=1\nlime.html=1\n")
        saver = os.path.join(self.user.root, "xss-saver.scr")
        built = subprocess.run([WEBSAVER_BUILD, ini, saver], capture_output=True, timeout=60)
        self.assertEqual(built.returncode, 0, built.stderr)
        with open(os.path.join(self.user.home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nsplash: False\nfade: False\n"
                    f"unfade: False\ndpmsEnabled: False\nprograms: \"websaver\" {saver} -root \\n\n")
        if self.as_user:
            for folder, _, files in os.walk(self.user.root):
                for name in [folder] + [os.path.join(folder, f) for f in files]:
                    os.chown(name, self.UNPRIVILEGED, self.UNPRIVILEGED)

        daemon = self.start("xscreensaver", "-no-splash", **self.as_user)
        wait_until(lambda: self.xscreensaver_command("-time").returncode == 0,
                   what="xscreensaver to start")
        self.assertEqual(self.xscreensaver_command("-activate").returncode, 0)
        running = lambda: [pid for pid, name in process_tree(daemon.pid).items() if name == "xss-saver.scr"]
        saver_pid = wait_until(running, what="xscreensaver to start the saver")[0]
        # The first page fills xscreensaver's window, which covers the screen.
        wait_until(lambda: self.screen_pixel(512, 384) == COLOURS["red"], interval=0.2,
                   what="the first page on the screen")
        self.assertEqual(self.xscreensaver_command("-deactivate").returncode, 0)
        # xscreensaver's drawing process ends with the blanking, so the saver
        # may outlive it as an orphan for a moment: it is waited for by its id.
        wait_until(lambda: not process_alive(saver_pid), what="the saver to end")
        work_folder = os.path.join(self.user.tmp, f"2Vexel-{self.UNPRIVILEGED if self.as_user else os.getuid()}")
        self.assertEqual(os.listdir(work_folder), ["tmp"])

    def screen_pixel(self, x, y):
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                             env=self.env, capture_output=True, text=True, check=True).stdout
        values = out.strip().splitlines()[-1].split("(", 1)[1].split(")", 1)[0].split(",")
        return tuple(int(float(v)) for v in values[:3])


if __name__ == "__main__":
    unittest.main()
