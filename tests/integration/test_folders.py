"""User folders the browser engine and its sandbox cannot use. Each of them
(HOME, the XDG config, cache, data and runtime folders, and the saver's
folders beneath cache and data) is made unusable in each way a user's desktop
can make it so, with the engine's sandbox in effect, as on a user's desktop:
the sandbox is what could not start with them. The pages show, the run ends
cleanly, each folder is named once and stood in for by a private folder of
the run, which is gone at the end, and the user's own folders are left as
they were.

The read-only folders are mounts in a mount namespace of the saver's own,
which needs root; and root is not stopped by permission bits, so a read-only
mount is also what makes a folder that cannot be written."""

import os
import shlex
import stat
import subprocess
import unittest

from harness import (SaverTestCase, engine_sandbox_unavailable, process_tree, sandboxed_page_processes,
                     wait_until, without_container_markers)

CENTRE = (512, 384)
LIME = (0, 255, 0)
STAND_INS = "websaver-folders-"

# Each way a folder cannot be used: how it is made so, and what the saver
# says of it. `mount` names what a mount namespace of the run makes
# read-only: the folder itself, or its parent (with the folder missing).
FAULTS = (
    {"name": "missing in a read-only folder", "mount": ("parent", "bind"),
     "why": "it is missing and cannot be made: Read-only file system"},
    {"name": "a file", "why": "it is not a folder"},
    {"name": "a link to nothing", "why": "it is a link to nothing"},
    {"name": "not writable", "mount": ("folder", "bind"), "why": "it is on a read-only file system"},
    {"name": "on a read-only file system", "mount": ("folder", "tmpfs"), "why": "it is on a read-only file system"},
)

BASE_FOLDERS = ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR")
# The saver's folders beneath the cache folder, one per run in turn, each
# first where its fault leaves the folders before it usable.
CACHE_FOLDERS = ("websaver/webkit", "websaver/pages", "websaver/last-page")


def with_read_only_mounts(command, mounts):
    """`command` run in a mount namespace of its own in which each (kind,
    path) of `mounts` is read-only: "bind" the folder itself, "tmpfs" an
    empty file system of its own."""
    if not mounts:
        return command
    lines = ["set -e"]
    for kind, path in mounts:
        path = shlex.quote(path)
        if kind == "bind":
            lines += [f"mount --bind {path} {path}", f"mount -o remount,bind,ro {path} {path}"]
        else:
            lines.append(f"mount -t tmpfs -o ro,mode=700 none {path}")
    lines.append('exec "$@"')
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", "\n".join(lines), "sh", *command]


def read(path):
    with open(path) as f:
        return f.read()


def engine_variables(saver_pid):
    """The environment of the browser engine's network process below the
    saver, by name."""
    for pid, name in process_tree(saver_pid).items():
        if name.startswith("WebKitNetworkPr"):
            with open(f"/proc/{pid}/environ", "rb") as f:
                entries = f.read().decode(errors="replace").split("\0")
            return dict(entry.split("=", 1) for entry in entries if "=" in entry)
    raise AssertionError("the engine's network process is not there")


def processes_marked(marker):
    """The processes whose environment holds `marker`, by pid."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker.encode() in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                continue
    return found


class UserFolderTest(SaverTestCase):

    with_display = True

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("read-only mounts of a namespace of the test's own need root")
        reason = engine_sandbox_unavailable(os.path.join(self.user.root, "probe-root"))
        if reason:
            self.skipTest(f"the browser engine's sandbox cannot run here: {reason}")
        self.saver_path = self.lime_page_saver()
        self.runs = 0

    def make_unusable(self, path, fault, holding=None):
        """Makes `path` unusable as `fault` says; returns the read-only mounts
        that finish it and a check that it is as it was made. A folder bound
        read-only holds a file named `holding`, when given."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if fault["name"] == "a file":
            with open(path, "w") as f:
                f.write("not a folder\n")
            return [], lambda: read(path) == "not a folder\n"
        if fault["name"] == "a link to nothing":
            target = os.path.join(self.user.root, "nowhere")
            os.symlink(target, path)
            return [], lambda: os.readlink(path) == target and not os.path.exists(target)
        where, kind = fault["mount"]
        if where == "parent":
            return [(kind, os.path.dirname(path))], lambda: not os.path.lexists(path)
        os.makedirs(path)
        if kind == "tmpfs":
            holding = None  # it would be hidden
        if holding:
            with open(os.path.join(path, holding), "w") as f:
                f.write("kept\n")
        return [(kind, path)], lambda: os.listdir(path) == ([holding] if holding else [])

    def run_saver(self, env, mounts, while_running=lambda pid: None, saver=None):
        """Runs the saver until its page shows, checks its stand-ins while it
        runs, ends it with a key; returns what it logged."""
        self.runs += 1
        # The root window keeps what the last run showed until it is cleared.
        subprocess.run(["xsetroot", "-solid", "black"], env=self.env, check=True, capture_output=True)
        marker = f"WEBSAVER_FOLDER_RUN={self.user.root}/{self.runs}"
        env = dict(env, WEBSAVER_FOLDER_RUN=marker.split("=", 1)[1])
        command = without_container_markers([saver or self.saver_path, "/s"],
                                            os.path.join(self.user.root, f"saver-root-{self.runs}"))
        process = subprocess.Popen(with_read_only_mounts(command, mounts), env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.processes.append(process)

        def shown():
            if process.poll() is not None:
                raise AssertionError(f"the saver ended early ({process.returncode}): "
                                     f"{process.stderr.read().decode(errors='replace')}")
            return self.pixel(*CENTRE) == LIME
        wait_until(shown, interval=0.2, what="the page")
        self.assertTrue(sandboxed_page_processes(process.pid), "the page process runs unconfined")
        while_running(process.pid)
        for area in self.stand_in_areas():
            for folder in [area] + [os.path.join(area, name) for name in os.listdir(area)]:
                self.assertEqual(stat.S_IMODE(os.lstat(folder).st_mode), 0o700, folder)

        subprocess.run(["xdotool", "key", "x"], env=self.env, check=True, capture_output=True)
        wait_until(lambda: process.poll() is not None, what="the saver to end")
        log = process.stderr.read().decode(errors="replace")
        self.assertEqual(process.returncode, 0, log)
        self.assertEqual(self.stand_in_areas(), [], "the stand-ins outlived the run")
        wait_until(lambda: not processes_marked(marker), interval=0.2,
                   what="every process of the run to end")
        return log

    def stand_in_areas(self):
        return [os.path.join(self.user.tmp, name) for name in os.listdir(self.user.tmp) if name.startswith(STAND_INS)]

    def pixel(self, x, y):
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                             env=self.env, capture_output=True, text=True, check=True).stdout
        values = out.strip().splitlines()[-1].split("(", 1)[1].split(")", 1)[0].split(",")
        return tuple(int(float(v)) for v in values[:3])

    def assert_stood_in_once(self, log, variable, folder, fault):
        named = [line for line in log.splitlines() if f"for this run {variable} is " in line]
        self.assertEqual(len(named), 1, log)
        self.assertIn(f"{folder}/ cannot be used: {fault['why']}; for this run {variable} is "
                      f"{self.user.tmp}/{STAND_INS}", named[0])

    def test_each_user_folder_that_cannot_be_used_is_stood_in_for(self):
        for index, fault in enumerate(FAULTS):
            with self.subTest(fault=fault["name"]):
                base = os.path.join(self.user.root, f"faulty-{index}")
                env, mounts, checks = dict(self.env), [], []
                env.pop("XAUTHORITY", None)
                for variable in BASE_FOLDERS:
                    env[variable] = os.path.join(base, variable, "folder")
                    made, check = self.make_unusable(env[variable], fault,
                                                     holding=".Xauthority" if variable == "HOME" else None)
                    mounts += made
                    checks.append(check)
                engine = {}
                log = self.run_saver(env, mounts, lambda pid: engine.update(engine_variables(pid)))
                for variable in BASE_FOLDERS:
                    self.assert_stood_in_once(log, variable, env[variable], fault)
                # The X server's cookie in a home that is only read-only
                # stays in use.
                cookie = os.path.join(env["HOME"], ".Xauthority")
                self.assertEqual(engine.get("XAUTHORITY"),
                                 cookie if fault.get("mount") == ("folder", "bind") else None)
                self.assertTrue(all(check() for check in checks), "a folder of the user was changed")

    def test_each_folder_of_the_saver_that_cannot_be_used_is_stood_in_for(self):
        for index, fault in enumerate(FAULTS):
            cache_folder = CACHE_FOLDERS[index % len(CACHE_FOLDERS)]
            with self.subTest(fault=fault["name"], folder=cache_folder):
                base = os.path.join(self.user.root, f"engine-{index}")
                env = dict(self.env, XDG_CACHE_HOME=os.path.join(base, "cache"),
                           XDG_DATA_HOME=os.path.join(base, "data"))
                faulty = {"XDG_CACHE_HOME": os.path.join(env["XDG_CACHE_HOME"], cache_folder),
                          "XDG_DATA_HOME": os.path.join(env["XDG_DATA_HOME"], "websaver/webkit")}
                mounts, checks = [], []
                for path in faulty.values():
                    made, check = self.make_unusable(path, fault)
                    mounts += made
                    checks.append(check)
                log = self.run_saver(env, mounts)
                for variable, path in faulty.items():
                    self.assert_stood_in_once(log, variable, path, fault)
                self.assertTrue(all(check() for check in checks), "a folder of the user was changed")


    def test_the_browser_with_the_last_page_gets_the_users_folders(self):
        record = self.register_recorders(also_record="HOME", browser=["text/html"])["browser"]
        home = os.path.join(self.user.root, "home-file")
        made, _ = self.make_unusable(home, FAULTS[1])
        log = self.run_saver(dict(self.env, HOME=home), made, saver=self.lime_page_saver("last-page-saver", WebLastPage=1))
        self.assertIn("for this run HOME is ", log)
        wait_until(lambda: os.path.exists(record) and os.path.getsize(record), what="the browser to start")
        with open(record) as f:
            self.assertEqual(f.read().splitlines()[1], home)


if __name__ == "__main__":
    unittest.main()
