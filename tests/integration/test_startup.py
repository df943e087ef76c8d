"""Start-up of the real binary: the single-instance guard and the work folder."""

import fcntl
import os
import shutil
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
                result = self.run_to_end(saver, *args)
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
                result = self.run_to_end(saver, *args)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                info = os.lstat(self.user.work_folder)
                self.assertTrue(stat.S_ISDIR(info.st_mode))
                self.assertEqual(stat.S_IMODE(info.st_mode), 0o700)
                self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
                self.assertEqual(os.listdir(os.path.join(self.user.work_folder, "tmp")), [])

    def test_work_folder_lies_on_disk_under_tmpdir_and_the_runtime_folder_keeps_only_the_lock(self):
        saver = self.copy_runtime("ocean.scr")
        result = self.run_to_end(saver, "/a", "1")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.user.work_folder, os.path.join(self.user.tmp, f"2Vexel-{os.getuid()}"))
        info = os.lstat(self.user.work_folder)
        self.assertTrue(stat.S_ISDIR(info.st_mode))
        self.assertEqual(stat.S_IMODE(info.st_mode), 0o700)
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
        self.assertEqual(os.listdir(self.user.runtime), ["vexel2softscreensaverweb"])

    def test_planted_work_folder_is_not_written_through_nor_emptied(self):
        saver = self.copy_runtime("ocean.scr")
        victim = os.path.join(self.user.root, "victim")
        os.makedirs(victim)
        with open(os.path.join(victim, "keep.txt"), "w") as f:
            f.write("keep")

        def keep_inside(mode, owner=None):
            def plant():
                os.makedirs(self.user.work_folder)
                with open(os.path.join(self.user.work_folder, "keep.txt"), "w") as f:
                    f.write("keep")
                os.chmod(self.user.work_folder, mode)
                if owner is not None:
                    os.chown(self.user.work_folder, owner, owner)
            return plant

        plants = {
            "it is a symlink": lambda: os.symlink(victim, self.user.work_folder),
            "it is not a folder": lambda: open(self.user.work_folder, "w").close(),
            "it is open to other users": keep_inside(0o777),
        }
        if os.geteuid() == 0:
            plants["it belongs to another user"] = keep_inside(0o700, owner=65534)
        for rule, plant in plants.items():
            with self.subTest(rule):
                if os.path.isdir(self.user.work_folder) and not os.path.islink(self.user.work_folder):
                    shutil.rmtree(self.user.work_folder)
                elif os.path.lexists(self.user.work_folder):
                    os.remove(self.user.work_folder)
                plant()
                before = snapshot(self.user.tmp)
                result = self.run_to_end(saver, "/a", "1")
                self.assertEqual(result.returncode, 0)
                self.assertIn(f"work folder {self.user.work_folder}/ refused: {rule}".encode(), result.stderr)
                # The private fallback folder made for the run is gone again,
                # and the refused folder is exactly as it was.
                self.assertEqual(snapshot(self.user.tmp), before)
                self.assertEqual(os.listdir(victim), ["keep.txt"])

    def test_a_run_without_the_guard_leaves_the_shared_folder_alone(self):
        saver = self.copy_runtime("ocean.scr")
        self.make_work_folder()
        page = os.path.join(self.user.work_folder, "page.htm")
        with open(page, "w") as f:
            f.write("in use by a copy that holds the guard")
        # A lock file that cannot be opened: the guard is not to be had, for
        # a reason other than another copy running.
        os.makedirs(self.user.lock_file)
        before = snapshot(self.user.tmp)
        result = self.run_to_end(saver, "/a", "1")
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"single-instance guard could not be taken", result.stderr)
        self.assertEqual(snapshot(self.user.tmp), before)

    def test_a_symlinked_tmp_subfolder_is_not_followed_at_exit(self):
        saver = self.copy_runtime("ocean.scr")
        victim = os.path.join(self.user.root, "victim")
        os.makedirs(victim)
        with open(os.path.join(victim, "keep.txt"), "w") as f:
            f.write("keep")
        os.makedirs(self.user.work_folder)
        os.chmod(self.user.work_folder, 0o700)
        os.symlink(victim, os.path.join(self.user.work_folder, "tmp"))
        result = self.run_to_end(saver, "/a", "1")
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"tmp refused: it is a symlink", result.stderr)
        self.assertEqual(os.listdir(victim), ["keep.txt"])


def snapshot(root):
    """Every path under `root` with what it is: a file's bytes, a symlink's
    target, a folder's mode and owner."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                found[path] = "-> " + os.readlink(path)
            elif stat.S_ISDIR(info.st_mode):
                found[path] = (stat.S_IMODE(info.st_mode), info.st_uid)
            else:
                with open(path, "rb") as f:
                    found[path] = f.read()
    return found


if __name__ == "__main__":
    unittest.main()
