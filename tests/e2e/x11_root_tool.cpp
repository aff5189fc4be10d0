// Sets up and inspects the root window for the end-to-end tests.
//
//   x11_root_tool pixmap RRGGBB      a 16 x 16 pixmap of that colour that
//                                    outlives this process; prints its id
//   x11_root_tool background ID|none the root's background (none: the
//                                    server's default)
//   x11_root_tool publish ID         _XROOTPMAP_ID and ESETROOT_PMAP_ID name ID
//   x11_root_tool unpublish          both properties removed
//   x11_root_tool property NAME      prints the pixmap a root property names,
//                                    or "none"
//   x11_root_tool exists ID          exit status 0 when the pixmap exists
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool failed = false;

int NoteError(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

unsigned long ParseId(const char* text) { return std::strtoul(text, nullptr, 0); }

int Usage() {
  std::fputs("usage: x11_root_tool pixmap RRGGBB | background ID|none | publish ID | unpublish | property NAME | "
             "exists ID\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("x11_root_tool: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(NoteError);
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const std::string command = argv[1];
  const Atom root_pixmap = XInternAtom(display, "_XROOTPMAP_ID", False);
  const Atom esetroot = XInternAtom(display, "ESETROOT_PMAP_ID", False);
  int status = 0;

  if (command == "pixmap" && argc == 3) {
    const unsigned long rgb = std::strtoul(argv[2], nullptr, 16);
    const Pixmap pixmap = XCreatePixmap(display, root, 16, 16, static_cast<unsigned>(DefaultDepth(display, screen)));
    XGCValues values;
    // A TrueColor visual with 8 bits a channel, as Xvfb -screen 0 WxHx24 has.
    values.foreground = rgb;
    const GC gc = XCreateGC(display, pixmap, GCForeground, &values);
    XFillRectangle(display, pixmap, gc, 0, 0, 16, 16);
    XFreeGC(display, gc);
    XSetCloseDownMode(display, RetainPermanent);
    XSync(display, False);
    std::printf("0x%lx\n", pixmap);
  } else if (command == "background" && argc == 3) {
    const Pixmap pixmap = std::strcmp(argv[2], "none") == 0 ? None : ParseId(argv[2]);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
  } else if (command == "publish" && argc == 3) {
    const unsigned long id = ParseId(argv[2]);
    for (const Atom property : {root_pixmap, esetroot}) {
      XChangeProperty(display, root, property, XA_PIXMAP, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&id), 1);
    }
  } else if (command == "unpublish" && argc == 2) {
    XDeleteProperty(display, root, root_pixmap);
    XDeleteProperty(display, root, esetroot);
  } else if (command == "property" && argc == 3) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, argv[2], False);
    if (XGetWindowProperty(display, root, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == XA_PIXMAP && format == 32 && count == 1) {
      std::printf("0x%lx\n", *reinterpret_cast<unsigned long*>(data));
    } else {
      std::puts("none");
    }
    if (data) XFree(data);
  } else if (command == "exists" && argc == 3) {
    Window r;
    int x, y;
    unsigned w, h, b, d;
    status = XGetGeometry(display, ParseId(argv[2]), &r, &x, &y, &w, &h, &b, &d) && !failed ? 0 : 1;
  } else {
    status = Usage();
  }
  XSync(display, False);
  if (failed && status == 0 && command != "exists") status = 1;
  XCloseDisplay(display);
  return status;
}
