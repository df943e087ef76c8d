"""Sites packed whole: a folder with subfolders packed with --site, unpacked
by the real binary into the work folder and shown as it shows from a web
server; hostile sites refused without a trace while the run goes on."""

import io
import mimetypes
import os
import shutil
import stat
import struct
import subprocess
import unittest
import zipfile
import zlib

import test_web
from harness import LoopbackServer, SaverTestCase, WEBSAVER, WEBSAVER_BUILD, wait_until

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../examples")

# Kept in two halves, as in the other tests that write packages by hand.
MARKER = b"#2vex" + b"el#"
MiB = 1 << 20
READY = (20, 20)  # where the deck paints its marker once everything has loaded
FONT = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf"


def png(width, height, pixel):
    """A PNG picture; pixel(x, y) gives its (r, g, b)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_deck(folder):
    """A small slide deck as presentation tools export them: a page in the
    site's root that links styles, scripts, a font and pictures in
    subfolders, two of them deep. It paints a marker once all has loaded."""
    files = {
        "index.html": """<!DOCTYPE html><html><head><title>deck</title>
<link rel="stylesheet" href="dist/reset.css"><link rel="stylesheet" href="dist/theme/deck.css">
<script src="js/slides.js"></script></head>
<body><div id="marker"></div><section><h1>Packed whole</h1><p id="note">static text</p>
<img src="img/chart.png" width="192" height="96"></section></body></html>""",
        "dist/reset.css": "html, body { margin: 0; padding: 0; overflow: hidden; }\n",
        "dist/theme/deck.css": """@font-face { font-family: "DeckFont"; src: url("../../fonts/deck.otf"); }
body { background: #203040 url("../../img/tile.png"); color: #f0e0a0; font: 40px "DeckFont", serif; }
section { position: absolute; left: 120px; top: 100px; }
h1 { font-size: 72px; margin: 0 0 20px; }
#marker { position: fixed; left: 0; top: 0; width: 40px; height: 40px; background: #ff0000; }
body.ready #marker { background: #00ff00; }
""",
        "js/slides.js": """window.addEventListener("load", () => {
  document.getElementById("note").textContent = "written by js/slides.js";
  document.fonts.ready.then(() => document.body.classList.add("ready"));
});
""",
    }
    for path, text in files.items():
        os.makedirs(os.path.join(folder, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(folder, path), "w") as f:
            f.write(text)
    os.makedirs(os.path.join(folder, "img"))
    with open(os.path.join(folder, "img", "tile.png"), "wb") as f:
        f.write(png(16, 16, lambda x, y: (0x20, 0x30 + 4 * x, 0x40 + 4 * y)))
    with open(os.path.join(folder, "img", "chart.png"), "wb") as f:
        f.write(png(64, 32, lambda x, y: (255, 255, 255) if y > 31 - x // 2 else (200, 40, 40)))
    os.makedirs(os.path.join(folder, "fonts"))
    shutil.copy(FONT, os.path.join(folder, "fonts", "deck.otf"))


class FolderServer(LoopbackServer):
    """Serves the files of one folder, with their types, as a web server."""

    def __init__(self, folder):
        self.folder = folder
        super().__init__()

    def answer(self, handler, head):
        path = os.path.join(self.folder, handler.path.split("?", 1)[0].lstrip("/"))
        if not os.path.isfile(path):
            handler.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        handler.send_response(200)
        handler.send_header("Content-Type", mimetypes.guess_type(path)[0] or "application/octet-stream")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        if not head:
            handler.wfile.write(body)


def hand_made_saver(path, settings, plain_items, sites):
    """A saver written as the format says, without the builder, which would
    refuse what the hostile cases hold: the runtime, the plain items and the
    site archives on page boundaries, then the trailer."""
    with open(WEBSAVER, "rb") as f:
        data = bytearray(f.read())
    index = {"zippos": [], "notzip": [], "Sites": []}
    for section, items in (("zippos", plain_items), ("Sites", sites)):
        for name, raw in items.items():
            data += b"\0" * (-len(data) % 4096)
            index[section] += [f"{name}_1={len(data)}", f"{name}_2={len(data) + len(raw)}"]
            data += raw
            if section == "zippos":
                index["notzip"].append(f"{name}=1")
    text = settings + "".join(f"[{section}]\r\n" + "".join(f"{line}\r\n" for line in lines)
                              for section, lines in index.items())
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("set.ini", text)
    data += MARKER + b"set.ini**" + archive.getvalue()
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
    return path


def site_archive(members):
    """A site archive of (name, bytes, unix type) members, names as given."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content, kind in members:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (kind | 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, content)
    return data.getvalue()


def declaring(archive, size):
    """The archive with its first member declaring `size` bytes in both of
    its headers, whatever it inflates to."""
    raw = bytearray(archive)
    for record, size_at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        at = raw.index(record)
        raw[at + size_at:at + size_at + 4] = size.to_bytes(4, "little")
    return bytes(raw)


def regular(name, content=b"x"):
    return (name, content, stat.S_IFREG)


class SiteTest(SaverTestCase):

    with_display = True

    pixel = test_web.WebWindowTest.pixel
    wait_for_colour = test_web.WebWindowTest.wait_for_colour
    xdotool = test_web.WebWindowTest.xdotool
    wait_for_end = test_web.WebWindowTest.wait_for_end

    def setUp(self):
        super().setUp()
        self.xdotool("mousemove", "600", "500")

    def screen(self):
        return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                              capture_output=True, check=True).stdout

    def settled_screen(self, process):
        """The screen once the deck says all has loaded and two looks in a
        row agree."""
        self.wait_for_colour("lime", at=READY, process=process)
        shots = [self.screen()]

        def settled():
            shots.append(self.screen())
            return shots[-1] == shots[-2]
        wait_until(settled, interval=0.2, what="the page to stop changing")
        return shots[-1]

    def user_files(self):
        """Every file of the test's user outside the work folder, as
        everything_outside_the_work_folder gives them, but for the folders
        the browser engine keeps its own files in while it runs."""
        engine = tuple(os.path.join(folder, "") for folder in
                       (self.user.runtime, self.user.cache, self.user.data, self.user.config))
        return {path: digest for path, digest in self.everything_outside_the_work_folder().items()
                if not path.startswith(engine)}

    def end(self, process):
        """Ends the run as a user does; its log, once it ended cleanly."""
        self.xdotool("key", "x")
        self.wait_for_end(process)
        log = process.stderr.read().decode(errors="replace")
        self.assertEqual(process.returncode, 0, log)
        self.assertEqual(os.listdir(self.user.work_folder), ["tmp"])
        return log

    def test_a_packed_site_shows_as_the_same_folder_served_over_http(self):
        deck = os.path.join(self.user.root, "talk", "deck")
        write_deck(deck)
        ini = os.path.join(self.user.root, "talk", "talk.ini")
        with open(ini, "w") as f:
            f.write("[Set]\r\nWebInterval=600\r\nWebShowStatus=0\r\n")
        packed = os.path.join(self.user.root, "talk.scr")
        built = subprocess.run([WEBSAVER_BUILD, "--site", deck, "--start", "index.html", ini, packed],
                               capture_output=True, timeout=120)
        self.assertEqual(built.returncode, 0, built.stderr)
        # What a run that was killed left: it goes at this run's exit.
        os.makedirs(os.path.join(self.user.work_folder, "old-site", "css"), mode=0o700)
        os.chmod(self.user.work_folder, 0o700)

        process = self.start(packed, "/s")
        from_package = self.settled_screen(process)
        unpacked = os.path.join(self.user.work_folder, "deck")
        for path in ("index.html", "dist/theme/deck.css", "js/slides.js", "img/chart.png", "fonts/deck.otf"):
            self.assertTrue(os.path.isfile(os.path.join(unpacked, path)), path)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(unpacked, "dist", "theme")).st_mode), 0o700)
        self.end(process)

        server = FolderServer(deck)
        self.addCleanup(server.stop)
        served = os.path.join(self.user.root, "served", "served.scr")
        os.makedirs(os.path.dirname(served))
        shutil.copy(WEBSAVER, served)
        with open(os.path.join(self.user.root, "served", "served.002"), "w") as f:
            f.write(f"[Set]\nWebInterval=600\nWebShowStatus=0\n[Web]\n{server.url('/index.html')}=1\n")
        process = self.start(served, "/s")
        from_server = self.settled_screen(process)
        self.end(process)

        differing = sum(a != b for a, b in zip(from_package, from_server)) // 3
        self.assertEqual(len(from_package), len(from_server))
        self.assertEqual(differing, 0, f"{differing} pixels differ between the packed and the served deck")

    def test_the_readmes_example_deck_shows_with_its_theme(self):
        saver = os.path.join(self.user.root, "deck.scr")
        built = subprocess.run([WEBSAVER_BUILD, "--site", os.path.join(EXAMPLES, "deck"), "--start", "index.html",
                                os.path.join(EXAMPLES, "deck.ini"), saver], capture_output=True, timeout=120)
        self.assertEqual(built.returncode, 0, built.stderr)
        process = self.start(saver, "/s")
        # The night theme's background, from dist/theme/night.css.
        self.wait_for_colour((0x1c, 0x2b, 0x36), at=(1000, 740), process=process)
        self.end(process)

    def test_hostile_sites_leave_nothing_and_the_run_goes_on(self):
        victim = os.path.join(self.user.root, "victim")
        os.makedirs(victim)
        deep = "d/" * 32 + "page.html"
        # What each site holds, and what the warning says of it.
        cases = {
            "zip-slip names": (site_archive([regular("index.html"), regular("../../../victim/evil.html")]),
                               'cannot be unpacked: it has a ".." component'),
            "absolute names": (site_archive([regular(os.path.join(victim, "evil.html"))]),
                               "cannot be unpacked: it is an absolute path"),
            "a link member": (site_archive([regular("index.html"), ("css", victim.encode(), stat.S_IFLNK),
                                            regular("css/evil.css")]), '"css" is a symbolic link'),
            "a device member": (site_archive([regular("index.html"), ("null", b"", stat.S_IFCHR)]),
                                '"null" is a device'),
            "33 levels": (site_archive([regular("index.html"), regular(deep)]), "more than 32 levels deep"),
            "100,001 members": (site_archive([regular(f"m/{i}") for i in range(100001)]),
                                "it holds 100001 members"),
            "a member larger than declared": (declaring(site_archive([regular("index.html", b"x" * MiB)]), 16),
                                              '"index.html" is damaged or larger than it declares'),
            "a site larger than the budget": (site_archive([regular("index.html", bytes(64 * MiB))]),
                                              "would pass the run's extraction budget"),
        }
        self.env["WEBSAVER_EXTRACTION_BUDGET_MIB"] = "8"
        for what, (archive, warning) in cases.items():
            with self.subTest(what):
                saver = hand_made_saver(
                    os.path.join(self.user.root, "hostile.scr"),
                    "[Set]\r\nWebInterval=2\r\nWebMaxInterval=5\r\n[Web]\r\ndeck/index.html=1\r\nred.html=1\r\n",
                    {"red.html": test_web.page("red").encode()}, {"deck": archive})
                before = self.user_files()
                process = self.start(saver, "/s")
                self.wait_for_colour("red", process=process)
                self.assertFalse(os.path.exists(os.path.join(self.user.work_folder, "deck")))
                log = self.end(process)
                self.assertIn('site "deck" ', log)
                self.assertIn(warning, log)
                self.assertEqual(self.user_files(), before)
                self.assertEqual(os.listdir(victim), [])


if __name__ == "__main__":
    unittest.main()
