/* X11 steps that xdotool does not offer.
   x11_tool close WID        sends WM_DELETE_WINDOW, as a window manager does for the close button
   x11_tool await-map NAME S waits up to S seconds until a window named NAME is mapped; 0 when seen */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

static int close_window(Display* d, Window w) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    return 0;
}

static int named(Display* d, Window w, const char* name) {
    char* title = NULL;
    int same = XFetchName(d, w, &title) && title && strcmp(title, name) == 0;
    if (title) XFree(title);
    return same;
}

static int await_map(Display* d, const char* name, int seconds) {
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XFlush(d);
    printf("watching\n");
    fflush(stdout);
    int fd = ConnectionNumber(d);
    for (int waited = 0; waited < seconds * 10;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && named(d, e.xmap.window, name)) return 0;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timeval tick = {0, 100000};
        if (select(fd + 1, &set, NULL, NULL, &tick) == 0) ++waited;
    }
    return 1;
}

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d || argc < 3) return 2;
    if (strcmp(argv[1], "close") == 0) return close_window(d, (Window)strtoul(argv[2], NULL, 0));
    if (strcmp(argv[1], "await-map") == 0 && argc == 4) return await_map(d, argv[2], atoi(argv[3]));
    return 2;
}
