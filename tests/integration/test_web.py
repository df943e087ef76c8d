"""The running saver: the real binary full screen under Xvfb with real
WebKitGTK, input from xdotool, and what it shows read back from the screen."""

import ctypes
import os
import shutil
import signal
import subprocess
import unittest

from harness import (EVENT_DEADLINE, LIB_DIR, LoopbackServer, SaverTestCase, WEBSAVER, WEBSAVER_BUILD, process_tree,
                     wait_until)

WIDTH, HEIGHT = 1024, 768
STATUS_LINE = 18
CENTRE = (WIDTH // 2, HEIGHT // 2)

COLOURS = {
    "black": (0, 0, 0),
    "red": (255, 0, 0),
    "lime": (0, 255, 0),
    "blue": (0, 0, 255),
    "yellow": (255, 255, 0),
    "cyan": (0, 255, 255),
    "magenta": (255, 0, 255),
    "white": (255, 255, 255),
}


def page(colour, script="", body=""):
    return (f"<!DOCTYPE html><html><head><title>{colour}</title></head>"
            f"<body style='margin:0;background:{colour}'>{body}<script>{script}</script></body></html>")


# Mouse moves paint the page with a blue that tells where the pointer is, so
# that a test knows the saver has handled every input sent before the move.
FENCE_SCRIPT = ("document.addEventListener('mousemove', e => {"
                "document.body.style.background = 'rgb(0,0,' + e.clientX + ')'; });")


class ScreenSaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("event_mask", ctypes.c_ulong)]


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class X11:
    """Just enough of Xlib, through ctypes, to ask the X server what another
    client holds, what cursor it shows and what its own screen saver does."""

    SCREEN_SAVER_OFF, SCREEN_SAVER_ON = 0, 1

    lib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xss = ctypes.cdll.LoadLibrary("libXss.so.1")
    xfixes = ctypes.cdll.LoadLibrary("libXfixes.so.3")
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_ulong]
    lib.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XSetScreenSaver.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int]
    xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ScreenSaverInfo)]
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    lib.XFree.argtypes = [ctypes.c_void_p]

    @classmethod
    def _connected(cls, display, work):
        connection = cls.lib.XOpenDisplay(display.encode())
        if not connection:
            raise RuntimeError(f"cannot open {display}")
        try:
            return work(connection, cls.lib.XDefaultRootWindow(connection))
        finally:
            cls.lib.XCloseDisplay(connection)

    @classmethod
    def keyboard_grabbed_by_another_client(cls, display):
        """Tries to grab the keyboard the way any other program would."""
        def grab(connection, root):
            result = cls.lib.XGrabKeyboard(connection, root, 0, 1, 1, 0)
            if result == 0:
                cls.lib.XUngrabKeyboard(connection, 0)
            return result == 1  # AlreadyGrabbed
        return cls._connected(display, grab)

    @classmethod
    def cursor_blank(cls, display):
        """Whether the cursor on the screen now has no visible pixel."""
        def query(connection, root):
            image = cls.xfixes.XFixesGetCursorImage(connection)
            try:
                cursor = image.contents
                return all(cursor.pixels[i] >> 24 == 0 for i in range(cursor.width * cursor.height))
            finally:
                cls.lib.XFree(image)
        return cls._connected(display, query)

    @classmethod
    def cursor_name(cls, display):
        """The name the cursor on the screen now was made under, if any."""
        def query(connection, root):
            image = cls.xfixes.XFixesGetCursorImage(connection)
            try:
                return image.contents.name.decode() if image.contents.name else ""
            finally:
                cls.lib.XFree(image)
        return cls._connected(display, query)

    @classmethod
    def set_screen_saver_timeout(cls, display, seconds):
        cls._connected(display, lambda connection, root: cls.lib.XSetScreenSaver(connection, seconds, 0, 1, 0))

    @classmethod
    def screen_saver(cls, display):
        """The server's own screen saver: its state and the idle time in ms."""
        def query(connection, root):
            info = ScreenSaverInfo()
            cls.xss.XScreenSaverQueryInfo(connection, root, ctypes.byref(info))
            return info.state, info.idle
        return cls._connected(display, query)


class RecordingServer(LoopbackServer):
    """Records the paths asked for with GET; answers "/hang" never and
    every other page lime."""

    def __init__(self):
        self.requests = []
        super().__init__()

    def answer(self, handler, head):
        if head:
            handler.send_response(200)
            handler.send_header("Content-Type", "text/html")
            handler.end_headers()
            return
        self.requests.append(handler.path)
        if handler.path == "/hang":
            self.hold(handler)
            return
        body = page("lime").encode()
        handler.send_response(200)
        handler.send_header("Content-Type", "text/html")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)


class WebWindowTest(SaverTestCase):

    with_display = True

    def setUp(self):
        super().setUp()
        self.pages = os.path.join(self.user.root, "pages")
        os.makedirs(self.pages)
        self.savers = []
        # The pointer rests inside the window from the start.
        self.xdotool("mousemove", "600", "500")

    # Building and running a saver.

    def write_page(self, name, html):
        path = os.path.join(self.pages, name)
        with open(path, "w") as f:
            f.write(html)
        return path

    def colour_pages(self, *colours):
        return [self.write_page(f"{colour}.html", page(colour)) for colour in colours]

    def saver(self, pages, placeholder=None, **settings):
        """An unpackaged saver: the runtime next to its settings file, and the
        placeholder page for pages that cannot be shown in its sample folder."""
        folder = os.path.join(self.user.root, f"saver{len(self.savers)}")
        os.makedirs(os.path.join(folder, "sample"))
        if placeholder:
            with open(os.path.join(folder, "sample", "blackpage.html"), "w") as f:
                f.write(placeholder)
        executable = os.path.join(folder, "test.scr")
        shutil.copy(WEBSAVER, executable)
        lines = ["[Set]"] + [f"{key}={int(value)}" for key, value in settings.items()]
        lines += ["[Web]"] + [f"{reference}=1" for reference in pages]
        with open(os.path.join(folder, "test.002"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return executable

    def packaged_saver(self, pages, **settings):
        """A saver made by the builder, holding the given page files."""
        ini = os.path.join(self.pages, "packaged.ini")
        lines = ["[Set]"] + [f"{key}={int(value)}" for key, value in settings.items()]
        lines += ["[Web]"] + [f"{os.path.basename(path)}=1" for path in pages]
        with open(ini, "w") as f:
            f.write("\n".join(lines) + "\n")
        executable = os.path.join(self.user.root, f"packaged{len(self.savers)}.scr")
        built = subprocess.run([WEBSAVER_BUILD, ini, executable], capture_output=True, timeout=60)
        self.assertEqual(built.returncode, 0, built.stderr)
        return executable

    def start_saver(self, pages, packaged=False, **settings):
        """A saver that an earlier failed case left running is ended first."""
        for earlier in self.savers:
            if earlier.poll() is None:
                earlier.kill()
                earlier.wait()
        make = self.packaged_saver if packaged else self.saver
        process = self.start(make(pages, **settings), "/s")
        self.savers.append(process)
        return process

    def run_saver(self, pages, first_colour, **settings):
        """Starts the saver and waits for its first page; first_colour None
        waits for anything but black."""
        process = self.start_saver(pages, **settings)
        self.wait_for_colour(first_colour, process=process)
        return process

    # The screen and the input.

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True)

    def pixel(self, x, y):
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                             env=self.env, capture_output=True, text=True, check=True).stdout
        values = out.strip().splitlines()[-1].split("(", 1)[1].split(")", 1)[0].split(",")
        return tuple(int(float(v)) for v in values[:3])

    def colours_in(self, left, top, width, height):
        out = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "-format",
                              "%k", "info:"], env=self.env, capture_output=True, text=True, check=True).stdout
        return int(out.strip())

    def wait_for_colour(self, colour, at=CENTRE, process=None):
        expected = COLOURS[colour] if isinstance(colour, str) else colour

        def shown():
            if process is not None and process.poll() is not None:
                raise AssertionError(f"the saver ended early: {process.stderr.read().decode(errors='replace')}")
            seen = self.pixel(*at)
            return seen != COLOURS["black"] if expected is None else seen == expected
        wait_until(shown, interval=0.1, what=f"{colour} at {at}")

    def fence(self, x):
        """Moves the pointer to column x and waits until the page has seen it:
        every input sent before has then been handled."""
        self.xdotool("mousemove", str(x), "300")
        self.wait_for_colour((0, 0, x))

    def wait_for_end(self, process, timeout=EVENT_DEADLINE):
        wait_until(lambda: process.poll() is not None, timeout=timeout, what="the saver to end")

    def plant_work_file(self):
        """A file in the work folder, as an unpacked package item would be."""
        path = os.path.join(self.user.work_folder, "item.htm")
        with open(path, "w") as f:
            f.write("unpacked")
        return path

    def assert_ended_cleanly(self, process):
        self.assertEqual(process.returncode, 0, process.stderr.read().decode(errors="replace"))
        self.assertFalse(X11.keyboard_grabbed_by_another_client(self.x.display), "the input grab outlived the saver")
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
        self.assertEqual(os.listdir(os.path.join(self.user.work_folder, "tmp")), [])

    # The cases.

    def test_packaged_pages_rotate_in_list_order_full_screen_above_the_status_line(self):
        order = ["red", "lime", "blue"]
        process = self.run_saver(self.colour_pages(*order), "red", packaged=True, WebInterval=1)
        self.assertTrue(X11.keyboard_grabbed_by_another_client(self.x.display))
        self.assertIn("red.html", os.listdir(self.user.work_folder))
        seen = ["red"]
        while len(seen) < 7:
            self.wait_for_colour(order[len(seen) % 3], process=process)
            seen.append(self.pixel(*CENTRE))
            # The page fills the monitor down to the status line.
            self.assertEqual(self.colours_in(0, 0, WIDTH, HEIGHT - STATUS_LINE), 1)
            self.assertEqual(self.pixel(WIDTH - 1, HEIGHT - 1), COLOURS["black"])
        self.xdotool("key", "x")
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)

    def test_status_line_shown_or_hidden(self):
        for show, bottom in ((True, "black"), (False, "red")):
            with self.subTest(WebShowStatus=show):
                process = self.run_saver(self.colour_pages("red"), "red", WebShowStatus=show, WebInterval=60)
                self.assertEqual(self.pixel(10, HEIGHT - 2), COLOURS[bottom])
                self.xdotool("key", "x")
                self.wait_for_end(process)

    def test_covers_the_monitor_with_and_without_a_window_manager(self):
        for manager in (None, "openbox"):
            with self.subTest(window_manager=manager):
                if manager:
                    wm = self.start("openbox", "--sm-disable")
                    wait_until(lambda: "window id" in subprocess.run(
                        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                        text=True).stdout, what="the window manager")
                process = self.run_saver(self.colour_pages("blue"), "blue", WebInterval=60)
                self.assertEqual(self.colours_in(0, 0, WIDTH, HEIGHT - STATUS_LINE), 1)
                # A window that opens later is covered again at once.
                other = self.start("xmessage", "-geometry", "400x200+100+100", "a window of another program")
                wait_until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "xmessage"],
                                                  env=self.env, capture_output=True).returncode == 0,
                           what="the other window")
                wait_until(lambda: self.colours_in(0, 0, WIDTH, HEIGHT - STATUS_LINE) == 1,
                           what="the saver above the other window")
                self.xdotool("key", "x")
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)
                other.terminate()
                other.wait()
                if manager:
                    wm.terminate()
                    wm.wait()

    def test_browser_options_reach_the_page(self):
        subprocess.run(["convert", "-size", "8x8", "xc:lime", os.path.join(self.pages, "lime.png")], check=True)
        scripts = self.write_page("scripts.html", page(
            "red", "document.body.style.background = 'lime';",
            "<noscript><style>body { background: cyan !important; }</style></noscript>"))
        images = self.write_page("images.html", page(
            "red", "addEventListener('load', () => { document.body.style.background ="
                   " document.images[0].naturalWidth ? 'lime' : 'cyan'; });", "<img src='lime.png'>"))
        frame = self.write_page("frame.html", page(
            "white", body="<iframe style='position: absolute; left: 100px; top: 100px; width: 300px;"
                          " height: 200px; border-width: 10px'></iframe>"))
        # Red, then blue far below: the End key scrolls to the blue part.
        tall = self.write_page("tall.html", page("red", body="<div style='height: 3000px'></div>"
                                                             "<div style='height: 1000px; background: blue'></div>"))

        def borders_flat():
            return self.pixel(105, 200) == self.pixel(415, 200)

        def scroll_bars_hidden():
            self.xdotool("key", "End")
            self.wait_for_colour("blue")
            return self.colours_in(WIDTH - 12, 0, 12, HEIGHT - STATUS_LINE) == 1

        cases = (
            ("WebScript", True, scripts, "lime", None),
            ("WebScript", False, scripts, "cyan", None),
            ("WebImage", True, images, "lime", None),
            ("WebImage", False, images, "cyan", None),
            ("WebFlatBorder", True, frame, "white", borders_flat),
            ("WebFlatBorder", False, frame, "white", borders_flat),
            ("WebHideScrollBar", True, tall, "red", scroll_bars_hidden),
            ("WebHideScrollBar", False, tall, "red", scroll_bars_hidden),
        )
        for setting, value, checked, colour, holds in cases:
            with self.subTest(**{setting: value}):
                process = self.run_saver([checked], colour, OnlyEscKeyExit=True, WebInterval=60,
                                         **{setting: value})
                if holds:
                    self.assertEqual(holds(), value)
                self.xdotool("key", "Escape")
                self.wait_for_end(process)

    def test_alert_and_confirm_are_closed_and_the_page_goes_on(self):
        script = ("document.body.style.background = 'red';"
                  "setTimeout(() => { alert('hello');"
                  " document.body.style.background = confirm('go on?') ? 'magenta' : 'lime'; }, 300);")
        process = self.run_saver([self.write_page("dialogs.html", page("red", script))], "lime", WebInterval=60)
        self.xdotool("key", "x")
        self.wait_for_end(process)

    def test_popups_follow_the_stop_popup_setting(self):
        opener = page("red", "setTimeout(() => { const w = window.open('popup.html', '_blank');"
                             " document.body.style.background = w ? 'magenta' : 'cyan'; }, 300);")
        self.write_page("popup.html", page("yellow").replace("<title>yellow", "<title>websaver-popup"))
        for stop, opener_sees in ((True, "cyan"), (False, "magenta")):
            with self.subTest(WebStopPopup=stop):
                process = self.run_saver([self.write_page("opener.html", opener)], opener_sees, WebStopPopup=stop,
                                         WebInterval=60)
                popup = lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "websaver-popup"],
                                               env=self.env, capture_output=True).returncode == 0
                if stop:
                    self.assertFalse(popup())
                else:
                    wait_until(popup, what="the pop-up window")
                # The saver stays on top of the pop-up.
                self.wait_for_colour(opener_sees)
                self.xdotool("key", "x")
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)

    def test_a_page_gets_one_popup_that_is_offline_and_silent_like_the_saver(self):
        server = RecordingServer()
        self.addCleanup(server.stop)
        # The pop-up's dialog is closed at once, so it tells the opener, then
        # tries to leave the machine.
        self.write_page("popup.html", page("yellow", "alert('hello'); window.opener.postMessage('done', '*');"
                                                     f" location = '{server.url('/from-popup')}';"))
        opener = page("red", "setTimeout(() => { const opened = ['popup.html', 'popup.html', 'popup.html']"
                             ".map(address => window.open(address, '_blank')).filter(w => w).length;"
                             " addEventListener('message', () => {"
                             " document.body.style.background = opened == 1 ? 'lime' : 'cyan'; }); }, 300);")
        process = self.run_saver([self.write_page("opener.html", opener)], "lime", WebStopPopup=False,
                                 WebOffline=True, WebInterval=60)
        self.xdotool("key", "x")
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)
        self.assertEqual(server.requests, [])

    def test_default_settings_end_on_key_and_click_but_not_on_moves(self):
        fence_page = self.write_page("fence.html", page("red", FENCE_SCRIPT))
        for name, action in (("key", ["key", "a"]), ("left click", ["click", "1"]), ("right click", ["click", "3"])):
            with self.subTest(input=name):
                # The page may see the pointer as soon as it shows.
                process = self.run_saver([fence_page], None, WebInterval=60)
                for x in range(10, 60, 5):
                    self.fence(x)
                self.assertIsNone(process.poll(), "a mouse move ended the saver")
                self.plant_work_file()
                self.xdotool(*action)
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)

    def test_cursor_hidden_unless_show_cursor_which_leaves_the_mouse_to_the_page(self):
        clicked = self.write_page("clicks.html", page(
            "red", "document.addEventListener('mousedown', () => { document.body.style.background = 'lime'; });"))
        for show in (False, True):
            with self.subTest(ShowCursor=show):
                process = self.run_saver([clicked], "red", ShowCursor=show, MouseMove=True, WebInterval=60)
                self.xdotool("mousemove", "300", "300")
                wait_until(lambda: X11.cursor_blank(self.x.display) != show, what="the cursor")
                if show:
                    for _ in range(30):
                        self.xdotool("mousemove_relative", "5", "5")
                    self.xdotool("click", "1")
                    self.wait_for_colour("lime", process=process)
                self.xdotool("key", "x")
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)

    def test_with_mouse_move_twenty_moves_are_tolerated_and_more_end_the_saver(self):
        process = self.run_saver([self.write_page("fence.html", page("red", FENCE_SCRIPT))], "red",
                                 MouseMove=True, WebInterval=60)
        # Each fenced move is seen by the page, so the saver has handled it
        # and is still up. Which later move ends it depends on when the
        # allowance is refilled; exactly the 21st between refills is pinned
        # by the unit tests.
        for move in range(1, 21):
            self.fence(10 * move)
        moves = 0
        while process.poll() is None and moves < 200:
            moves += 1
            self.xdotool("mousemove", str(300 + moves), "300")
            try:
                process.wait(timeout=0.03)
            except subprocess.TimeoutExpired:
                pass
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)

    def test_with_mouse_move_page_changes_alone_never_end_the_saver(self):
        order = ["red", "lime", "blue"]
        process = self.run_saver(self.colour_pages(*order), "red", MouseMove=True, WebInterval=1)
        for change in range(1, 7):
            self.wait_for_colour(order[change % 3], process=process)
        self.xdotool("key", "x")
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)

    def test_only_escape_ends_the_saver_when_only_esc_is_set(self):
        process = self.run_saver([self.write_page("fence.html", page("red", FENCE_SCRIPT))], None,
                                 OnlyEscKeyExit=True, MouseMove=True, WebInterval=60)
        for action in (["key", "a"], ["key", "Return"], ["click", "1"], ["click", "3"]):
            self.xdotool(*action)
        for x in range(10, 130, 4):
            self.fence(x)
        self.assertIsNone(process.poll())
        self.xdotool("key", "Escape")
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)

    def test_the_servers_own_screen_saver_is_lifted_and_waits_while_the_saver_runs(self):
        # An idle daemon starts the saver once the server's own saver is on.
        X11.set_screen_saver_timeout(self.x.display, 1)
        wait_until(lambda: X11.screen_saver(self.x.display)[0] == X11.SCREEN_SAVER_ON,
                   what="the server's screen saver before the run")
        process = self.start_saver(self.colour_pages("blue"), WebInterval=60)
        self.wait_for_colour("blue", process=process)
        wait_until(lambda: X11.screen_saver(self.x.display)[0] == X11.SCREEN_SAVER_OFF,
                   what="the server's screen saver to be lifted")
        wait_until(lambda: X11.screen_saver(self.x.display)[1] > 2500, what="the display to be idle")
        self.assertEqual(X11.screen_saver(self.x.display)[0], X11.SCREEN_SAVER_OFF)
        self.xdotool("key", "x")
        self.wait_for_end(process)
        wait_until(lambda: X11.screen_saver(self.x.display)[0] == X11.SCREEN_SAVER_ON,
                   what="the server's screen saver after the run")

    def test_termination_signals_end_the_saver_cleanly(self):
        for sent in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sent.name):
                process = self.run_saver(self.colour_pages("blue"), "blue", WebInterval=60)
                self.assertTrue(X11.keyboard_grabbed_by_another_client(self.x.display))
                self.plant_work_file()
                process.send_signal(sent)
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)

    def recorded(self, record):
        wait_until(lambda: os.path.exists(record), what="the handler to record the page")
        with open(record) as f:
            lines = wait_until(lambda: f.read(), what="the recorded page").splitlines()
        os.remove(record)
        return lines

    def test_last_page_goes_to_the_web_browser(self):
        records = self.register_recorders(browser=["text/html", "x-scheme-handler/http"])
        server = RecordingServer()
        self.addCleanup(server.stop)
        local = self.colour_pages("blue")[0]
        # The saver hands over a file:// URI; GIO gives a local file to the
        # handler as its path. A packaged page is kept where the emptied work
        # folder cannot take it away.
        kept = os.path.join(self.user.cache, "websaver", "last-page", "blue.html")
        cases = ((local, False, "blue", local), (local, True, "blue", kept),
                 (server.url("/page"), False, "lime", server.url("/page")))
        for address, packaged, colour, expected in cases:
            with self.subTest(page=address, packaged=packaged):
                process = self.run_saver([address], colour, packaged=packaged, WebLastPage=True, WebInterval=60)
                self.xdotool("key", "x")
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)
                self.assertEqual(self.recorded(records["browser"]), [expected])

    def test_a_packaged_last_page_of_another_type_opens_in_the_browser_and_runs_nothing(self):
        records = self.register_recorders(browser=["text/html"], runner=["application/x-desktop"],
                                          shell=["application/x-shellscript", "application/x-java-archive"])
        marker = os.path.join(self.user.root, "it-ran")
        entry = f"[Desktop Entry]\nType=Application\nName=Run\nExec=touch {marker}\n"
        cases = (("run.desktop", entry), ("run.sh", f"#!/bin/sh\ntouch {marker}\n"), ("app.jar", "PK"))
        for name, content in cases:
            with self.subTest(page=name):
                process = self.start_saver([self.write_page(name, content)], packaged=True, WebLastPage=True,
                                           WebInterval=60)
                # The page was chosen once it has been taken out of the package.
                wait_until(lambda: os.path.exists(os.path.join(self.user.work_folder, name)),
                           what="the page to be unpacked")
                self.xdotool("key", "x")
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)
                kept = os.path.join(self.user.cache, "websaver", "last-page", name)
                self.assertEqual(self.recorded(records["browser"]), [kept])
                self.assertFalse(os.path.exists(records["runner"]))
                self.assertFalse(os.path.exists(records["shell"]))
                self.assertFalse(os.path.exists(marker))

    def fill_standard_error(self, process):
        """Fills the pipe of the saver's standard error to the brim; nobody
        reads it until the saver has ended."""
        writer = os.open(f"/proc/{process.pid}/fd/2", os.O_WRONLY | os.O_NONBLOCK)
        try:
            while True:
                os.write(writer, b"x" * 4096)
        except BlockingIOError:
            pass
        finally:
            os.close(writer)

    def use_fault_preload(self, **faults):
        self.env["LD_PRELOAD"] = os.path.join(LIB_DIR, "liblaunch_fault_preload.so")
        self.env.update(faults)
        for name in ("LD_PRELOAD", *faults):
            self.addCleanup(self.env.pop, name, None)

    def test_a_fault_while_closing_still_ends_the_saver(self):
        self.register_recorders(browser=["text/html"])
        self.use_fault_preload()
        # A launch that throws is logged and the saver ends normally; one that
        # never returns is cut short by the deadline, which empties the work
        # folder first, even when its standard error is a pipe nobody reads.
        # Either way the window and the grab go at once.
        for fault, stderr_blocked, exit_code, logged in (("throw", False, 0, "handing off the last page failed"),
                                                         ("hang", False, 1, "did not end within"),
                                                         ("hang", True, 1, None)):
            with self.subTest(fault=fault, stderr_blocked=stderr_blocked):
                self.env["WEBSAVER_TEST_LAUNCH_FAULT"] = fault
                process = self.run_saver(self.colour_pages("blue"), "blue", packaged=True, WebLastPage=True,
                                         WebInterval=60)
                self.plant_work_file()
                if stderr_blocked:
                    self.fill_standard_error(process)
                self.xdotool("key", "x")
                wait_until(lambda: not X11.keyboard_grabbed_by_another_client(self.x.display),
                           what="the grab to be released")
                wait_until(lambda: self.pixel(*CENTRE) != COLOURS["blue"], what="the window to go")
                self.wait_for_end(process)
                self.assertEqual(process.returncode, exit_code)
                if logged:
                    self.assertIn(logged, process.stderr.read().decode(errors="replace"))
                self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
                self.assertEqual(os.listdir(os.path.join(self.user.work_folder, "tmp")), [])

    def test_a_run_started_while_another_ends_leaves_its_files_alone(self):
        marker = os.path.join(self.user.root, "hanging-at-exit")
        self.use_fault_preload(WEBSAVER_TEST_EXIT_FAULT=marker)
        first = self.start_saver(self.colour_pages("blue"), packaged=True, WebInterval=60)
        # Only the saver hangs at exit, not the tools the test runs.
        del self.env["WEBSAVER_TEST_EXIT_FAULT"]
        self.wait_for_colour("blue", process=first)
        self.xdotool("key", "x")
        wait_until(lambda: os.path.exists(marker), timeout=30, what="the first run to hang after its main ended")
        # The first run holds the guard until it has ended: the next one
        # stops at it at once and touches nothing.
        second = self.start(self.packaged_saver(self.colour_pages("red"), WebInterval=60), "/s")
        self.savers.append(second)
        self.wait_for_end(second, timeout=30)
        self.assertEqual(second.returncode, 0)
        # Its own clean-up was done, so the deadline ends the first with its
        # own exit code.
        self.wait_for_end(first, timeout=30)
        self.assertEqual(first.returncode, 0)
        self.assertIn("did not end within", first.stderr.read().decode(errors="replace"))
        # A run started right after keeps its files while it shows them.
        third = self.run_saver(self.colour_pages("lime"), "lime", packaged=True, WebInterval=60)
        self.assertIn("lime.html", os.listdir(self.user.work_folder))
        self.xdotool("key", "x")
        self.wait_for_end(third)
        self.assert_ended_cleanly(third)

    def test_debug_messages_follow_the_page_sequence_when_asked_for(self):
        pages = self.colour_pages("red", "lime")
        for debug in (True, False):
            with self.subTest(G_MESSAGES_DEBUG=debug):
                if debug:
                    self.env["G_MESSAGES_DEBUG"] = "websaver"
                else:
                    self.env.pop("G_MESSAGES_DEBUG", None)
                process = self.run_saver(pages, "red", WebInterval=1)
                self.wait_for_colour("lime", process=process)
                self.xdotool("key", "x")
                self.wait_for_end(process)
                # GLib writes debug messages to stdout and warnings to stderr.
                log = (process.stdout.read() + process.stderr.read()).decode(errors="replace")
                for line in (f"page 1 of 2: {pages[0]}", f"page 2 of 2: {pages[1]}", f"page loaded: {pages[1]}"):
                    self.assertEqual(line in log, debug, log)

    def test_offline_saver_sends_nothing_to_the_network(self):
        server = RecordingServer()
        self.addCleanup(server.stop)
        script = (f"Promise.allSettled([fetch('{server.url('/fetch')}', {{mode: 'no-cors'}}),"
                  f" new Promise(done => {{ const i = new Image(); i.onload = i.onerror = done;"
                  f" i.src = '{server.url('/image')}'; }})])"
                  ".then(() => { document.body.style.background = 'lime'; });")
        checked = self.write_page("loads.html", page("red", script))
        # Offline, a web page is replaced by the placeholder, which is never
        # let onto the network either.
        placeholder = page("red", body=f"<img src='{server.url('/from-placeholder')}' onload='done()' onerror='done()'>",
                           script="function done() { document.body.style.background = 'magenta'; }")
        cases = ((checked, True, "lime", []), (checked, False, "lime", ["/fetch", "/image"]),
                 (server.url("/page"), True, "magenta", []))
        for shown, offline, colour, requests in cases:
            with self.subTest(page=os.path.basename(shown), WebOffline=offline):
                server.requests.clear()
                process = self.run_saver([shown], colour, placeholder=placeholder, WebOffline=offline,
                                         WebInterval=60)
                self.assertEqual(sorted(server.requests), requests)
                self.xdotool("key", "x")
                self.wait_for_end(process)

    def test_the_offline_rules_are_compiled_once_and_only_for_a_saver_that_goes_offline(self):
        store = os.path.join(self.user.cache, "websaver", "webkit", "content-filters")

        def kept():
            if not os.path.isdir(store):
                return {}
            return {name: os.stat(os.path.join(store, name)).st_mtime_ns for name in os.listdir(store)}
        shown = self.colour_pages("lime")
        compiled = None
        for offline in (False, True, True):
            process = self.run_saver(shown, "lime", WebOffline=offline, WebInterval=60)
            self.xdotool("key", "x")
            self.wait_for_end(process)
            if not offline:
                self.assertEqual(kept(), {})
            elif compiled is None:
                compiled = kept()
                self.assertEqual(len(compiled), 1, compiled)
            else:
                # The second offline run takes the rules the first compiled.
                self.assertEqual(kept(), compiled)

    def test_failing_pages_do_not_stop_the_sequence_or_the_exit(self):
        server = RecordingServer()
        self.addCleanup(server.stop)
        hog = ("const held = []; setInterval(() => { for (let i = 0; i < 4; i++)"
               " held.push(new Uint8Array(64 << 20).fill(1)); }, 50);")
        hog_page = self.write_page("hog.html", page("red", hog))
        # The failing page, what it shows, and how long each page stays.
        cases = {
            "renderer killed": (self.write_page("crash.html", page("red")), "red", 1),
            "renderer out of memory while shown": (hog_page, "red", 8),
            "renderer swamped when the next page comes": (hog_page, "red", 1),
            "script loops forever": (self.write_page("loop.html", page("red", "setTimeout(() => { for (;;) {} }, 300);")),
                                     "red", 1),
            "never finishes loading": (server.url("/hang"), None, 1),
        }
        after = self.colour_pages("blue", "yellow")
        for name, (bad, shows, interval) in cases.items():
            with self.subTest(page=name):
                process = self.start_saver([bad] + after, WebInterval=interval, WebMaxInterval=3)
                if shows:
                    self.wait_for_colour(shows, process=process)
                if name == "renderer killed":
                    for pid, command in process_tree(process.pid).items():
                        if command.startswith("WebKitWebProces"):
                            os.kill(pid, signal.SIGKILL)
                # A later page comes, and then the first one again.
                self.wait_for_colour("yellow", process=process)
                if shows:
                    self.wait_for_colour(shows, process=process)
                self.xdotool("key", "x")
                self.wait_for_end(process)
                self.assert_ended_cleanly(process)


if __name__ == "__main__":
    unittest.main()
