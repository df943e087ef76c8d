"""Hostile and oversized packages on the real binary: what a run may write
into its work folder is bounded, and an item it cannot write costs that item
only, never the run."""

import os
import resource
import subprocess
import unittest

import test_web
from harness import LIB_DIR, SaverTestCase, WEBSAVER_BUILD, wait_until

MiB = 1 << 20


class ExtractionTest(SaverTestCase):

    with_display = True

    # The web tests' way of reading the screen and sending input, borrowed
    # without their cases.
    pixel = test_web.WebWindowTest.pixel
    wait_for_colour = test_web.WebWindowTest.wait_for_colour
    xdotool = test_web.WebWindowTest.xdotool
    wait_for_end = test_web.WebWindowTest.wait_for_end

    def setUp(self):
        super().setUp()
        self.content = os.path.join(self.user.root, "content")
        os.makedirs(self.content)
        self.env["G_MESSAGES_DEBUG"] = "websaver"
        self.xdotool("mousemove", "600", "500")

    def saver_with_resources(self, resources, plain=()):
        """A packaged saver whose Web list unpacks `resources` (name: bytes)
        at start-up and then shows a red page."""
        for name, data in resources.items():
            with open(os.path.join(self.content, name), "wb") as f:
                f.write(data)
        with open(os.path.join(self.content, "red.html"), "w") as f:
            f.write(test_web.page("red"))
        ini = os.path.join(self.content, "limits.ini")
        with open(ini, "w") as f:
            f.write("[Set]\r\nWebInterval=60\r\n[Web]\r\n")
            f.write("".join(f"(Resource) {name}=1\r\n" for name in resources))
            f.write("red.html=1\r\n")
        saver = os.path.join(self.user.root, "limits.scr")
        options = [argument for name in plain for argument in ("--plain", name)]
        built = subprocess.run([WEBSAVER_BUILD, *options, ini, saver], capture_output=True, timeout=120)
        self.assertEqual(built.returncode, 0, built.stderr)
        return saver

    def run_until_red(self, saver, **popen):
        process = self.start(saver, "/s", **popen)
        self.wait_for_colour("red", process=process)
        return process

    def end(self, process):
        """Ends the run as a user does; its log, once it has ended cleanly."""
        self.xdotool("key", "x")
        self.wait_for_end(process)
        log = process.stderr.read().decode(errors="replace")
        self.assertEqual(process.returncode, 0, log)
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
        return log

    def work_files(self):
        return sorted(name for name in os.listdir(self.user.work_folder) if name != "tmp")

    def test_items_past_the_runs_budget_are_refused_and_the_run_goes_on(self):
        # One item that unpacks to eight times the budget, and four that each
        # fit but together do not: 3 MiB of noise each, stored as they are.
        noise = {f"{letter}.bin": os.urandom(3 * MiB) for letter in "abcd"}
        saver = self.saver_with_resources({"bomb.bin": bytes(64 * MiB), **noise}, plain=noise)
        self.env["WEBSAVER_EXTRACTION_BUDGET_MIB"] = "8"

        process = self.run_until_red(saver)
        # Nothing of a refused item is left, not even a partial file.
        self.assertEqual(self.work_files(), ["a.bin", "a.bin~", "b.bin", "b.bin~", "limits.ini", "limits.ini~",
                                             "red.html", "red.html~"])
        for name in ("a.bin", "b.bin"):
            with open(os.path.join(self.user.work_folder, name), "rb") as f:
                self.assertEqual(f.read(), noise[name])
        log = self.end(process)
        for name in ("bomb.bin", "c.bin", "d.bin"):
            self.assertIn(f'payload item "{name}" refused: ', log)
        self.assertIn(f"would pass the run's extraction budget of {8 * MiB} bytes", log)
        self.assertNotIn('payload item "a.bin"', log)

    def test_an_item_past_the_file_size_limit_is_missing_and_the_run_goes_on(self):
        saver = self.saver_with_resources({"big.bin": os.urandom(24 * MiB), "small.bin": b"small"},
                                          plain=["big.bin", "small.bin"])

        # The limit leaves room for the browser engine's shared-memory frame
        # buffers (files too, of a few MiB for this screen), not for big.bin.
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (16 * MiB, resource.RLIM_INFINITY))

        process = self.run_until_red(saver, preexec_fn=limit_file_size)
        self.assertEqual(self.work_files(), ["limits.ini", "limits.ini~", "red.html", "red.html~", "small.bin",
                                             "small.bin~"])
        log = self.end(process)
        self.assertIn('payload item "big.bin" skipped: File too large', log)

    def test_a_key_during_a_long_extraction_ends_the_saver_and_leaves_nothing_of_the_item(self):
        # The second page is a 48 MiB item; the slow copy moves 1 MiB a
        # second, so writing it would take most of a minute.
        with open(os.path.join(self.content, "big.html"), "wb") as f:
            f.write(b"<html><body style='background:#0000ff'>" + b" " * (48 * MiB))
        with open(os.path.join(self.content, "red.html"), "w") as f:
            f.write(test_web.page("red"))
        ini = os.path.join(self.content, "slow.ini")
        with open(ini, "w") as f:
            f.write("[Set]\r\nWebInterval=1\r\nWebLastPage=0\r\n[Web]\r\nred.html=1\r\nbig.html=1\r\n")
        saver = os.path.join(self.user.root, "slow.scr")
        built = subprocess.run([WEBSAVER_BUILD, "--plain", "big.html", ini, saver], capture_output=True, timeout=120)
        self.assertEqual(built.returncode, 0, built.stderr)
        self.env["LD_PRELOAD"] = os.path.join(LIB_DIR, "libslow_copy_preload.so")

        process = self.run_until_red(saver)
        shown = set(os.listdir(self.user.work_folder))

        def item_being_written():
            return any(os.path.getsize(os.path.join(self.user.work_folder, name)) > 0
                       for name in set(os.listdir(self.user.work_folder)) - shown)
        wait_until(item_being_written, timeout=60, what="the big item to be written")
        # A generous deadline, well short of the time the item takes.
        self.end(process)
        # GLib writes debug messages to standard output.
        debug = process.stdout.read().decode(errors="replace")
        self.assertIn('payload item "big.html" stopped: the saver is closing', debug)
        self.assertNotIn("page 2 of 2", debug)


if __name__ == "__main__":
    unittest.main()
