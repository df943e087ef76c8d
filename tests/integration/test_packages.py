"""Packaged savers made by the real builder, read by the real runtime."""

import io
import os
import shutil
import stat
import subprocess
import zipfile

from harness import DEMO_DIR, DEMO_TONE, SaverTestCase, WEBSAVER, WEBSAVER_BUILD

# Kept in two halves here too: this file is not part of the runtime, but a
# grep for the marker should only ever find test and builder sources.
MARKER = b"#2vex" + b"el#"
WINDOW = 150000


def read_package(path):
    """Reads a saver the way the format says, independently of our reader:
    the first marker in the last bytes, the name up to "**", the settings
    archive to the end, then every item the settings' index points at."""
    with open(path, "rb") as f:
        data = f.read()
    tail = data[-WINDOW:]
    at = tail.index(MARKER)
    name, archive = tail[at + len(MARKER):].split(b"**", 1)
    settings = zipfile.ZipFile(io.BytesIO(archive)).read(name.decode()).decode("latin-1")
    index, plain, section = {}, set(), None
    for line in settings.splitlines():
        if line.startswith("["):
            section = line.strip("[]").lower()
        elif "=" in line and section == "zippos":
            key, value = line.split("=", 1)
            index[key] = int(value)
        elif "=" in line and section == "notzip" and line.split("=", 1)[1] == "1":
            plain.add(line.split("=", 1)[0])
    items = {}
    for key in index:
        if key.endswith("_1") and index[key]:
            item = key[:-2]
            raw = data[index[key]:index[item + "_2"]]
            items[item] = raw if item in plain else zipfile.ZipFile(io.BytesIO(raw))
    return name.decode(), settings, items


class PackageTest(SaverTestCase):

    def build(self, *args):
        return subprocess.run([WEBSAVER_BUILD, *args], capture_output=True, timeout=60)

    def saver_from_demo(self, name):
        output = os.path.join(self.user.root, name)
        content = self.demo_content()
        result = self.build("--content", content, os.path.join(content, "demo.ini"), output)
        self.assertEqual(result.returncode, 0, result.stderr)
        return output

    def test_runtime_never_holds_the_marker(self):
        with open(WEBSAVER, "rb") as f:
            self.assertNotIn(MARKER, f.read())
        # A plain copy named .exe therefore takes no package: /a with a window
        # is the password change, which ends at once and quietly.
        plain = self.copy_runtime("plain.exe")
        result = self.run_to_end(plain, "/a", "1")
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_built_saver_holds_every_demo_file_under_its_payload_name(self):
        saver = self.saver_from_demo("demo.scr")
        self.assertTrue(os.stat(saver).st_mode & stat.S_IXUSR)
        with open(saver, "rb") as f, open(WEBSAVER, "rb") as runtime:
            self.assertEqual(f.read(os.path.getsize(WEBSAVER)), runtime.read())
        name, settings, items = read_package(saver)
        self.assertEqual(name, "demo.ini")
        self.assertIn("WebInterval=4", settings)
        self.assertEqual(sorted(items), ["blackpage.html", "demo.css", "page1.html", "page2.html", "page3.html",
                                         "readme.txt", "sunrise.svg", "tone.mp3"])
        # Music is stored as it is; everything else is zipped.
        self.assertEqual(items.pop("tone.mp3"), DEMO_TONE)
        for item, archive in items.items():
            with open(os.path.join(DEMO_DIR, item), "rb") as f:
                self.assertEqual(archive.namelist(), [item])
                self.assertEqual(archive.read(item), f.read())

    def test_packaged_exe_runs_the_saver_whatever_its_arguments_and_leaves_nothing(self):
        saver = self.saver_from_demo("demo.exe")
        before = self.everything_outside_the_work_folder()
        result = self.run_to_end(saver, "/a", "1")
        # The password mode would end quietly with 0; a packaged .exe goes
        # for the web display instead.
        self.assertNotEqual(result.returncode, 0)
        self.assertGreater(result.returncode, 0, "the saver crashed")
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
        self.assertEqual(self.everything_outside_the_work_folder(), before)

        screensaver = os.path.join(self.user.root, "demo.scr")
        shutil.copy(saver, screensaver)
        result = self.run_to_end(screensaver, "/a", "1")
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_hostile_packages_write_nothing_outside_the_work_folder(self):
        victim = os.path.join(self.user.root, "victim")
        os.makedirs(victim)
        members = io.BytesIO()
        with zipfile.ZipFile(members, "w") as z:
            z.writestr("../../victim/set.ini", "[Set]\r\n")
            z.writestr("/etc/websaver-test-absolute", "x")
            link = zipfile.ZipInfo("victim-link")
            link.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(link, victim)
        good = members.getvalue()
        trailers = {
            "path in the name": MARKER + b"../victim/set.ini**" + good,
            "damaged archive": MARKER + b"set.ini**" + good[:len(good) // 2],
            "no separator": MARKER + b"set.ini" + good,
            "two markers": MARKER + b"set.ini**" + MARKER + b"x**" + good,
            "bomb": MARKER + b"set.ini**" + self.bomb(),
        }
        for what, trailer in trailers.items():
            with self.subTest(what):
                saver = self.copy_runtime("hostile.exe")
                with open(saver, "ab") as f:
                    f.write(trailer)
                before = self.everything_outside_the_work_folder()
                result = self.run_to_end(saver, "/a", "1")
                self.assertGreaterEqual(result.returncode, 0, "the saver crashed")
                self.assertEqual(self.everything_outside_the_work_folder(), before)
                self.assertEqual(os.listdir(victim), [])
                self.assertFalse(os.path.exists("/etc/websaver-test-absolute"))
                self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])

    @staticmethod
    def bomb():
        """A member that declares a few bytes and inflates to 64 MiB."""
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("set.ini", b"\0" * (64 << 20))
        raw = bytearray(data.getvalue())
        for record, size_at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
            at = raw.index(record)
            raw[at + size_at:at + size_at + 4] = (16).to_bytes(4, "little")
        return bytes(raw)

    def test_builder_names_what_is_missing_and_refuses_binary_settings(self):
        content = os.path.join(self.user.root, "content")
        os.makedirs(content)
        settings = os.path.join(content, "set.ini")
        with open(settings, "w") as f:
            f.write("[Web]\r\nthere.htm=1\r\nmissing-page.htm=1\r\n")
        with open(os.path.join(content, "there.htm"), "w") as f:
            f.write("here")
        output = os.path.join(self.user.root, "out.scr")
        result = self.build(settings, output, "--add", os.path.join(content, "missing-extra.bin"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"missing-page.htm", result.stderr)
        self.assertIn(b"missing-extra.bin", result.stderr)
        self.assertFalse(os.path.exists(output))

        with open(settings, "wb") as f:
            f.write(b"[Set]\x00\x01binary")
        result = self.build(settings, output)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"NUL", result.stderr)
        self.assertFalse(os.path.exists(output))

    def test_builder_help_documents_every_option(self):
        result = self.build("--help")
        self.assertEqual(result.returncode, 0)
        for option in (b"--runtime", b"--content", b"--plain", b"--add", b"--site", b"--start", b"zippos", b"notzip",
                       b"Sites", b"SETTINGS OUTPUT"):
            self.assertIn(option, result.stdout)
        self.assertEqual(self.build("--bogus", "a", "b").returncode, 2)


if __name__ == "__main__":
    import unittest
    unittest.main()
