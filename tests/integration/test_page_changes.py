"""How pages change, fit and scroll: the real binary under Xvfb with real
WebKitGTK and pages from a slow server on 127.0.0.1, what the screen shows
read back pixel by pixel, many times a second."""

import ctypes
import os
import shutil
import subprocess
import threading
import time
import unittest
import zlib
import struct

from harness import (BIN_DIR, LIB_DIR, LoopbackServer, SaverTestCase, WEBSAVER, XServer,
                     engine_sandbox_unavailable, resident_kb, sandboxed_page_processes, wait_until,
                     without_container_markers)

COLOURS = {"red": (255, 0, 0), "blue": (0, 0, 255), "lime": (0, 255, 0), "white": (255, 255, 255),
           "black": (0, 0, 0)}
NAMES = {value: name for name, value in COLOURS.items()}
PICTURE_DELAY = 1.5


def png(width, height, rgb):
    """A picture of one colour: large enough that a page waits for it."""
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class SlowPictureServer(LoopbackServer):
    """ "/page/COLOUR" is a white page whose whole area is a picture of that
    colour, which comes PICTURE_DELAY seconds after the page; "/hang" keeps
    its connection open and never answers. Every page request is counted."""

    def __init__(self):
        self.pictures = {name: png(256, 192, COLOURS[name]) for name in ("red", "blue", "lime")}
        self.page_requests = []
        self.stopping = threading.Event()
        super().__init__()

    def answer(self, handler, head):
        if handler.path == "/hang" and not head:
            self.stopping.wait()
            return
        if handler.path.startswith("/picture/"):
            self.stopping.wait(PICTURE_DELAY)
            body, kind = self.pictures[handler.path.split("/")[2].split("?")[0]], "image/png"
        else:
            if not head:
                self.page_requests.append(handler.path)
            colour = handler.path.rsplit("/", 1)[-1]
            body = (f"<!DOCTYPE html><html><body style='margin:0;background:white'>"
                    f"<img style='display:block;width:100vw;height:100vh' src='/picture/{colour}?"
                    f"{len(self.page_requests)}'></body></html>").encode()
            kind = "text/html"
        handler.send_response(200)
        handler.send_header("Content-Type", kind)
        handler.send_header("Cache-Control", "no-store")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        if not head:
            try:
                handler.wfile.write(body)
            except ConnectionError:
                pass  # a page given up while its picture was on its way

    def stop(self):
        self.stopping.set()
        super().stop()


class ScreenSampler:
    """Reads one pixel of the screen every 25 ms on a thread of its own,
    straight from the X server, and keeps every colour it saw in order."""

    X11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    X11.XOpenDisplay.restype = ctypes.c_void_p
    X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    X11.XDefaultRootWindow.restype = ctypes.c_ulong
    X11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    X11.XGetImage.restype = ctypes.c_void_p
    X11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    X11.XGetPixel.restype = ctypes.c_ulong
    X11.XDestroyImage.argtypes = [ctypes.c_void_p]
    X11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def __init__(self, display, x, y):
        self.display, self.x, self.y = display, x, y
        self.samples = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        connection = self.X11.XOpenDisplay(self.display.encode())
        root = self.X11.XDefaultRootWindow(connection)
        while self.running:
            image = self.X11.XGetImage(connection, root, self.x, self.y, 1, 1, 0xFFFFFFFF, 2)
            value = self.X11.XGetPixel(image, 0, 0)
            self.X11.XDestroyImage(image)
            self.samples.append(((value >> 16) & 255, (value >> 8) & 255, value & 255))
            time.sleep(0.025)
        self.X11.XCloseDisplay(connection)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.samples

    def runs(self):
        """The colours seen, each run of equal samples once, by name where
        it has one."""
        seen = []
        for sample in list(self.samples):
            name = NAMES.get(sample, sample)
            if not seen or seen[-1] != name:
                seen.append(name)
        return seen


class PageChangeTest(SaverTestCase):

    with_display = True

    def setUp(self):
        super().setUp()
        self.server = SlowPictureServer()
        self.addCleanup(self.server.stop)

    def saver(self, pages, **settings):
        folder = os.path.join(self.user.root, f"saver{len(os.listdir(self.user.root))}")
        os.makedirs(folder)
        executable = os.path.join(folder, "test.scr")
        shutil.copy(WEBSAVER, executable)
        lines = ["[Set]"] + [f"{key}={int(value)}" for key, value in settings.items()]
        lines += ["[Web]"] + [f"{page}=1" for page in pages]
        with open(os.path.join(folder, "test.002"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return executable

    def run_sampled(self, pages, until, **settings):
        """Runs the saver with the centre of the screen sampled until
        `until(sampler)` holds; returns the sampler."""
        sampler = ScreenSampler(self.x.display, 512, 300)
        process = self.start(self.saver(pages, **settings), "/s")
        try:
            wait_until(lambda: process.poll() is None and until(sampler), interval=0.1, what="the pages to come")
        finally:
            sampler.stop()
            process.terminate()
            process.wait(timeout=30)
        return sampler

    def shown_pages(self, sampler):
        """The runs of colours after the first page appeared."""
        runs = sampler.runs()
        first = next(i for i, name in enumerate(runs) if name in ("red", "blue", "lime"))
        return runs[:first], runs[first:]

    def test_pages_change_without_a_blank_or_a_half_drawn_frame(self):
        pages = [self.server.url("/page/red"), self.server.url("/page/blue")]
        sampler = self.run_sampled(pages, lambda s: s.runs().count("blue") >= 2 and s.runs().count("red") >= 2,
                                   WebInterval=1)
        before, shown = self.shown_pages(sampler)
        self.assertEqual(before, ["black"], "the window is black until the first page is complete")
        self.assertEqual(shown[:4], ["red", "blue", "red", "blue"], f"every change goes from one whole page "
                         f"to the next: {shown}")

    def test_with_the_setting_off_a_page_is_seen_while_it_loads(self):
        pages = [self.server.url("/page/red"), self.server.url("/page/blue")]
        sampler = self.run_sampled(pages, lambda s: s.runs().count("blue") >= 1 and s.runs().count("red") >= 2,
                                   WebInterval=1, WebSeamless=0)
        _, shown = self.shown_pages(sampler)
        self.assertIn("white", shown, f"the plain change shows the next page loading: {shown}")

    def test_a_one_page_list_reloads_without_a_blank(self):
        sampler = self.run_sampled([self.server.url("/page/lime")], lambda s: len(self.server.page_requests) >= 4,
                                   WebInterval=1)
        _, shown = self.shown_pages(sampler)
        self.assertEqual(shown, ["lime"], "three reloads and never anything but the page")

    def test_the_load_limit_moves_on_from_a_page_that_never_loads(self):
        pages = [self.server.url("/page/red"), self.server.url("/hang"), self.server.url("/page/blue")]
        started = []
        sampler = self.run_sampled(pages, lambda s: "blue" in s.runs() and (started or started.append(time.time())),
                                   WebInterval=1, WebMaxInterval=3)
        _, shown = self.shown_pages(sampler)
        self.assertEqual(shown[:2], ["red", "blue"], f"the page before stays until the one after it: {shown}")
        red_samples = sum(1 for sample in sampler.samples if sample == COLOURS["red"])
        self.assertGreater(red_samples * 0.025, 3.0, "red stayed through the load limit of the page that hangs")


def halves_page(width):
    """A page laid out for `width` CSS pixels: red on its left half, blue on
    its right, as high as the window."""
    half = width // 2
    return (f"<!DOCTYPE html><html><body style='margin:0'><div style='width:{width}px;height:100vh;"
            f"background:linear-gradient(to right, red {half}px, blue {half}px)'></div></body></html>")


def bands_page():
    """Three bands of the window's height, red, lime and blue from the top."""
    bands = "".join(f"<div style='height:100vh;background:{colour}'></div>" for colour in ("red", "lime", "blue"))
    return f"<!DOCTYPE html><html><body style='margin:0'>{bands}</body></html>"


class FittedAndScrolledPageTest(SaverTestCase):
    """Each case runs on an X screen of its own size."""

    def screen(self, width, height):
        x = XServer(width, height)
        self.addCleanup(x.stop)
        self.env["DISPLAY"] = x.display
        return x

    def local_saver(self, html, **settings):
        folder = os.path.join(self.user.root, f"saver{len(os.listdir(self.user.root))}")
        os.makedirs(folder)
        page = os.path.join(folder, "page.html")
        with open(page, "w") as f:
            f.write(html)
        executable = os.path.join(folder, "test.scr")
        shutil.copy(WEBSAVER, executable)
        lines = ["[Set]"] + [f"{key}={int(value)}" for key, value in settings.items()] + ["[Web]", f"{page}=1"]
        with open(os.path.join(folder, "test.002"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return executable

    def pixel(self, x, y):
        sampler = ScreenSampler(self.env["DISPLAY"], x, y)
        wait_until(lambda: sampler.samples, what="a sample")
        value = sampler.stop()[0]
        return NAMES.get(value, value)

    def test_a_page_made_for_another_width_fills_the_screen_width_exactly(self):
        # Scroll bars are left on: a sideways one would show. Unfitted, the
        # halves meet at x=960 of the screen, off its middle.
        for width, height, scale, design in (
                (1280, 720, 1, 1920), (1280, 720, 1, 0), (1366, 768, 1, 1920), (1920, 1080, 1, 1920),
                (2560, 1440, 1, 1920), (3840, 2160, 1, 1920), (1366, 768, 2, 1920), (1920, 1080, 2, 1920),
                (2560, 1440, 2, 1920), (3840, 2160, 2, 1920)):
            with self.subTest(width=width, scale=scale, design_width=design):
                self.screen(width, height)
                self.env["GDK_SCALE"] = str(scale)
                process = self.start(self.local_saver(halves_page(1920), WebDesignWidth=design,
                                                      WebHideScrollBar=0, WebShowStatus=0), "/s")
                try:
                    self.check_halves(width, height, design)
                finally:
                    process.terminate()
                    process.wait(timeout=30)

    def check_halves(self, width, height, design):
        wait_until(lambda: self.pixel(width // 4, height // 2) == "red", what="the page")
        middle = width // 2
        self.assertEqual(self.pixel(width - 1, height // 2), "blue")
        self.assertEqual(self.pixel(middle - 3, height // 2), "red")
        self.assertEqual(self.pixel(middle + 3, height // 2), "blue" if design else "red",
                         "fitted, the halves meet mid-screen")
        if design:
            # No sideways scroll bar along the bottom.
            for x in (width // 4, width - 20):
                self.assertIn(self.pixel(x, height - 4), ("red", "blue"))

    def test_a_long_page_scrolls_from_its_first_band_to_its_last_during_its_time(self):
        self.screen(1024, 768)
        sampler = ScreenSampler(self.env["DISPLAY"], 512, 300)
        process = self.start(self.local_saver(bands_page(), WebAutoScroll=1, WebInterval=5), "/s")
        try:
            wait_until(lambda: sampler.runs().count("red") >= 2, what="the page to come round again")
        finally:
            sampler.stop()
            process.terminate()
            process.wait(timeout=30)
        runs = [name for name in sampler.runs() if name in ("red", "lime", "blue")]
        self.assertEqual(runs[:4], ["red", "lime", "blue", "red"],
                         f"the first band at the start, the last at the end: {sampler.runs()}")
        # Between the bands the page shows both at once as it passes, so
        # other colours never show at the centre.
        self.assertLessEqual(set(sampler.runs()) - {"black"}, {"red", "lime", "blue"})


class PageWorkTest(SaverTestCase):
    """The wait for a page's frames and its scrolling run in the saver's
    extension inside the page's own process, in the engine's sandbox as on a
    user's desktop. The saver's own process never runs a script: it holds no
    more of the script engine's library than a bare engine's program, which
    it would, by megabytes, once the engine started there."""

    with_display = True
    # Pages the two programs may use differently without running a script.
    SLACK_KB = 1024

    def start_sandboxed(self, command, name):
        reason = engine_sandbox_unavailable(os.path.join(self.user.root, f"probe-{name}"))
        if reason:
            self.skipTest(f"the browser engine's sandbox cannot run here: {reason}")
        return self.start(*without_container_markers(command, os.path.join(self.user.root, f"root-{name}")))

    def saver(self, pages, settings):
        """A saver of the pages, {file name: HTML}, with the settings lines
        given; returns it and the pages' paths."""
        folder = os.path.join(self.user.root, "saver")
        os.makedirs(folder)
        paths = []
        for name, html in pages.items():
            paths.append(os.path.join(folder, name))
            with open(paths[-1], "w") as f:
                f.write(html)
        executable = os.path.join(folder, "test.scr")
        shutil.copy(WEBSAVER, executable)
        with open(os.path.join(folder, "test.002"), "w") as f:
            f.write("[Set]\n" + "".join(f"{line}\n" for line in settings) + "[Web]\n"
                    + "".join(f"{path}=1\n" for path in paths))
        return executable, paths

    def test_frames_and_scrolling_are_the_page_process_s_and_the_saver_runs_no_script(self):
        executable, pages = self.saver({"first.html": bands_page(), "second.html": bands_page()},
                                       ["WebAutoScroll=1", "WebInterval=5"])

        # Two pages, each waited for in a browser of its own and scrolled.
        sampler = ScreenSampler(self.x.display, 512, 300)
        saver = self.start_sandboxed([executable, "/s"], "saver")
        try:
            wait_until(lambda: saver.poll() is None and sampler.runs().count("blue") >= 2,
                       what="two pages scrolled to their end")
        finally:
            sampler.stop()
        page_processes = sandboxed_page_processes(saver.pid)
        self.assertTrue(page_processes, "the page process runs unconfined")
        for pid in page_processes:
            with open(f"/proc/{pid}/maps") as f:
                self.assertTrue("/page-extension/libwebsaver-page.so" in f.read(),
                                "the page process has not loaded the saver's extension")
        saver_kb = resident_kb(saver.pid, "libjavascriptcoregtk")
        saver.terminate()
        saver.wait(timeout=30)

        # The root window keeps what the saver showed last until it is cleared.
        subprocess.run(["xsetroot", "-solid", "black"], env=self.env, check=True, capture_output=True)
        sampler = ScreenSampler(self.x.display, 512, 300)
        bare = self.start_sandboxed([os.path.join(BIN_DIR, "bare-webkit"), "--saver-config", "3600",
                                     "file://" + pages[0]], "bare")
        try:
            wait_until(lambda: bare.poll() is None and "red" in sampler.runs(), what="the bare program's page")
        finally:
            sampler.stop()
        bare_kb = resident_kb(bare.pid, "libjavascriptcoregtk")
        self.assertLessEqual(saver_kb, bare_kb + self.SLACK_KB,
                             f"the script engine's pages in the saver's process: {saver_kb} kB, in the bare "
                             f"program's: {bare_kb} kB")

    def test_without_its_extension_a_page_is_shown_once_painted_and_the_log_says_why(self):
        # The web display module in a folder of its own, without the
        # extension beside it.
        modules = os.path.join(self.user.root, "modules")
        os.makedirs(modules)
        for name in ("libwebsaver-web.so", "libmpegdll.so"):
            shutil.copy(os.path.join(LIB_DIR, "websaver", name), modules)
        self.env["LD_LIBRARY_PATH"] = modules
        self.env["G_MESSAGES_DEBUG"] = "websaver"
        solid = "<!DOCTYPE html><html><body style='margin:0;background:{}'></body></html>"
        executable, _ = self.saver({"red.html": solid.format("red"), "blue.html": solid.format("blue")},
                                   ["WebInterval=1"])
        sampler = ScreenSampler(self.x.display, 512, 300)
        # The log goes to a file, which a long wait cannot fill up.
        log_path = os.path.join(self.user.root, "saver.log")
        with open(log_path, "w") as log_file:
            saver = subprocess.Popen([executable, "/s"], env=self.env, stdout=log_file, stderr=subprocess.STDOUT)
        self.processes.append(saver)
        try:
            wait_until(lambda: saver.poll() is None and sampler.runs().count("red") >= 2,
                       what="the pages to come round again")
        finally:
            sampler.stop()
            saver.terminate()
            saver.wait(timeout=30)
        with open(log_path) as f:
            log = f.read()
        self.assertIn(f"the page extension is missing from {modules}/page-extension/", log)
        self.assertIn("waiting for a painted snapshot", log)
        self.assertEqual([name for name in sampler.runs() if name != "black"][:3], ["red", "blue", "red"],
                         f"whole pages, one after the other: {sampler.runs()}")


if __name__ == "__main__":
    unittest.main()
