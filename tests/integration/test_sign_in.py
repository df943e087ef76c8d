"""Sites the user signed in to: the real binaries under Xvfb, a loopback server
that signs a visitor in with a cookie, the sign-in window opened from the
command line and from the settings dialog, and the saver's page read back
from the screen."""

import os
import shutil
import signal
import stat
import subprocess
import unittest

from harness import LoopbackServer, SaverTestCase, WEBSAVER, wait_until
from test_dialog import CAPTION, PANEL, TABS, press_close_box
from test_web import COLOURS, page

SIGN_IN_CAPTION = "Sign in to a site"
# The buttons of the "Screens and sites" page, in the dialog's client area.
SITES_GROUP = (240, 15)
SIGN_IN_BUTTON = (PANEL[0] + SITES_GROUP[0] + 12 + 88, PANEL[1] + SITES_GROUP[1] + 54 + 12)
FORGET_BUTTON = (PANEL[0] + SITES_GROUP[0] + 12 + 88, PANEL[1] + SITES_GROUP[1] + 86 + 12)


class CookieServer(LoopbackServer):
    """/login signs the visitor in with a cookie; / is green for a visitor
    who comes back with it and red for any other. Every request is recorded
    with whether it carried the cookie."""

    def __init__(self):
        self.requests = []
        super().__init__()

    def answer(self, handler, head):
        signed_in = "signed-in=yes" in (handler.headers.get("Cookie") or "")
        self.requests.append((handler.command, handler.path, signed_in))
        handler.send_response(200)
        handler.send_header("Content-Type", "text/html")
        if handler.path == "/login":
            handler.send_header("Set-Cookie", "signed-in=yes; Max-Age=86400; Path=/; HttpOnly")
            body = "<!DOCTYPE html><html><head><title>Signed in</title></head><body>Welcome</body></html>"
        else:
            body = page("lime" if signed_in else "red")
        handler.end_headers()
        if not head:
            handler.wfile.write(body.encode())


class SignInTest(SaverTestCase):

    with_display = True

    def setUp(self):
        super().setUp()
        self.server = CookieServer()
        self.addCleanup(self.server.stop)
        self.site_data = os.path.join(self.user.data, "websaver", "webkit")

    def saver(self, **settings):
        """An unpackaged saver named saver.scr whose one page is the site's
        front page."""
        folder = os.path.join(self.user.root, "saver")
        os.makedirs(folder, exist_ok=True)
        executable = os.path.join(folder, "saver.scr")
        shutil.copy(WEBSAVER, executable)
        lines = ["[Set]", "WebInterval=60"] + [f"{key}={int(value)}" for key, value in settings.items()]
        lines += ["[Web]", f"{self.server.url('/')}=1"]
        with open(os.path.join(folder, "saver.002"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return executable

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def find_window(self, name):
        def found():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                                    capture_output=True, text=True)
            return result.stdout.split()[0] if result.stdout.split() else None
        return wait_until(found, what=f"the window {name!r}")

    def window_gone(self, window):
        return subprocess.run(["xdotool", "getwindowname", window], env=self.env,
                              capture_output=True).returncode != 0

    def centre_colour(self):
        out = subprocess.run(["import", "-window", "root", "-crop", "1x1+512+300", "-depth", "8", "txt:-"],
                             env=self.env, capture_output=True, text=True, check=True).stdout
        # The last line: "0,0: (255,0,0)  #FF0000  red".
        hex_colour = out.strip().splitlines()[-1].split("#")[1][:6]
        return tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))

    def wait_for_end(self, process):
        wait_until(lambda: process.poll() is not None, what="the process to end")
        self.assertEqual(process.returncode, 0, process.stderr.read().decode(errors="replace"))

    def page_the_saver_shows(self, **settings):
        """Runs the saver until its page shows; the page's colour."""
        process = self.start(self.saver(**settings), "/s")
        colour = wait_until(lambda: (lambda c: c if c != COLOURS["black"] else None)(self.centre_colour()),
                            interval=0.2, what="the saver's page")
        self.xdotool("key", "x")
        self.wait_for_end(process)
        return colour


    def open_dialog_page(self):
        """The saver's settings dialog on its "Screens and sites" page, and
        a function that clicks a point of it."""
        process = self.start(self.saver(), "/c")
        dialog = self.find_window("^" + CAPTION)
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", dialog).split())

        def click(point):
            # Without a window manager a window opened later lies over it.
            self.xdotool("windowraise", dialog)
            self.xdotool("mousemove", str(int(geometry["X"]) + point[0]), str(int(geometry["Y"]) + point[1]),
                         "click", "1")
        click(TABS["Screens and sites"])
        return process, click

    def forget_in_the_dialog(self, click):
        click(FORGET_BUTTON)
        # The dialog asks first; its default answer keeps everything.
        question = self.find_window("^saver$")
        self.xdotool("windowfocus", "--sync", question)
        self.xdotool("key", "alt+f")
        wait_until(lambda: self.window_gone(question), what="the question to close")

    def assert_private(self, root):
        """Every folder under root is the user's alone (0700), every file too
        (0600)."""
        for folder, folders, files in os.walk(root):
            self.assertEqual(stat.S_IMODE(os.lstat(folder).st_mode), 0o700, folder)
            for name in files:
                path = os.path.join(folder, name)
                self.assertEqual(stat.S_IMODE(os.lstat(path).st_mode), 0o600, path)

    # The cases.

    def test_a_site_signed_in_to_stays_signed_in_offline_sends_nothing_and_forgetting_signs_out(self):
        self.assertEqual(self.page_the_saver_shows(), COLOURS["red"])

        window = self.start(WEBSAVER, "--sign-in", self.server.url("/login"))
        press_close_box(self.env["DISPLAY"], int(self.find_window(f"^Signed in - {SIGN_IN_CAPTION}$")))
        self.wait_for_end(window)
        self.assertTrue(os.path.exists(os.path.join(self.site_data, "cookies.sqlite")))
        self.assert_private(self.site_data)

        self.assertEqual(self.page_the_saver_shows(), COLOURS["lime"])
        self.assertIn(("GET", "/", True), self.server.requests)
        asked = len(self.server.requests)
        # Offline the page comes from the saver's own cache, signed in or
        # not, and nothing reaches the site.
        self.page_the_saver_shows(WebOffline=True)
        self.assertEqual(self.server.requests[asked:], [])

        dialog, click = self.open_dialog_page()
        self.forget_in_the_dialog(click)
        dialog.send_signal(signal.SIGTERM)
        self.wait_for_end(dialog)
        self.assertFalse(os.path.exists(os.path.join(self.site_data, "cookies.sqlite")))
        self.assertEqual(self.page_the_saver_shows(), COLOURS["red"])

    def test_the_dialog_opens_the_sign_in_window_at_the_first_web_address_and_forgetting_closes_it(self):
        dialog, click = self.open_dialog_page()
        # The saver's page is "/", which a visitor gets red; "/login" is
        # opened from there in the window's address entry.
        click(SIGN_IN_BUTTON)
        window = self.find_window(f"^{SIGN_IN_CAPTION}$")
        wait_until(lambda: ("GET", "/", False) in self.server.requests, what="the site's front page")
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "ctrl+l")
        self.xdotool("type", self.server.url("/login"))
        self.xdotool("key", "Return")
        self.find_window(f"^Signed in - {SIGN_IN_CAPTION}$")

        # Forgetting while the window is open closes it first: nothing it
        # still holds comes back after.
        self.forget_in_the_dialog(click)
        wait_until(lambda: self.window_gone(window), what="the sign-in window to close")
        dialog.send_signal(signal.SIGTERM)
        self.wait_for_end(dialog)
        self.assertEqual(self.page_the_saver_shows(), COLOURS["red"])

    def test_the_sign_in_window_takes_one_address_and_ends_on_a_termination_signal(self):
        wrong = self.run_to_end(WEBSAVER, "--sign-in", "a.example", "b.example")
        self.assertEqual(wrong.returncode, 2)
        self.assertIn(b"one web address at most", wrong.stderr)

        window = self.start(WEBSAVER, "--sign-in")
        self.find_window(f"^{SIGN_IN_CAPTION}$")
        window.send_signal(signal.SIGINT)
        self.wait_for_end(window)
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
