// A plain X window that tests hand to the saver as its parent or host, as a
// display-settings dialog or xscreensaver would. Usage:
//   test-parent-window WIDTH HEIGHT [LEFT TOP]
// It prints its window id in decimal, then reads commands from stdin and
// answers each with "ok" once the X server has done it:
//   resize W H   changes its size
//   destroy      destroys it
//   pixmap       prints the id of a pixmap: an X resource that is no window
// It ends at the end of stdin. Its background is grey (128, 128, 128).

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fputs("usage: test-parent-window WIDTH HEIGHT [LEFT TOP]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("test-parent-window: cannot open the display\n", stderr);
        return 1;
    }
    const int left = argc == 5 ? std::atoi(argv[3]) : 50;
    const int top = argc == 5 ? std::atoi(argv[4]) : 50;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), left, top,
                                              static_cast<unsigned>(std::atoi(argv[1])),
                                              static_cast<unsigned>(std::atoi(argv[2])), 0, 0, 0x808080);
    XStoreName(display, window, "test-parent-window");
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned width = 0, height = 0;
        if (std::sscanf(line, "resize %u %u", &width, &height) == 2) {
            XResizeWindow(display, window, width, height);
        } else if (std::strncmp(line, "destroy", 7) == 0) {
            XDestroyWindow(display, window);
        } else if (std::strncmp(line, "pixmap", 6) == 0) {
            const Pixmap pixmap = XCreatePixmap(display, window, 8, 8, DefaultDepth(display, 0));
            std::printf("%lu\n", pixmap);
        }
        XSync(display, False);
        std::puts("ok");
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
