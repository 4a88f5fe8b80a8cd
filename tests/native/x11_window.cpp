// Desktop-test helper: what a window manager does for the user, on a test display that has none.
//
//   x11-window close ID   sends window ID the close request that a window manager sends when the
//                         user clicks its close mark (a WM_DELETE_WINDOW client message)
//   x11-window owner ID   prints the window that dialog ID belongs to (its WM_TRANSIENT_FOR), in
//                         decimal as xdotool prints window ids, or nothing when it belongs to none
//
// The display is the one in DISPLAY. Ends with 0 on success, 1 when the display or the window cannot
// be reached, 2 for a wrong command line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int failed = 0;

int note_error(Display*, XErrorEvent*) {
  failed = 1;
  return 0;
}

int close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return failed;
}

int print_owner(Display* display, Window window) {
  Window owner = 0;
  const bool has_owner = XGetTransientForHint(display, window, &owner) && owner != 0;
  XSync(display, False);
  if (failed) return 1;
  if (has_owner) std::printf("%lu\n", owner);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "owner") != 0)) {
    std::fprintf(stderr, "usage: x11-window close|owner WINDOW-ID\n");
    return 2;
  }
  char* end = nullptr;
  const Window window = std::strtoul(argv[2], &end, 0);
  if (!end || *end != '\0' || window == 0) {
    std::fprintf(stderr, "x11-window: not a window id: %s\n", argv[2]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11-window: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(note_error);
  const int status = std::strcmp(argv[1], "close") == 0 ? close_window(display, window) : print_owner(display, window);
  XCloseDisplay(display);
  return status;
}
