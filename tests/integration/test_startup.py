"""Start-up of the real binary: the single-instance guard and the work folder."""

import fcntl
import os
import stat
import time
import unittest

from harness import SaverTestCase, WEBSAVER


class StartupTest(SaverTestCase):

    def hold_guard(self):
        """Holds the guard's lock the way a running copy does."""
        lock = open(self.user.lock_file, "w")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def make_work_folder(self):
        os.makedirs(os.path.join(self.user.work_folder, "tmp"), exist_ok=True)
        os.chmod(self.user.work_folder, 0o700)
        os.chmod(os.path.join(self.user.work_folder, "tmp"), 0o700)

    def test_second_copy_ends_at_once_and_leaves_the_work_folder_alone(self):
        saver = self.copy_runtime("ocean.scr")
        self.hold_guard()
        self.make_work_folder()
        page = os.path.join(self.user.work_folder, "page.htm")
        with open(page, "w") as f:
            f.write("in use by the first copy")
        for args in (["/s"], ["/c"], ["/p", "123"], []):
            with self.subTest(args=args):
                started = time.monotonic()
                result = self.run_to_end(saver, *args, timeout=10)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout + result.stderr, b"")
                self.assertLess(time.monotonic() - started, 5)
                self.assertTrue(os.path.exists(page), "the stopped copy emptied the work folder")

    def test_password_mode_without_window_ends_at_once_and_cleans_up(self):
        saver = self.copy_runtime("ocean.scr")
        self.make_work_folder()
        for name in ("left.ini", "tmp/part"):
            with open(os.path.join(self.user.work_folder, name), "w") as f:
                f.write("from an earlier run")
        for args in (["/a", "abc"], ["/a", "1234"]):
            with self.subTest(args=args):
                result = self.run_to_end(saver, *args, timeout=10)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                info = os.lstat(self.user.work_folder)
                self.assertTrue(stat.S_ISDIR(info.st_mode))
                self.assertEqual(stat.S_IMODE(info.st_mode), 0o700)
                self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
                self.assertEqual(os.listdir(os.path.join(self.user.work_folder, "tmp")), [])

    def test_planted_work_folder_is_not_written_through(self):
        saver = self.copy_runtime("ocean.scr")
        victim = os.path.join(self.user.root, "victim")
        os.makedirs(victim)
        with open(os.path.join(victim, "keep.txt"), "w") as f:
            f.write("keep")
        os.symlink(victim, self.user.work_folder)
        result = self.run_to_end(saver, "/a", "1", timeout=10)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(sorted(os.listdir(victim)), ["keep.txt"])
        self.assertTrue(os.path.islink(self.user.work_folder))
        # The private fallback folder made for the run is gone again.
        self.assertEqual([n for n in os.listdir(self.user.tmp) if n.startswith("2Vexel-")], [])


if __name__ == "__main__":
    unittest.main()
