/* The reference the covers' copy is measured against: the naive way of
 * mirroring a window, reading its pixels back to the client, scaling them
 * there and sending them to each cover, for every cover every 25 ms, the
 * period of the saver's own copy. It draws into the saver's black covers, so
 * both ways fill the same windows.
 *
 * Usage: naive-cover SOURCE_WINDOW COVER_WINDOW... (window ids, as xdotool
 * prints them). Runs until killed. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define PERIOD_NS 25000000L

static int ignore_errors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static void copy_stretched(Display* display, Window source, Window cover, GC gc)
{
    XWindowAttributes from, to;
    if (!XGetWindowAttributes(display, source, &from) || !XGetWindowAttributes(display, cover, &to))
        return;
    XImage* picture = XGetImage(display, source, 0, 0, from.width, from.height, AllPlanes, ZPixmap);
    if (!picture)
        return;
    if (picture->bits_per_pixel != 32) {
        fputs("naive-cover: only 32-bit pixels are handled\n", stderr);
        exit(1);
    }
    char* pixels = malloc((size_t)to.width * to.height * 4);
    XImage* scaled = XCreateImage(display, to.visual, to.depth, ZPixmap, 0, pixels, to.width, to.height, 32, 0);
    /* Nearest-pixel scaling straight on the 32-bit rows, as a careful
     * client would write it: the cost measured is the read-back, not a slow
     * pixel accessor. */
    for (int y = 0; y < to.height; ++y) {
        const uint32_t* fromRow = (const uint32_t*)(picture->data + (size_t)(y * from.height / to.height) *
                                                                         picture->bytes_per_line);
        uint32_t* toRow = (uint32_t*)(scaled->data + (size_t)y * scaled->bytes_per_line);
        for (int x = 0; x < to.width; ++x)
            toRow[x] = fromRow[x * from.width / to.width];
    }
    XPutImage(display, cover, gc, scaled, 0, 0, 0, 0, to.width, to.height);
    XDestroyImage(scaled);
    XDestroyImage(picture);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fputs("usage: naive-cover SOURCE_WINDOW COVER_WINDOW...\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fputs("naive-cover: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const Window source = strtoul(argv[1], NULL, 0);
    GC gc = XCreateGC(display, source, 0, NULL);
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        for (int i = 2; i < argc; ++i)
            copy_stretched(display, source, strtoul(argv[i], NULL, 0), gc);
        XSync(display, False);
        next.tv_nsec += PERIOD_NS;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
}
