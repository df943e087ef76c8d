/* The reference the covers' copy is measured against: the naive way of
 * mirroring a window, reading its pixels back to the client, scaling them
 * there and sending them to each cover, for every cover every 25 ms, the
 * period of the saver's own copy. It draws into the saver's black covers, so
 * both ways fill the same windows. Naive in its design only: the scaled
 * images are kept from tick to tick and filled through a column table, so
 * that what is measured is mostly the read-back itself.
 *
 * Usage: naive-cover SOURCE_WINDOW COVER_WINDOW... (window ids, as xdotool
 * prints them). Runs until SIGTERM, then prints how many copies a second it
 * made, so that a reader sees whether it kept up. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define PERIOD_NS 25000000L

struct cover {
    Window window;
    int width, height;
    int fromWidth, fromHeight;
    XImage* scaled;  /* what is sent to the cover */
    int* fromColumn; /* source column of each cover column */
};

static volatile sig_atomic_t stopping;

static void stop(int signal_number)
{
    (void)signal_number;
    stopping = 1;
}

static double seconds_of(const struct timespec* t)
{
    return (double)t->tv_sec + (double)t->tv_nsec / 1e9;
}

static int ignore_errors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static XImage* new_image(Display* display, const XWindowAttributes* like)
{
    char* pixels = malloc((size_t)like->width * like->height * 4);
    return XCreateImage(display, like->visual, like->depth, ZPixmap, 0, pixels, like->width, like->height, 32, 0);
}

/* The scaled image and the column table follow the sizes of both windows. */
static void fit(Display* display, struct cover* cover, const XWindowAttributes* from, const XWindowAttributes* to)
{
    if (cover->scaled && cover->fromWidth == from->width && cover->fromHeight == from->height &&
        cover->width == to->width && cover->height == to->height)
        return;
    if (cover->scaled) {
        XDestroyImage(cover->scaled);
        free(cover->fromColumn);
    }
    cover->scaled = new_image(display, to);
    cover->fromWidth = from->width;
    cover->fromHeight = from->height;
    cover->width = to->width;
    cover->height = to->height;
    cover->fromColumn = malloc(sizeof(int) * to->width);
    for (int x = 0; x < to->width; ++x)
        cover->fromColumn[x] = x * from->width / to->width;
}

static int copy_stretched(Display* display, Window source, struct cover* cover, GC gc)
{
    XWindowAttributes from, to;
    if (!XGetWindowAttributes(display, source, &from) || !XGetWindowAttributes(display, cover->window, &to))
        return 0;
    fit(display, cover, &from, &to);
    /* A fresh image each time: XGetSubImage into a kept one would copy it
     * once more pixel by pixel. */
    XImage* picture = XGetImage(display, source, 0, 0, from.width, from.height, AllPlanes, ZPixmap);
    if (!picture)
        return 0;
    for (int y = 0; y < to.height; ++y) {
        const uint32_t* fromRow =
            (const uint32_t*)(picture->data + (size_t)(y * from.height / to.height) * picture->bytes_per_line);
        uint32_t* toRow = (uint32_t*)(cover->scaled->data + (size_t)y * cover->scaled->bytes_per_line);
        for (int x = 0; x < to.width; ++x)
            toRow[x] = fromRow[cover->fromColumn[x]];
    }
    XPutImage(display, cover->window, gc, cover->scaled, 0, 0, 0, 0, to.width, to.height);
    XDestroyImage(picture);
    return 1;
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
    if (DefaultDepth(display, DefaultScreen(display)) != 24) {
        fputs("naive-cover: only 24-bit displays (32-bit pixels) are handled\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const Window source = strtoul(argv[1], NULL, 0);
    const int count = argc - 2;
    struct cover* covers = calloc((size_t)count, sizeof(struct cover));
    for (int i = 0; i < count; ++i)
        covers[i].window = strtoul(argv[i + 2], NULL, 0);
    GC gc = XCreateGC(display, source, 0, NULL);
    signal(SIGTERM, stop);
    struct timespec started, next, now;
    clock_gettime(CLOCK_MONOTONIC, &started);
    next = started;
    long copies = 0;
    while (!stopping) {
        for (int i = 0; i < count; ++i)
            copies += copy_stretched(display, source, &covers[i], gc);
        XSync(display, False);
        next.tv_nsec += PERIOD_NS;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("%.1f copies a second\n", copies / (seconds_of(&now) - seconds_of(&started)));
    XCloseDisplay(display);
    return 0;
}
