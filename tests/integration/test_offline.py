"""The reachability probe and the offline copy: the real saver under Xvfb
against HTTP servers on 127.0.0.1 that answer, fail, refuse or hang, with
what it shows read back from the screen and what it asked read from the
server's own log."""

import os
import socket
import stat
import time
import unittest

import test_web
from harness import LoopbackServer, wait_until
from test_web import COLOURS, page

PLACEHOLDER = page("magenta")
# A page whose colour comes from its style sheet: its snapshot shows lime
# only when the sheet came out of the snapshot too.
STYLED = ("<!DOCTYPE html><html><head><title>styled</title><link rel='stylesheet' href='/style.css'></head>"
          "<body style='margin:0'><p>kept for later</p></body></html>")
STYLE = "body { background: lime; }"


class SiteServer(LoopbackServer):
    """An HTTP/1.0 server on 127.0.0.1 standing in for the sites of a saver.
    It logs every request as (method, path, version).

    /styled          a lime page, lime through /style.css
    /colour/NAME     a page of that colour
    /status/CODE     answers CODE; the page it sends is yellow for 403, red otherwise
    /hang            a HEAD gets no answer, ever
    /slow/NAME       a HEAD answered after two seconds; the page is of that colour
    /huge, /garbage  a HEAD gets a 300 kB header, or an answer that is no HTTP
    /loop            redirects to itself
    With `down` set, every request gets 500 and a red page."""

    def __init__(self):
        self.log = []
        self.down = False
        super().__init__()

    def requests(self, method=None):
        return [(m, p) for m, p, _ in self.log if method in (None, m)]

    def answer(self, handler, head):
        path = handler.path
        self.log.append((handler.command, path, handler.request_version))
        raw = {"/huge": "HTTP/1.0 200 OK\r\nX-Padding: " + "a" * 300000 + "\r\n\r\n",
               "/garbage": "this is no HTTP answer\r\n\r\n"}
        if self.down:
            self.send(handler, 500, page("red"), head)
        elif path == "/hang" and head:
            self.hold(handler)
        elif path.startswith("/slow/"):
            if head:
                time.sleep(2)
            self.send(handler, 200, page(path.rsplit("/", 1)[1]), head)
        elif path in raw and head:
            handler.wfile.write(raw[path].encode())
        elif path == "/loop":
            self.send(handler, 302, "", head, [("Location", "/loop")])
        elif path.startswith("/status/"):
            code = int(path.rsplit("/", 1)[1])
            self.send(handler, code, page("yellow" if code == 403 else "red"), head)
        elif path.startswith("/colour/"):
            self.send(handler, 200, page(path.rsplit("/", 1)[1]), head)
        elif path == "/style.css":
            self.send(handler, 200, STYLE, head, content_type="text/css")
        else:
            self.send(handler, 200, STYLED, head)

    @staticmethod
    def send(handler, code, body, head, headers=(), content_type="text/html"):
        data = body.encode()
        handler.send_response(code)
        handler.send_header("Content-Type", content_type)
        handler.send_header("Content-Length", str(len(data)))
        # Every visit reaches the server, never the engine's own cache.
        handler.send_header("Cache-Control", "no-store")
        for name, value in headers:
            handler.send_header(name, value)
        handler.end_headers()
        if not head:
            handler.wfile.write(data)


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class OfflineCopyTest(test_web.WebWindowTest):

    def setUp(self):
        super().setUp()
        self.site = SiteServer()
        self.addCleanup(self.site.stop)
        self.cache = os.path.join(self.user.cache, "websaver", "pages")

    def show(self, pages, colour, **settings):
        settings.setdefault("WebInterval", 60)
        return self.run_saver(pages, colour, placeholder=settings.pop("placeholder", PLACEHOLDER), **settings)

    def end(self, process):
        self.xdotool("key", "x")
        self.wait_for_end(process)
        self.assert_ended_cleanly(process)

    def cached(self, url):
        index = os.path.join(self.cache, "index")
        if not os.path.exists(index):
            return False
        with open(index) as f:
            return any(line.split("\t", 1)[0] == url for line in f)

    def test_live_page_or_placeholder_by_what_the_server_answers(self):
        cases = (
            ("200", self.site.url("/colour/lime"), "lime"),
            ("403 counts as reachable", self.site.url("/status/403"), "yellow"),
            ("404", self.site.url("/status/404"), "magenta"),
            ("500", self.site.url("/status/500"), "magenta"),
            ("refused", f"http://127.0.0.1:{closed_port()}/", "magenta"),
            ("host does not exist", "http://websaver-test.invalid/", "magenta"),
            ("never answers", self.site.url("/hang"), "magenta"),
            ("huge header", self.site.url("/huge"), "magenta"),
            ("malformed answer", self.site.url("/garbage"), "magenta"),
            ("redirect loop", self.site.url("/loop"), "magenta"),
        )
        for name, address, colour in cases:
            with self.subTest(server=name):
                process = self.show([address], colour, WebMaxInterval=5)
                self.assertEqual(self.colours_in(0, 0, test_web.WIDTH, test_web.HEIGHT - test_web.STATUS_LINE), 1)
                self.end(process)

    def test_a_page_seen_earlier_is_shown_from_its_snapshot_when_its_site_is_down(self):
        address = self.site.url("/styled")
        process = self.show([address], "lime")
        wait_until(lambda: self.cached(address), what="the snapshot in the index")
        self.end(process)
        self.assertEqual(stat.S_IMODE(os.stat(self.cache).st_mode), 0o700)
        for name in os.listdir(self.cache):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.cache, name)).st_mode), 0o600, name)

        self.site.down = True
        for offline in (False, True):
            with self.subTest(WebOffline=offline):
                del self.site.log[:]
                # The cache is looked up without regard to letter case.
                shown = address.replace("http://", "HTTP://") if offline else address
                process = self.show([shown], "lime", WebOffline=offline)
                # Lime from the snapshot's style sheet, below its line of text.
                self.assertEqual(self.colours_in(0, 100, test_web.WIDTH, test_web.HEIGHT - test_web.STATUS_LINE - 100), 1)
                self.end(process)
                # Online, the probe and the live page behind the copy;
                # offline, nothing. The style sheet came from the snapshot.
                expected = [] if offline else [("HEAD", "/styled"), ("GET", "/styled")]
                self.assertEqual(self.site.requests(), expected)

    def test_black_when_neither_a_snapshot_nor_a_placeholder_is_there(self):
        process = self.start_saver([self.site.url("/status/500")], WebInterval=60)
        # The live page is opened behind the offline copy once that is set up.
        wait_until(lambda: ("GET", "/status/500") in self.site.requests(), what="the live page behind the copy")
        # The server's red page loads behind it; the screen stays black.
        watched_until = time.monotonic() + 3
        while time.monotonic() < watched_until:
            self.assertEqual(self.colours_in(0, 0, test_web.WIDTH, test_web.HEIGHT - test_web.STATUS_LINE), 1)
            self.assertEqual(self.pixel(*test_web.CENTRE), COLOURS["black"])
        self.end(process)

    def test_exactly_one_http10_head_per_web_page_change(self):
        order = ["lime", "cyan"]
        process = self.show([self.site.url(f"/colour/{c}") for c in order], "lime", WebInterval=1)
        for change in range(1, 7):
            self.wait_for_colour(order[change % 2], process=process)
        self.end(process)
        heads = [entry for entry in self.site.log if entry[0] == "HEAD"]
        self.assertTrue(all(version == "HTTP/1.0" for _, _, version in heads), heads)
        requests = self.site.requests()
        # Each page change: its probe, then the page itself, nothing else.
        self.assertGreaterEqual(len(requests), 12)
        for at, request in enumerate(requests):
            expected = ("HEAD" if at % 2 == 0 else "GET", f"/colour/{order[at // 2 % 2]}")
            self.assertEqual(request, expected, requests)

    def test_the_probe_runs_apart_and_only_for_web_pages(self):
        def http_client_loaded(process):
            with open(f"/proc/{process.pid}/maps") as f:
                return "libcurl" in f.read()
        cases = (("local pages only", self.colour_pages("lime"), False),
                 ("a web page", [self.site.url("/colour/lime")], True))
        for name, pages, probed in cases:
            with self.subTest(name):
                del self.site.log[:]
                process = self.show(pages, "lime")
                # The HTTP client runs in a helper process of its own.
                self.assertFalse(http_client_loaded(process))
                self.assertEqual(("HEAD", "/colour/lime") in self.site.requests(), probed)
                self.end(process)

    def test_a_page_counts_as_loaded_once_and_only_after_its_slow_probe(self):
        # The page process starts while the probe waits, with a document of
        # its own that must never pass for the page.
        self.env["G_MESSAGES_DEBUG"] = "websaver"
        address = self.site.url("/slow/lime")
        process = self.show([address], "lime")
        self.end(process)
        log = process.stdout.read().decode(errors="replace")
        self.assertEqual(log.count(f"page loaded: {address}"), 1, log)
        self.assertLess(log.index(f"probe of {address}: status 200"), log.index(f"page loaded: {address}"), log)

    def test_a_key_press_during_a_hanging_probe_ends_the_saver_at_once(self):
        process = self.start_saver([self.site.url("/hang")], WebMaxInterval=60)
        wait_until(lambda: ("HEAD", "/hang") in self.site.requests(), what="the probe to reach the server")
        # The probe would wait a minute; the key ends the saver long before,
        # so this wait stays well short of it.
        self.xdotool("key", "x")
        self.wait_for_end(process, timeout=45)
        self.assert_ended_cleanly(process)


def load_tests(loader, tests, pattern):
    """This file's own cases only: the window helpers come from test_web,
    whose cases run there."""
    own = [name for name in loader.getTestCaseNames(OfflineCopyTest) if name in vars(OfflineCopyTest)]
    return unittest.TestSuite(OfflineCopyTest(name) for name in own)


if __name__ == "__main__":
    unittest.main()
