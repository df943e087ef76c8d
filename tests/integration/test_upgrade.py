"""A saver keeps working after the runtime it was made with is upgraded,
rebuilt or removed. Savers carry a copy of the runtime, which loads the
installed modules (the web display, the desktop's dialog and preview); when
the module a mode needs does not fit the copy, the copy hands its run to the
installed runtime ("--saver FILE")."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import SaverTestCase, WEBSAVER, wait_until

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
VERSION_SCRIPT = os.path.join(SOURCE_DIR, "cmake", "BoundaryVersion.cmake")
# The headers the version starts from, as the build reads them.
with open(os.path.join(SOURCE_DIR, "cmake", "module-boundary-roots.txt")) as roots:
    BOUNDARY_ROOTS = ";".join(line.strip() for line in roots if line.strip())
# What a saver needs: the runtime (with its modules and the decoder library)
# and the builder.
SAVER_TARGETS = ["websaver", "websaver-build"]


def copy_source(target):
    """The project's source without its build trees or history."""
    shutil.copytree(SOURCE_DIR, target, ignore=lambda folder, names: [
        name for name in names if folder == SOURCE_DIR and (name.startswith("build") or name == ".git")])
    return target


def append_line(path, line):
    with open(path, "a") as f:
        f.write(line + "\n")


class BoundaryVersionTest(unittest.TestCase):
    """The version is worked out from the headers that cross the boundary,
    and from nothing else: not where the tree lies, not other headers."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="websaver-boundary-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def version_of(self, source, name="out"):
        output = os.path.join(self.scratch, name, "version.h")
        subprocess.run(["cmake", f"-DSOURCE_DIR={source}/src", f"-DROOTS={BOUNDARY_ROOTS}", "-DTOOLCHAIN=GNU 12",
                        f"-DOUTPUT={output}", f"-DDEPFILE={output}.d", "-P", VERSION_SCRIPT], check=True,
                       capture_output=True)
        with open(output) as f:
            text = f.read()
        with open(output + ".d") as f:
            self.read_headers = f.read()
        return text.split('WEBSAVER_BOUNDARY_VERSION "', 1)[1].split('"', 1)[0]

    def test_the_version_follows_the_boundary_headers_only(self):
        first = copy_source(os.path.join(self.scratch, "first"))
        second = copy_source(os.path.join(self.scratch, "second-tree-elsewhere"))
        version = self.version_of(first)
        self.assertRegex(version, "^[0-9a-f]{64}$")
        # Every header that crosses is read, however deep it is included.
        for header in ("startup/StartupState.h", "startup/IniFile.h", "music/MusicState.h", "system/PayloadSource.h"):
            self.assertIn(os.path.join(first, "src", header), self.read_headers)
        self.assertEqual(self.version_of(second, "again"), version)

        changes = {
            "a header SaverProcess includes": ("src/startup/StartupState.h", "struct Added {};", True),
            "the boundary's own header": ("src/system/WebDisplayBoundary.h", "// a comment", True),
            "a header of the web display alone": ("src/web/PageAddress.h", "struct Added2 {};", False),
        }
        for what, (header, line, changes_version) in changes.items():
            with self.subTest(what):
                tree = copy_source(os.path.join(self.scratch, what.replace(" ", "-")))
                append_line(os.path.join(tree, header), line)
                if changes_version:
                    self.assertNotEqual(self.version_of(tree, what), version)
                else:
                    self.assertEqual(self.version_of(tree, what), version)


def build_env(scratch):
    """The build's environment: with ccache at hand, paths under the scratch
    folder are hashed relative to it, so the second tree reuses what the
    first compiled."""
    env = dict(os.environ)
    if shutil.which("ccache"):
        env.update({"CMAKE_C_COMPILER_LAUNCHER": "ccache", "CMAKE_CXX_COMPILER_LAUNCHER": "ccache",
                    "CCACHE_BASEDIR": scratch, "CCACHE_NOHASHDIR": "1"})
    return env


class RunningSaverCase(SaverTestCase):
    """Runs savers under Xvfb and tells which runtime shows them."""

    with_display = True

    def assert_runs_with(self, saver, runtime, *arguments):
        """The saver shows its first page, the process runs `runtime`, and a
        key ends it."""
        process = self.start(saver, *arguments)

        self.wait_for_a_page(process, "the saver's first page")
        self.assertEqual(os.path.realpath(f"/proc/{process.pid}/exe"), os.path.realpath(runtime))
        subprocess.run(["xdotool", "key", "x"], env=self.env, check=True)
        wait_until(lambda: process.poll() is not None, what="the saver to end")
        self.assertEqual(process.returncode, 0, process.stderr.read().decode(errors="replace"))


class UpgradeTest(RunningSaverCase):
    """Two trees of the same source, configured apart, install one over the
    other into a scratch prefix (the prefix their folders are fixed with)."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="websaver-upgrade-")
        cls.source = copy_source(os.path.join(cls.scratch, "source"))
        cls.prefix = os.path.join(cls.scratch, "prefix")
        cls.trees = [cls.configure_and_build(name) for name in ("first", "second")]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def configure_and_build(cls, name):
        tree = os.path.join(cls.scratch, name)
        env = build_env(cls.scratch)
        subprocess.run(["cmake", "-S", cls.source, "-B", tree, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        f"-DCMAKE_INSTALL_PREFIX={cls.prefix}"], env=env, check=True, capture_output=True)
        cls.build(tree)
        return tree

    @classmethod
    def build(cls, tree):
        result = subprocess.run(["cmake", "--build", tree, "-j2", "--target", *SAVER_TARGETS],
                                env=build_env(cls.scratch), capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"building {tree} failed:\n{result.stdout[-4000:]}\n{result.stderr[-4000:]}")

    def install(self, tree):
        subprocess.run(["cmake", "--install", tree], check=True, capture_output=True, timeout=120)

    def make_saver(self):
        """A saver made by the installed builder with the installed runtime."""
        saver = os.path.join(self.user.root, "demo.scr")
        content = self.demo_content()
        built = subprocess.run([os.path.join(self.prefix, "bin", "websaver-build"), "--content", content,
                                os.path.join(content, "demo.ini"), saver], capture_output=True, timeout=60)
        self.assertEqual(built.returncode, 0, built.stderr)
        return saver

    def test_an_old_saver_survives_upgrades_and_says_what_to_do_when_nothing_can_run_it(self):
        first, second = self.trees
        self.install(first)
        saver = self.make_saver()
        installed_runtime = os.path.join(self.prefix, "bin", "websaver")

        # The same source configured again gives the same boundary: the
        # saver's own runtime copy runs the new module itself.
        self.install(second)
        self.assert_runs_with(saver, saver, "/s")

        # The tree rebuilt, without a new configure, after a header whose
        # types cross the boundary changed: the copy hands the run to the
        # installed runtime, which reads the package from the saver's file.
        append_line(os.path.join(self.source, "src", "startup", "StartupState.h"),
                    "namespace websaver { struct AddedAcrossTheBoundary { int Value = 0; }; }")
        self.build(second)
        self.install(second)
        self.assert_runs_with(saver, installed_runtime, "/s")
        # So does the settings dialog, which runs in a module of its own.
        dialog = self.start(saver, "/c")
        wait_until(lambda: os.path.realpath(f"/proc/{dialog.pid}/exe") == os.path.realpath(installed_runtime),
                   what="the dialog's run to go to the installed runtime")
        dialog.terminate()
        dialog.wait()

        # With no installed runtime that can take the run, the user is told
        # what to do.
        os.remove(installed_runtime)
        for arguments in (["/s"], ["/c"]):
            with self.subTest(arguments=arguments):
                result = self.run_to_end(saver, *arguments)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"Install the websaver runtime, or rebuild the saver with websaver-build",
                              result.stderr)


class SaverFileTest(RunningSaverCase):
    """--saver FILE runs the saver in FILE with another runtime."""

    def test_the_runtime_shows_the_pages_of_the_saver_file_named(self):
        content = self.demo_content()
        saver = os.path.join(self.user.root, "demo.scr")
        subprocess.run([os.path.join(os.path.dirname(WEBSAVER), "websaver-build"), "--content", content,
                        os.path.join(content, "demo.ini"), saver], check=True, capture_output=True, timeout=60)
        runtime = self.copy_runtime("plain-runtime")
        self.assert_runs_with(runtime, runtime, "--saver", saver, "/s")

    def test_a_saver_file_that_cannot_be_read_is_told(self):
        result = self.run_to_end(WEBSAVER, "--saver", os.path.join(self.user.root, "missing.scr"), "/s")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"missing.scr cannot be read", result.stderr)


if __name__ == "__main__":
    unittest.main()
