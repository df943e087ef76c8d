"""What the benchmarks ask the X server directly, through Xlib and XTest by
ctypes, so that nothing between them and the server adds its own delay: one
pixel of a window, and the time from a key press to the program's windows
leaving the screen and to its end."""

import ctypes
import os
import select
import time

X11 = ctypes.cdll.LoadLibrary("libX11.so.6")
XTEST = ctypes.cdll.LoadLibrary("libXtst.so.6")

X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XCloseDisplay.argtypes = [ctypes.c_void_p]
X11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
X11.XGetImage.restype = ctypes.c_void_p
X11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
X11.XGetPixel.restype = ctypes.c_ulong
X11.XDestroyImage.argtypes = [ctypes.c_void_p]
X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X11.XDefaultRootWindow.restype = ctypes.c_ulong
X11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
X11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X11.XFlush.argtypes = [ctypes.c_void_p]
X11.XPending.argtypes = [ctypes.c_void_p]
X11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X11.XConnectionNumber.argtypes = [ctypes.c_void_p]
X11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
X11.XFree.argtypes = [ctypes.c_void_p]
X11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
X11.XStringToKeysym.argtypes = [ctypes.c_char_p]
X11.XStringToKeysym.restype = ctypes.c_ulong
X11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X11.XKeysymToKeycode.restype = ctypes.c_ubyte
XTEST.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
DESTROY_NOTIFY, UNMAP_NOTIFY, MAP_NOTIFY = 17, 18, 19
IS_VIEWABLE = 2


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


# A window can be destroyed between the moment it is listed and the moment it
# is asked about; Xlib's own handler would end the benchmark for that.
_IGNORE_ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
X11.XSetErrorHandler(_IGNORE_ERRORS)


class Display:
    """A connection of the benchmark's own to an X display."""

    def __init__(self, name):
        self.connection = X11.XOpenDisplay(name.encode())
        if not self.connection:
            raise RuntimeError(f"cannot open the display {name}")
        self.root = X11.XDefaultRootWindow(self.connection)

    def close(self):
        X11.XCloseDisplay(self.connection)

    def pixel(self, window, x, y):
        """The colour of one pixel of the window, as 0xRRGGBB, or None."""
        image = X11.XGetImage(self.connection, window, x, y, 1, 1, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            return X11.XGetPixel(image, 0, 0) & 0xFFFFFF
        finally:
            X11.XDestroyImage(image)

    def press_key_and_time_exit(self, process, key="x", timeout=20):
        """Presses `key` and returns the seconds from the press to the moment
        no window shows on the screen any more (every top-level window that
        covered part of it unmapped or destroyed, as the server reports it)
        and to the end of `process`, which is reaped. Both are read as the
        events arrive, not polled."""
        X11.XSelectInput(self.connection, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        # What came before is in the list of windows read next.
        X11.XSync(self.connection, True)
        showing = {window for window in self._top_level_windows() if self._shows(window)}
        if not showing:
            raise RuntimeError("no window was on the screen before the key")
        keycode = X11.XKeysymToKeycode(self.connection, X11.XStringToKeysym(key.encode()))
        ended_fd = os.pidfd_open(process.pid)
        events_fd = X11.XConnectionNumber(self.connection)
        gone = ended = None
        try:
            XTEST.XTestFakeKeyEvent(self.connection, keycode, True, 0)
            XTEST.XTestFakeKeyEvent(self.connection, keycode, False, 0)
            pressed = time.monotonic()
            X11.XFlush(self.connection)
            while gone is None or ended is None:
                remaining = pressed + timeout - time.monotonic()
                if remaining <= 0:
                    raise RuntimeError(f"the program still showed or ran {timeout} s after the key")
                ready, _, _ = select.select([events_fd] + ([ended_fd] if ended is None else []), [], [], remaining)
                now = time.monotonic()
                if ended_fd in ready:
                    ended = now
                self._follow_windows(showing)
                if gone is None and not showing:
                    gone = now
        finally:
            os.close(ended_fd)
        process.wait()
        return gone - pressed, ended - pressed

    def _follow_windows(self, showing):
        """Brings `showing` up to date with the events that came."""
        event = (ctypes.c_long * 24)()
        while X11.XPending(self.connection):
            X11.XNextEvent(self.connection, event)
            kind, window = event[0] & 0xFFFFFFFF, event[5]
            if kind in (UNMAP_NOTIFY, DESTROY_NOTIFY):
                showing.discard(window)
            elif kind == MAP_NOTIFY and self._shows(window):
                showing.add(window)

    def _top_level_windows(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not X11.XQueryTree(self.connection, self.root, ctypes.byref(root), ctypes.byref(parent),
                              ctypes.byref(children), ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            X11.XFree(children)
        return windows

    def _shows(self, window):
        """Whether the window is viewable and covers part of the screen: the
        engine's helper windows parked off the screen do not count."""
        screen, attributes = WindowAttributes(), WindowAttributes()
        if not X11.XGetWindowAttributes(self.connection, self.root, ctypes.byref(screen)):
            return False
        if not X11.XGetWindowAttributes(self.connection, window, ctypes.byref(attributes)):
            return False
        a = attributes
        return (a.map_state == IS_VIEWABLE and a.x + a.width > 0 and a.y + a.height > 0
                and a.x < screen.width and a.y < screen.height)
