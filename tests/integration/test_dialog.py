"""The settings dialog: the real binary under Xvfb, driven with xdotool, what
it shows read back from the screen and what it stores read back from disk."""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import BIN_DIR, SaverTestCase, WEBSAVER, WEBSAVER_BUILD, wait_until

SCREEN = (1024, 768)
CLIENT = (503, 351)
CAPTION = "Web Saver Setting"
ARTIFACTS = os.environ.get("WEBSAVER_ARTIFACT_DIR", os.path.join(BIN_DIR, "../test-artifacts"))

# Client-area points that hit the components: a page's controls sit in its
# panel, whose inside starts at PANEL; a group box's inside its group box.
PANEL = (20, 105)
SEQUENCE_GROUP = (20, 15)
ACTIONS_GROUP = (205, 15)
EXIT_GROUP = (20, 15)
TABS = {"Options": (53, 93), "Exit Conditions": (131, 93), "Screens and sites": (235, 93), "Readme": (324, 93)}
OK, CANCEL = (355, 327), (437, 327)


def in_panel(*offsets):
    """A point inside a box control whose position is given relative to its
    parents; the box itself sits 6 pixels right and down of it."""
    return (PANEL[0] + sum(o[0] for o in offsets) + 6, PANEL[1] + sum(o[1] for o in offsets) + 6)


SHUFFLE = in_panel(SEQUENCE_GROUP, (12, 43))
STATUS_BOX = in_panel((26, 120))
OFFLINE_BOX = in_panel(ACTIONS_GROUP, (14, 27))
INTERVAL = in_panel((168, 145))
EVENT_BOXES = {"MouseMoveCheck": (20, 21), "MousePressCheck": (20, 45), "KeyboardCheck": (20, 69)}
SHOW_CURSOR_BOX = in_panel((32, 122))
ESC_BOX = in_panel((32, 146))
SCREENS_GROUP = (20, 15)
SEAMLESS_BOX = in_panel(SCREENS_GROUP, (12, 44))
AUTO_SCROLL_BOX = in_panel(SCREENS_GROUP, (12, 66))
DESIGN_WIDTH = in_panel(SCREENS_GROUP, (12, 108))

BLUE_PAGE = "<!DOCTYPE html><html><body style='margin:0;background:blue'></body></html>"
# Mouse moves paint the page with a blue that tells where the pointer is, so
# that a test knows the saver has handled every input sent before the move.
FENCE_PAGE = ("<!DOCTYPE html><html><body style='margin:0;background:red'><script>"
              "document.addEventListener('mousemove', e => {"
              "document.body.style.background = 'rgb(0,0,' + e.clientX + ')'; });</script></body></html>")

# The header of a GIF that claims 50000 x 50000 pixels.
HUGE_GIF = (b"GIF89a\x50\xc3\x50\xc3\x80\x00\x00\xff\x00\x00\x00\x00\xff"
            b"\x2c\x00\x00\x00\x00\x50\xc3\x50\xc3\x00\x02\x02\x44\x0a\x00\x3b")


class ClientMessage(ctypes.Structure):
    """XClientMessageEvent, padded to the size of an XEvent."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def press_close_box(display, window):
    """Asks the window to close the way a window manager's close box does."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x.XOpenDisplay(display.encode())
    try:
        event = ClientMessage(type=33, window=window, format=32,
                              message_type=x.XInternAtom(connection, b"WM_PROTOCOLS", 0))
        event.data[0] = x.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
        x.XFlush(connection)
    finally:
        x.XCloseDisplay(connection)


class Screenshot:
    """The pixels of a PNG file, read once."""

    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                              check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                   check=True).stdout

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def colours(self, left, top, width, height):
        return {self.pixel(x, y) for x in range(left, left + width) for y in range(top, top + height)}

    @staticmethod
    def greys(low, high):
        return {(v, v, v) for v in range(low, high + 1)}

    def link_columns(self, left, top):
        """The columns from `left` on where the blue of a link line shows."""
        return [x for x in range(left, self.width)
                if any(b - r > 100 for r, g, b in self.colours(x, top, 1, 16))]

    def has_text(self, left, top, width, height):
        """Whether the area holds dark text pixels."""
        return any(sum(c) < 250 for c in self.colours(left, top, width, height))


class SettingsDialogTest(SaverTestCase):

    with_display = True

    def setUp(self):
        super().setUp()
        self.content = os.path.join(self.user.root, "content")
        os.makedirs(self.content)
        self.count = 0
        # Screenshots lie outside the user's files, which some cases compare.
        self.shots = tempfile.mkdtemp(prefix="websaver-shots-")
        self.addCleanup(shutil.rmtree, self.shots, True)

    # Savers.

    def settings_text(self, settings, pages=(), music=()):
        lines = ["[Set]"] + [f"{key}={int(value) if isinstance(value, bool) else value}"
                             for key, value in settings.items()]
        lines += ["[Web]"] + [f"{page}=1" for page in pages]
        if music:
            lines += ["[Music]"] + [f"{item}=1" for item in music]
        return "\n".join(lines) + "\n"

    def saver(self, packaged=False, pages=(), **settings):
        """A saver named saverN.scr: a runtime next to its settings file, or a
        packaged one made by the builder from the content folder."""
        self.count += 1
        name = f"saver{self.count}"
        folder = os.path.join(self.user.root, name)
        os.makedirs(folder)
        executable = os.path.join(folder, name + ".scr")
        text = self.settings_text(settings, pages)
        if packaged:
            ini = os.path.join(self.content, name + ".ini")
            with open(ini, "w") as f:
                f.write(text)
            built = subprocess.run([WEBSAVER_BUILD, ini, executable], capture_output=True, timeout=60)
            self.assertEqual(built.returncode, 0, built.stderr)
        else:
            shutil.copy(WEBSAVER, executable)
            with open(os.path.join(folder, name + ".002"), "w") as f:
                f.write(text)
        return executable

    def write_content(self, name, data):
        with open(os.path.join(self.content, name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)

    def store_file(self, executable):
        name = os.path.basename(executable).lower()
        return os.path.join(self.user.config, "websaver", "registry", "software", "vexel2soft", name + ".reg")

    def stored_values(self, executable):
        values = {}
        with open(self.store_file(executable)) as f:
            for line in f.read().splitlines()[3:]:
                name, data = line.split("=", 1)
                values[name.strip('"')] = int(data[len("dword:"):], 16) if data.startswith("dword:") else data
        return values

    def settings_of(self, executable):
        with open(os.path.splitext(executable)[0] + ".002") as f:
            return dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)

    # The dialog.

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def find_window(self, name):
        def found():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                                    capture_output=True, text=True)
            return result.stdout.split()[0] if result.returncode == 0 and result.stdout.split() else None
        return wait_until(found, what=f"the window {name!r}")

    def open_dialog(self, executable, *args):
        process = self.start(executable, *args)
        self.dialog = self.find_window("^" + CAPTION)
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", self.dialog).split())
        self.origin = (int(geometry["X"]), int(geometry["Y"]))
        self.size = (int(geometry["WIDTH"]), int(geometry["HEIGHT"]))
        return process

    def click(self, point):
        self.xdotool("mousemove", str(self.origin[0] + point[0]), str(self.origin[1] + point[1]), "click", "1")

    def screenshot(self, name="dialog.png"):
        path = os.path.join(self.shots, name)
        subprocess.run(["import", "-window", self.dialog, path], env=self.env, check=True, capture_output=True)
        return Screenshot(path)

    def wait_for_screen(self, predicate, what):
        """The first screenshot that meets `predicate`."""
        def shown():
            shot = self.screenshot()
            return shot if predicate(shot) else None
        return wait_until(shown, interval=0.1, what=what)

    def show_page(self, tab):
        self.click(TABS[tab])
        # The current tab is underlined in the theme's blue.
        x, y = TABS[tab]
        self.wait_for_screen(lambda shot: (53, 132, 228) in shot.colours(x, y, 1, 12), f"the page {tab}")

    def toggle(self, point):
        """Clicks a box and waits until its tick has changed on the screen."""
        box = lambda shot: shot.colours(point[0] - 4, point[1] - 4, 9, 9)
        before = box(self.screenshot())
        self.click(point)
        self.wait_for_screen(lambda shot: box(shot) != before, f"the box at {point} to change")

    def wait_for_end(self, process):
        wait_until(lambda: process.poll() is not None, what="the dialog to close")
        self.assertEqual(process.returncode, 0, process.stderr.read().decode(errors="replace"))

    # The cases.

    def test_every_configure_start_opens_the_dialog_centred_at_its_size(self):
        saver = self.saver(ScrName="Ocean Pages")
        for args in ([], ["/c"], ["-c"], ["/C"], ["/c:1234"], ["/p"]):
            with self.subTest(args=args):
                process = self.open_dialog(saver, *args)
                self.assertEqual(self.xdotool("getwindowname", self.dialog).strip(), CAPTION + " - Ocean Pages")
                self.assertEqual(self.size, CLIENT)
                self.assertEqual(self.origin, ((SCREEN[0] - CLIENT[0]) // 2, (SCREEN[1] - CLIENT[1]) // 2))
                self.click(CANCEL)
                self.wait_for_end(process)

    def test_screenshot_shows_the_components_of_the_form(self):
        self.write_content("readme.txt", "About this saver")
        saver = self.saver(packaged=True, ScrName="Ocean Pages", Author="Ann Example",
                           Website="http://example.org/ocean")
        process = self.open_dialog(saver, "/c")
        shot = self.wait_for_screen(lambda s: s.has_text(319, 315, 73, 25), "the dialog drawn")
        os.makedirs(ARTIFACTS, exist_ok=True)
        shutil.copy(os.path.join(self.shots, "dialog.png"), os.path.join(ARTIFACTS, "settings-dialog.png"))

        self.assertEqual((shot.width, shot.height), CLIENT)
        # The banner frame.
        frame = (64, 128, 128)
        for x, y in ((18, 14), (485, 14), (18, 73), (485, 73), (250, 14), (250, 73), (18, 40), (485, 40)):
            self.assertEqual(shot.pixel(x, y), frame, (x, y))
        # Name, author and web-site lines; the link is blue and ends at 476.
        self.assertTrue(shot.has_text(28, 24, 120, 24))
        self.assertTrue(shot.has_text(380, 36, 96, 14))
        link = shot.link_columns(300, 51)
        self.assertTrue(link)
        self.assertLessEqual(abs(max(link) - 475), 2)
        # The tabs, the Options page's boxes, buttons and number field in
        # their flat grey borders, and the group box frames.
        for tab, (x, y) in TABS.items():
            self.assertTrue(shot.has_text(x - 15, y - 6, 30, 12), tab)
        grey = (143, 143, 143)
        for name, (x, y) in {"status": STATUS_BOX, "offline": OFFLINE_BOX, "interval": INTERVAL}.items():
            self.assertIn(grey, shot.colours(x - 6, y - 6, 16, 16), name)
        # A round radio button's border is smoothed into neighbouring greys.
        self.assertTrue(shot.greys(140, 160) & shot.colours(SHUFFLE[0] - 6, SHUFFLE[1] - 6, 16, 16))
        for left, top in (SEQUENCE_GROUP, ACTIONS_GROUP):
            self.assertIn(grey, shot.colours(PANEL[0] + left, PANEL[1] + top + 20, 1, 40))
        # OK and Cancel, and the credit line in grey.
        for left, top in ((319, 315), (401, 315)):
            self.assertTrue(shot.has_text(left, top, 73, 25))
        self.assertTrue(shot.greys(140, 150) & shot.colours(34, 322, 120, 16))
        self.click(CANCEL)
        self.wait_for_end(process)

    def test_show_cursor_and_esc_grey_out_the_three_event_boxes(self):
        saver = self.saver(MouseMove=True)
        process = self.open_dialog(saver, "/c")
        self.show_page("Exit Conditions")

        def event_labels_dark(shot):
            return [shot.has_text(PANEL[0] + EXIT_GROUP[0] + x + 20, PANEL[1] + EXIT_GROUP[1] + y, 100, 14)
                    for x, y in EVENT_BOXES.values()]

        self.assertEqual(event_labels_dark(self.screenshot()), [True] * 3)
        self.toggle(SHOW_CURSOR_BOX)
        self.wait_for_screen(lambda shot: event_labels_dark(shot) == [False] * 3, "the event boxes greyed")
        self.toggle(ESC_BOX)
        self.toggle(SHOW_CURSOR_BOX)
        self.assertEqual(event_labels_dark(self.screenshot()), [False] * 3)
        self.toggle(ESC_BOX)
        self.wait_for_screen(lambda shot: event_labels_dark(shot) == [True] * 3, "the event boxes enabled")
        self.click(CANCEL)
        self.wait_for_end(process)

    def test_ok_writes_the_settings_file_and_no_store_without_a_package(self):
        saver = self.saver(Author="Ann", WebInterval=10)
        process = self.open_dialog(saver, "/c")
        self.toggle(SHUFFLE)
        self.toggle(OFFLINE_BOX)
        self.click(INTERVAL)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "25")
        self.show_page("Exit Conditions")
        self.toggle(SHOW_CURSOR_BOX)
        self.show_page("Screens and sites")
        self.toggle(SEAMLESS_BOX)
        self.toggle(AUTO_SCROLL_BOX)
        self.click(DESIGN_WIDTH)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "1920")
        self.click(OK)
        self.wait_for_end(process)
        settings = self.settings_of(saver)
        for key, value in {"WebSequence": "1", "WebOffline": "1", "WebInterval": "25", "ShowCursor": "1",
                           "MousePress": "1", "Author": "Ann", "WebSeamless": "0", "WebAutoScroll": "1",
                           "WebDesignWidth": "1920"}.items():
            self.assertEqual(settings.get(key), value, key)
        self.assertFalse(os.path.exists(os.path.join(self.user.config, "websaver", "registry", "software",
                                                     "vexel2soft")))

    def test_ok_of_a_packaged_saver_keeps_the_choices_in_the_user_store_for_the_next_start(self):
        self.write_content("fence.html", FENCE_PAGE)
        saver = self.saver(packaged=True, pages=["fence.html"], WebInterval=60)
        process = self.open_dialog(saver, "/c")
        self.toggle(STATUS_BOX)
        self.show_page("Exit Conditions")
        self.toggle(ESC_BOX)
        self.click(OK)
        self.wait_for_end(process)
        self.assertEqual(self.stored_values(saver), {
            "MouseMoveExit": 0, "MousePressExit": 1, "KeyboardPressExit": 1, "ShowCursor": 0, "OnlyEscKeyExit": 1,
            "WebSequence": 0, "WebInterval": 60, "WebOffline": 0, "WebHideScrollBar": 1, "WebFlatBorder": 1,
            "WebStopPopup": 1, "WebShowStatus": 0, "WebLastPage": 0, "PlayMusic": 1, "WebMonitorPages": 0,
            "WebSeamless": 1, "WebDesignWidth": 0, "WebAutoScroll": 0})

        # The next run: no status line, and only ESC ends it.
        run = self.start(saver, "/s")
        centre = (SCREEN[0] // 2, SCREEN[1] // 2)
        wait_until(lambda: self.root_pixel(*centre) == (255, 0, 0), what="the page")
        self.assertEqual(self.root_pixel(10, SCREEN[1] - 2), (255, 0, 0))
        self.xdotool("key", "x")
        self.xdotool("mousemove", "40", "300")
        wait_until(lambda: self.root_pixel(*centre) == (0, 0, 40), what="the page to see the pointer")
        self.assertIsNone(run.poll(), "a key other than ESC ended the saver")
        self.xdotool("key", "Escape")
        self.wait_for_end(run)

    def test_damaged_user_store_leaves_the_package_settings(self):
        self.write_content("blue.html", BLUE_PAGE)
        saver = self.saver(packaged=True, pages=["blue.html"], WebInterval=60)
        os.makedirs(os.path.dirname(self.store_file(saver)))
        with open(self.store_file(saver), "w") as f:
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vexel2Soft\\x]\n\"OnlyEscKeyExit\"=dword:zz\n")
        run = self.start(saver, "/s")
        wait_until(lambda: self.root_pixel(SCREEN[0] // 2, SCREEN[1] // 2) == (0, 0, 255),
                   what="the page")
        # The status line shows, and any key ends the run.
        self.assertEqual(self.root_pixel(10, SCREEN[1] - 2), (0, 0, 0))
        self.xdotool("key", "x")
        self.wait_for_end(run)

    def root_pixel(self, x, y):
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "rgb:-"],
                             env=self.env, capture_output=True, check=True).stdout
        return tuple(out[:3])

    def test_cancel_and_the_close_box_change_nothing_on_disk(self):
        for packaged in (False, True):
            saver = self.saver(packaged=packaged, WebInterval=10)
            for how in ("Cancel", "close box"):
                with self.subTest(packaged=packaged, closed_by=how):
                    before = self.everything_outside_the_work_folder()
                    process = self.open_dialog(saver, "/c")
                    self.toggle(SHUFFLE)
                    self.toggle(STATUS_BOX)
                    if how == "Cancel":
                        self.click(CANCEL)
                    else:
                        press_close_box(self.x.display, int(self.dialog))
                    self.wait_for_end(process)
                    self.assertEqual(self.everything_outside_the_work_folder(), before)
                    self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])

    def test_store_that_cannot_be_written_is_reported_and_the_dialog_stays(self):
        damaged = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vexel2Soft\\x]\n\"WebOffline\"=dword:zz\n"
        # A folder where the key's file belongs: no value can be set, even
        # for a user who may write anywhere. A damaged key file is kept for
        # the user to look at, never replaced.
        for case in ("a folder in its place", "a damaged key file"):
            with self.subTest(case):
                saver = self.saver(packaged=True, WebInterval=10)
                if case == "a folder in its place":
                    os.makedirs(self.store_file(saver))
                else:
                    os.makedirs(os.path.dirname(self.store_file(saver)), exist_ok=True)
                    with open(self.store_file(saver), "w") as f:
                        f.write(damaged)
                process = self.open_dialog(saver, "/c")
                self.toggle(OFFLINE_BOX)
                self.click(OK)
                name = os.path.splitext(os.path.basename(saver))[0]
                message = self.find_window(f"^{name}$")
                settings = [n for n in os.listdir(self.user.work_folder) if n.endswith(".ini")]
                with open(os.path.join(self.user.work_folder, settings[0])) as f:
                    self.assertIn("WebOffline=1", f.read().splitlines())
                press_close_box(self.x.display, int(message))
                wait_until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                                                  env=self.env, capture_output=True).returncode != 0,
                           what="the message to close")
                self.assertIsNone(process.poll(), "the dialog closed after the failure")
                self.click(CANCEL)
                self.wait_for_end(process)
                if case == "a damaged key file":
                    with open(self.store_file(saver)) as f:
                        self.assertEqual(f.read(), damaged)

    def test_absurd_settings_show_in_range_and_store_in_range(self):
        self.write_content("huge.gif", HUGE_GIF)
        cases = (
            ({"WebInterval": 0, "WebSequence": 7}, {"WebInterval": "1", "WebSequence": "2"}),
            ({"WebInterval": 99999999, "WebSequence": 1}, {"WebInterval": "10000", "WebSequence": "1"}),
        )
        for settings, stored in cases:
            with self.subTest(**settings):
                saver = self.saver(ScrName="N" * 20000, Author="A" * 20000, Website="javascript:alert(1)",
                                   Build_UseBanner=True, Build_BannerImage=os.path.join(self.content, "huge.gif"),
                                   **settings)
                process = self.open_dialog(saver, "/c")
                self.assertEqual(self.size, CLIENT)
                shot = self.screenshot()
                # No banner over the frame's inside.
                self.assertEqual(len(shot.colours(200, 16, 60, 6)), 1)
                self.click(OK)
                self.wait_for_end(process)
                written = self.settings_of(saver)
                self.assertEqual({key: written[key] for key in stored}, stored)

    def test_banner_picture_shows_in_the_banner_frame(self):
        subprocess.run(["convert", "-size", "40x10", "xc:rgb(200,0,200)", os.path.join(self.content, "top.bmp")],
                       check=True)
        saver = self.saver(packaged=True, Build_UseBanner=True, Build_BannerImage="top.bmp")
        process = self.open_dialog(saver, "/c")
        self.wait_for_screen(lambda shot: shot.colours(200, 16, 60, 6) == {(200, 0, 200)}, "the banner")
        self.click(CANCEL)
        self.wait_for_end(process)

    def test_links_go_to_the_desktop_handler_and_never_through_a_shell(self):
        record = self.register_recorders(opened=["x-scheme-handler/http"])["opened"]
        planted = os.path.join(self.user.root, "planted")
        address = f"http://127.0.0.1:9/$(touch {planted})"
        saver = self.saver(Website=address)
        process = self.open_dialog(saver, "/c")
        shot = self.screenshot()
        link = shot.link_columns(200, 51)
        self.click(((min(link) + max(link)) // 2, 58))
        wait_until(lambda: os.path.exists(record), what="the handler to be started")
        with open(record) as f:
            opened = wait_until(lambda: f.read(), what="the opened address")
        self.assertEqual(opened.splitlines(), [address])
        self.assertFalse(os.path.exists(planted))
        self.click(CANCEL)
        self.wait_for_end(process)

    def test_a_local_file_on_the_link_line_opens_in_the_web_browser_as_a_page(self):
        records = self.register_recorders(browser=["text/html"], program=["application/x-desktop"])
        item = os.path.join(self.user.root, "run.desktop")
        with open(item, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Run\nExec=/bin/true\n")
        process = self.open_dialog(self.saver(Website=item), "/c")
        link = self.screenshot().link_columns(200, 51)
        self.click(((min(link) + max(link)) // 2, 58))
        browser = records["browser"]
        wait_until(lambda: os.path.exists(browser) and os.path.getsize(browser), what="the web browser to start")
        with open(browser) as f:
            self.assertEqual(f.read().splitlines(), [item])
        self.assertFalse(os.path.exists(records["program"]))
        self.click(CANCEL)
        self.wait_for_end(process)

    def test_termination_signal_closes_the_dialog_and_empties_the_work_folder(self):
        saver = self.saver(packaged=True)
        process = self.open_dialog(saver, "/c")
        self.assertNotEqual(os.listdir(self.user.work_folder), ["tmp"])
        process.send_signal(signal.SIGTERM)
        self.wait_for_end(process)
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])


if __name__ == "__main__":
    unittest.main()
