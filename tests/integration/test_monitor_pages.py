"""A page of its own on every monitor: the real binary on Xorg with the dummy
driver, a web window on each monitor, and what each shows read back from the
screen. Without the setting the monitors get covers (test_covers.py)."""

import unittest

from harness import wait_until
from test_covers import ROOT, MonitorsTestCase, Screenshot
from test_web import COLOURS, page

PAGES = ["red", "lime", "blue", "yellow", "cyan"]


class MonitorPagesTest(MonitorsTestCase):

    def pages_saver(self, colours=PAGES, sections=None, **settings):
        return self.saver([page(c) for c in colours],
                          sections={name: [page(c) for c in texts] for name, texts in (sections or {}).items()},
                          WebMonitorPages=True, **settings)

    def showing(self, monitors, colours):
        """A check that each monitor's page area shows its colour all over."""
        return lambda shot: all(shot.colours(self.page_area(m)) == {COLOURS[c]} for m, c in zip(monitors, colours))

    def test_every_monitor_shows_its_own_page_and_all_change_together(self):
        for modes in (("800x600", "1024x600"), ("800x600", "1024x600", "800x600")):
            with self.subTest(monitors=len(modes)):
                monitors = self.xorg.set_monitors(*modes)
                process = self.pages_saver(WebInterval=3)
                self.wait_for_windows(monitors, "a window on every monitor")

                # Each monitor shows the Web list one page further on than
                # the one before it, and each change moves every monitor on.
                def after(change):
                    return [PAGES[(change + m) % len(PAGES)] for m in range(len(monitors))]

                def change_shown():
                    if process.poll() is not None:
                        raise AssertionError("the saver ended early")
                    shot = Screenshot(self.env)
                    return next((c + 1 for c in range(len(PAGES)) if self.showing(monitors, after(c))(shot)), None)
                first = wait_until(change_shown, interval=0.2, what="a page on every monitor") - 1
                for change in (first + 1, first + 2):
                    self.wait_for_screen(self.showing(monitors, after(change)), process,
                                         f"{after(change)} on the monitors")
                self.end_with_key(process)
                shot = Screenshot(self.env)
                self.assertEqual(shot.colours((0, 0, shot.width, shot.height)), {ROOT})

    def test_a_monitor_with_a_section_of_its_own_shows_its_own_list(self):
        monitors = self.xorg.set_monitors("800x600", "1024x600", "800x600")
        process = self.pages_saver(["red", "lime", "blue"], sections={"Web.2": ["magenta", "white"]},
                                   WebInterval=3)
        self.wait_for_screen(self.showing(monitors, ["red", "magenta", "blue"]), process,
                             "monitor 2 on its own list, monitor 3 two pages on")
        self.wait_for_screen(self.showing(monitors, ["lime", "white", "red"]), process, "the next pages")
        self.end_with_key(process)

    def test_a_click_on_any_monitor_ends_the_saver(self):
        monitors = self.xorg.set_monitors("800x600", "1024x600", "800x600")
        for monitor in monitors:
            with self.subTest(monitor=monitor):
                process = self.pages_saver(WebInterval=60)
                self.wait_for_screen(self.showing(monitors, PAGES), process, "every monitor's page")
                self.xdotool("mousemove", str(monitor[0] + monitor[2] // 2), str(monitor[3] // 2))
                self.xdotool("click", "1")
                self.wait_for_end(process)

    def test_windows_come_and_go_with_the_monitors(self):
        monitors = self.xorg.set_monitors("800x600", "800x600")
        process = self.pages_saver(WebInterval=1)
        self.wait_for_windows(monitors, "a window on each monitor")
        for modes in (("800x600", "800x600", "1024x600"), ("800x600",), ("1024x600", "1280x720", "800x600")):
            monitors = self.xorg.set_monitors(*modes)
            self.wait_for_windows(monitors, f"a window on each of {modes}")
            # A new window shows its page from the next change on.
            self.wait_for_screen(lambda shot: all(len(shot.colours(self.page_area(m))) == 1 and
                                                  shot.colours(self.page_area(m)) != {COLOURS["black"]}
                                                  for m in monitors), process, f"a page on each of {modes}")
        self.end_with_key(process)


if __name__ == "__main__":
    unittest.main()
