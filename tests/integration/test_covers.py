"""Several monitors: the real binary on Xorg with the dummy driver, whose
outputs the tests switch on and off, and what each monitor shows read back
from the screen."""

import os
import shutil
import subprocess
import unittest

from dummy_xorg import DummyXorg
from harness import SaverTestCase, WEBSAVER, wait_until
from test_web import COLOURS, X11, page

# The root window's colour: a monitor that nothing covers shows it.
ROOT = (190, 190, 190)
STATUS_LINE = 18

# A page in four coloured quarters, so that a copy shows whether it holds the
# whole page, the right way round, stretched to its monitor.
QUARTERS = page("black", body=(
    "<div style='display:grid;grid-template:1fr 1fr/1fr 1fr;height:100vh'>"
    "<div style='background:red'></div><div style='background:lime'></div>"
    "<div style='background:blue'></div><div style='background:yellow'></div></div>"))


class Screenshot:
    """The whole screen at one moment."""

    def __init__(self, env):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env, capture_output=True,
                              check=True).stdout
        # Binary PPM: "P6", width, height, maximum, then RGB bytes.
        fields, offset = [], 0
        while len(fields) < 4:
            while data[offset:offset + 1].isspace():
                offset += 1
            end = offset
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[offset:end])
            offset = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[offset + 1:]

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.pixels[at:at + 3])

    def colours(self, area, step=16):
        """The colours on a grid of points over the area (left, top, width,
        height)."""
        left, top, width, height = area
        return {self.pixel(x, y) for x in range(left, left + width, step) for y in range(top, top + height, step)}

    def quarters(self, area):
        """The colours at the middle of each quarter of the area: top left,
        top right, bottom left, bottom right."""
        left, top, width, height = area
        return [self.pixel(left + width * fx // 4, top + height * fy // 4) for fy in (1, 3) for fx in (1, 3)]


class MonitorsTestCase(SaverTestCase):
    """A saver on Xorg with the dummy driver, and what its windows show on
    each monitor."""

    def setUp(self):
        super().setUp()
        self.xorg = DummyXorg()
        self.addCleanup(self.xorg.stop)
        self.env["DISPLAY"] = self.xorg.display
        subprocess.run(["xsetroot", "-solid", "grey"], env=self.env, check=True)
        self.savers = 0

    def saver(self, pages, sections=None, **settings):
        """An unpackaged saver showing the given page texts in turn; further
        sections name more page texts. One that an earlier failed case left
        running is ended first."""
        for earlier in self.processes:
            if earlier.poll() is None:
                earlier.kill()
                earlier.wait()
        self.savers += 1
        folder = os.path.join(self.user.root, f"saver{self.savers}")
        os.makedirs(folder)
        lines = ["[Set]"] + [f"{key}={int(value)}" for key, value in settings.items()]
        for section, texts in {"Web": pages, **(sections or {})}.items():
            lines.append(f"[{section}]")
            for number, html in enumerate(texts):
                path = os.path.join(folder, f"{section}-{number}.html")
                with open(path, "w") as f:
                    f.write(html)
                lines.append(f"{path}=1")
        executable = os.path.join(folder, "test.scr")
        shutil.copy(WEBSAVER, executable)
        with open(os.path.join(folder, "test.002"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return self.start(executable, "/s")

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True)

    def saver_windows(self):
        """The areas (left, top, width, height) of the saver's windows on
        screen, sorted."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", r"^test\.scr$"], env=self.env,
                               capture_output=True, text=True).stdout.split()
        areas = []
        for window in found:
            shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                                   capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
            if values:
                areas.append(tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")))
        return sorted(areas)

    def wait_for_screen(self, check, process, what):
        """Waits until `check` holds for a screenshot; the saver must stay up."""
        def holds():
            if process.poll() is not None:
                raise AssertionError(f"the saver ended early: {process.stderr.read().decode(errors='replace')}")
            return check(Screenshot(self.env))
        wait_until(holds, interval=0.2, what=what)

    def wait_for_windows(self, areas, what):
        wait_until(lambda: self.saver_windows() == sorted(areas), interval=0.2, what=what)

    def page_area(self, monitor, scale=1.0):
        """The part of a monitor above the status line, which is `scale`
        times its usual height there."""
        left, top, width, height = monitor
        return left, top, width, height - round(STATUS_LINE * scale)

    def end_with_key(self, process):
        self.xdotool("key", "x")
        self.wait_for_end(process)

    def wait_for_end(self, process):
        """The saver ends well, and leaves nothing of its own on screen."""
        wait_until(lambda: process.poll() is not None, what="the saver to end")
        self.assertEqual(process.returncode, 0, process.stderr.read().decode(errors="replace"))
        self.assertEqual(self.saver_windows(), [])


class CoversTest(MonitorsTestCase):

    def test_one_monitor_has_no_cover(self):
        primary, = self.xorg.set_monitors("800x600")
        process = self.saver([page("red")], WebInterval=60)
        self.wait_for_screen(lambda shot: shot.colours(self.page_area(primary)) == {COLOURS["red"]}, process,
                             "the page")
        self.assertEqual(self.saver_windows(), [primary])
        self.end_with_key(process)

    def test_black_covers_on_every_monitor_but_the_primary_one(self):
        for modes in (("800x600", "800x600"), ("800x600", "1024x600", "800x600")):
            with self.subTest(monitors=len(modes)):
                monitors = self.xorg.set_monitors(*modes)
                process = self.saver([page("red")], ImageSameMonitor=False, WebInterval=60)

                def covered(shot):
                    return (shot.colours(self.page_area(monitors[0])) == {COLOURS["red"]} and
                            all(shot.colours(m) == {COLOURS["black"]} for m in monitors[1:]))
                self.wait_for_screen(covered, process, "the page and black covers")
                self.assertEqual(self.saver_windows(), sorted(monitors))
                # The pointer over a cover shows no cursor either.
                self.xdotool("mousemove", str(monitors[1][0] + 100), "100")
                wait_until(lambda: X11.cursor_blank(self.xorg.display), what="the blank cursor over a cover")
                # A window that opens over a cover is covered again.
                other = self.start("xmessage", "-geometry", f"300x200+{monitors[-1][0] + 50}+50", "another program")
                wait_until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "xmessage"],
                                                  env=self.env, capture_output=True).returncode == 0,
                           what="the other window")
                self.wait_for_screen(covered, process, "the cover above the other window")
                other.terminate()
                other.wait()
                self.end_with_key(process)
                # Nothing of the saver is left over the monitors.
                shot = Screenshot(self.env)
                self.assertEqual(shot.colours((0, 0, shot.width, shot.height)), {ROOT})

    def test_mirroring_covers_show_the_page_stretched_to_their_monitor(self):
        monitors = self.xorg.set_monitors("800x600", "1024x600", "1280x720")
        process = self.saver([QUARTERS, page("magenta")], WebInterval=2)
        quarters = [COLOURS[c] for c in ("red", "lime", "blue", "yellow")]
        magenta = [COLOURS["magenta"]] * 4

        def shows(expected):
            # A cover holds the status line too, stretched like the page.
            return lambda shot: all(shot.quarters(self.page_area(m, scale=m[3] / monitors[0][3])) == expected
                                    for m in monitors)
        self.wait_for_screen(shows(quarters), process, "the quarters on every monitor")
        self.wait_for_screen(shows(magenta), process, "the next page on every monitor")
        self.end_with_key(process)

    def test_spread_window_spans_all_monitors_without_covers(self):
        monitors = self.xorg.set_monitors("1280x720", "1024x600")
        process = self.saver([page("lime")], WebSameMonitor=False, WebInterval=60)
        self.wait_for_windows([(0, 0, 2304, 720)], "one window over both monitors")
        self.wait_for_screen(lambda shot: shot.colours(self.page_area(monitors[1])) == {COLOURS["lime"]}, process,
                             "the page on the second monitor")
        self.end_with_key(process)

    def test_a_click_over_a_cover_ends_the_saver(self):
        monitors = self.xorg.set_monitors("800x600", "800x600")
        process = self.saver([page("red")], WebInterval=60)
        self.wait_for_windows(monitors, "the window and its cover")
        self.xdotool("mousemove", "1200", "300")
        self.xdotool("click", "1")
        wait_until(lambda: process.poll() is not None, what="the saver to end")
        self.assertEqual(process.returncode, 0)
        self.assertEqual(self.saver_windows(), [])

    def test_covers_follow_monitors_plugged_in_and_out_while_the_saver_runs(self):
        monitors = self.xorg.set_monitors("800x600", "800x600")
        process = self.saver([page("red")], ImageSameMonitor=False, WebInterval=60)
        self.wait_for_windows(monitors, "the window and one cover")
        steps = (("800x600", "800x600", "1024x600"), ("800x600",), ("1024x600", "1280x720"),
                 ("800x600", "1024x600"))
        for modes in steps:
            monitors = self.xorg.set_monitors(*modes)
            self.wait_for_windows(monitors, f"a window on each of {modes}")
            self.wait_for_screen(lambda shot: shot.colours(self.page_area(monitors[0])) == {COLOURS["red"]} and
                                 all(shot.colours(m) == {COLOURS["black"]} for m in monitors[1:]), process,
                                 f"the page and black covers on {modes}")
        self.end_with_key(process)


if __name__ == "__main__":
    unittest.main()
