"""Installing like a Linux program: `cmake --install` and the Debian package
that `cpack -G DEB` makes. Both install into a scratch folder only; the test
never installs into the machine's own system. The installed builder makes
the demo saver, which then runs under Xvfb."""

import os
import re
import subprocess
import tempfile
import unittest

from harness import BIN_DIR, SaverTestCase, wait_until

BUILD_DIR = os.path.abspath(os.path.join(BIN_DIR, ".."))


def cached(name):
    """A value of the build's CMake cache."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    raise KeyError(name)


def installed_files(root):
    """Every file and folder under `root`, as absolute paths of the system
    it is installed for."""
    found = set()
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            found.add("/" + os.path.relpath(os.path.join(folder, name), root))
    return found


class InstallTest(SaverTestCase):

    with_display = True

    def setUp(self):
        super().setUp()
        prefix = cached("CMAKE_INSTALL_PREFIX")
        libdir = cached("CMAKE_INSTALL_LIBDIR")
        self.prefix = prefix
        self.support_folder = os.path.join(libdir if libdir.startswith("/") else f"{prefix}/{libdir}", "websaver")
        self.expected = {
            f"{prefix}/bin/websaver",
            f"{prefix}/bin/websaver-build",
            f"{prefix}/share/man/man1/websaver.1",
            f"{prefix}/share/man/man1/websaver-build.1",
            self.support_folder,
            os.path.join(self.support_folder, "libmpegdll.so"),
            os.path.join(self.support_folder, "libwebsaver-web.so"),
            os.path.join(self.support_folder, "libwebsaver-desktop.so"),
            os.path.join(self.support_folder, "page-extension", "libwebsaver-page.so"),
            os.path.join(self.support_folder, "websaver-probe"),
        }

    def run_demo_with(self, root):
        """The installed builder makes the demo saver with the installed
        runtime beside it; the saver shows its pages and ends on a key."""
        builder = os.path.join(root, self.prefix.lstrip("/"), "bin", "websaver-build")
        saver = os.path.join(self.user.root, "demo.scr")
        content = self.demo_content()
        built = subprocess.run([builder, "--content", content, os.path.join(content, "demo.ini"), saver],
                               capture_output=True, timeout=60)
        self.assertEqual(built.returncode, 0, built.stderr)
        # The runtime looks for its web display module in the support folder
        # it was built for, which this scratch install does not fill.
        self.env["LD_LIBRARY_PATH"] = os.path.join(root, self.support_folder.lstrip("/"))
        process = self.start(saver, "/s")

        self.wait_for_a_page(process, "the demo's first page")
        subprocess.run(["xdotool", "key", "x"], env=self.env, check=True)
        wait_until(lambda: process.poll() is not None, what="the demo to end")
        self.assertEqual(process.returncode, 0)
        # Installed, the runtime's run path names the installed support folder
        # and nothing of the build tree.
        runpath = subprocess.run(["readelf", "-d", saver], capture_output=True, text=True, check=True).stdout
        self.assertIn(f"[{self.support_folder}]", runpath)

    def test_cmake_install_puts_every_file_in_its_place(self):
        root = tempfile.mkdtemp(dir=self.user.root)
        result = subprocess.run(["cmake", "--install", BUILD_DIR], env={**self.env, "DESTDIR": root},
                                capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        files = installed_files(root)
        self.assertLessEqual(self.expected, files)
        # Man pages that man can read, naming the installed folders.
        manual = subprocess.run(["man", "-l", os.path.join(root, self.prefix.lstrip("/"), "share/man/man1/websaver.1")],
                                capture_output=True, text=True, env={**self.env, "MANWIDTH": "200"})
        self.assertIn("-window-id", manual.stdout)
        self.assertIn(self.support_folder, manual.stdout)
        self.run_demo_with(root)

    def test_the_debian_package_holds_the_files_and_depends_on_what_the_binaries_use(self):
        out = tempfile.mkdtemp(dir=self.user.root)
        result = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                                 "-B", out], capture_output=True, text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        package = next(os.path.join(out, name) for name in os.listdir(out) if name.endswith(".deb"))

        fields = subprocess.run(["dpkg-deb", "-f", package, "Package", "Depends"], capture_output=True, text=True,
                                check=True).stdout
        self.assertIn("Package: websaver", fields)
        # Computed from the binaries: libraries nobody wrote down by hand.
        depends = re.findall(r"([a-z0-9.+-]+)(?: \([^)]*\))?", fields.split("Depends:", 1)[1])
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "zlib1g", "libx11-6", "libxss1",
                        "libcurl4"):
            self.assertIn(library, depends)

        root = tempfile.mkdtemp(dir=self.user.root)
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        files = installed_files(root)
        self.assertLessEqual(self.expected, files)
        # No test helper or benchmark program comes along.
        programs = {f for f in files if f.startswith(f"{self.prefix}/bin/")}
        self.assertEqual(programs, {f"{self.prefix}/bin/websaver", f"{self.prefix}/bin/websaver-build"})
        self.run_demo_with(root)


if __name__ == "__main__":
    unittest.main()
