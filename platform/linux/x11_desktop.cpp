// The X11 root window binding.
#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "image/bitmap_reader.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "platform/linux/wait.h"
#include "platform/linux/x11_pixels.h"

namespace dayarc::platform::linux_desktop {
namespace {

// Xlib reports protocol errors through one handler for the whole process;
// the bindings look at the last one after a round trip.
int last_x_error = Success;
// Once the server is gone Xlib ends the process with exit(); the exit
// handler then must not touch the connection again.
bool x_connection_lost = false;

int RecordXError(Display*, XErrorEvent* event) {
  last_x_error = event->error_code;
  return 0;
}

// Xlib ends the process when this returns; ending it here instead says why
// and takes the program's own error path (status -1, the exit handler runs
// and, knowing the connection is gone, leaves X alone).
int NoteXConnectionLost(Display*) {
  x_connection_lost = true;
  std::fputs("Lost the connection to the X server\n", stderr);
  std::exit(-1);
}

void InstallXErrorHandlers() {
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(NoteXConnectionLost);
}

// The primary RandR output's size where there is one, else the default

}  // namespace

TScreenSize X11PrimaryScreenSize(Display* display) {
  const Window root = DefaultRootWindow(display);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  TScreenSize size;
  if (XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 3))) {
    const RROutput primary = XRRGetOutputPrimary(display, root);
    XRRScreenResources* resources = primary != None ? XRRGetScreenResourcesCurrent(display, root) : nullptr;
    if (resources) {
      if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary)) {
        if (output->crtc != None) {
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
            size = {static_cast<int32_t>(crtc->width), static_cast<int32_t>(crtc->height)};
            XRRFreeCrtcInfo(crtc);
          }
        }
        XRRFreeOutputInfo(output);
      }
      XRRFreeScreenResources(resources);
    }
  }
  if (size.Width <= 0 || size.Height <= 0) {
    const int screen = DefaultScreen(display);
    size = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
  }
  if (size.Width <= 0 || size.Height <= 0) size = kFallbackScreen;
  return size;
}

namespace {

// The root window's background. A frame is drawn into a pixmap made on a
// connection of its own that is closed with RetainPermanent, the way
// Esetroot does, so the picture outlives a killed process; once the next
// one is shown the frame's pixmap is freed with XKillClient (ExpiredPixmap
// says when that is safe). A pixmap that is not ours, such as the user's to
// be given back at exit, is never freed.
class TX11Desktop final : public TDesktop {
 public:
  TX11Desktop(Display* display, std::string reason)
      : display_(display),
        reason_(std::move(reason)),
        root_(DefaultRootWindow(display)),
        root_pixmap_atom_(XInternAtom(display, "_XROOTPMAP_ID", False)),
        esetroot_atom_(XInternAtom(display, "ESETROOT_PMAP_ID", False)),
        own_pixmap_atom_(XInternAtom(display, "_DAYARC_PMAP_ID", False)),
        own_file_atom_(XInternAtom(display, "_DAYARC_WALLPAPER", False)),
        utf8_atom_(XInternAtom(display, "UTF8_STRING", False)) {}

  ~TX11Desktop() override {
    if (!x_connection_lost) XCloseDisplay(display_);
  }

  std::string Name() const override { return "x11"; }
  std::string Reason() const override { return reason_; }
  TDesktopLayout Layout() override {
    if (x_connection_lost) return SingleMonitorLayout(kFallbackScreen);
    return SingleMonitorLayout(X11PrimaryScreenSize(display_));
  }

  void SetDesktopWallpaper(const std::string& value) override {
    if (x_connection_lost) return;
    if (value.empty() || value == X11_DEFAULT_BACKGROUND) {
      Show(None, None, nullptr);
      return;
    }
    if (const std::optional<TX11RootPixmaps> saved = ParseX11PixmapToken(value)) {
      // A pixmap that has gone since the start cannot be shown again.
      if (PixmapFitsRoot(saved->RootPixmap)) {
        Show(saved->RootPixmap, saved->EsetrootPixmap, nullptr);
      } else {
        Show(None, None, nullptr);
      }
      return;
    }
    const PPixmap image = LoadBitmap(value);
    if (!image) return;
    const Pixmap pixmap = CreateRetainedPixmap(*image);
    if (pixmap == None) return;
    Show(pixmap, pixmap, &value);
    shown_rows_ = EdgeRowsOnThisServer(*image);
  }

  std::string GetDesktopWallpaper() override {
    if (x_connection_lost) return std::string();
    const std::optional<unsigned long> root_pixmap = ReadPixmapProperty(root_pixmap_atom_);
    if (!root_pixmap || *root_pixmap == None) return std::string(X11_DEFAULT_BACKGROUND);
    // Our own picture, left by a run that was killed: say which file it was.
    if (ReadPixmapProperty(own_pixmap_atom_) == root_pixmap) {
      std::string file = ReadTextProperty(own_file_atom_);
      if (!file.empty()) {
        // Its last frame is still in the file, unless that has gone.
        if (const PPixmap frame = LoadBitmap(file)) {
          leftover_ = *root_pixmap;
          leftover_rows_ = EdgeRowsOnThisServer(*frame);
        }
        return file;
      }
    }
    if (!PixmapFitsRoot(*root_pixmap)) return std::string(X11_DEFAULT_BACKGROUND);
    return FormatX11PixmapToken({*root_pixmap, ReadPixmapProperty(esetroot_atom_).value_or(None)});
  }

  std::string NeutralWallpaper() override { return std::string(X11_DEFAULT_BACKGROUND); }

  void PollMessages() override {
    if (x_connection_lost) return;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    PollMessages();
    if (x_connection_lost) return WaitForWake(deadline, {});
    return WaitForWake(deadline, {{ConnectionNumber(display_), [this]() -> std::optional<TWake> {
                                     PollMessages();
                                     return std::nullopt;
                                   }}});
  }
  bool StopRequested() override { return PoliteStopRequested(); }
  bool Lost() override { return x_connection_lost; }

 private:
  // Makes pixmap the root's background (None: the server's default one) and
  // publishes it. own_file is set for a frame of ours.
  void Show(Pixmap pixmap, Pixmap esetroot, const std::string* own_file) {
    const Pixmap expired = ExpiredPixmap();
    XSetWindowBackgroundPixmap(display_, root_, pixmap);
    XClearWindow(display_, root_);
    WritePixmapProperty(root_pixmap_atom_, pixmap);
    WritePixmapProperty(esetroot_atom_, esetroot);
    if (own_file) {
      WritePixmapProperty(own_pixmap_atom_, pixmap);
      XChangeProperty(display_, root_, own_file_atom_, utf8_atom_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(own_file->data()), static_cast<int>(own_file->size()));
    } else {
      XDeleteProperty(display_, root_, own_pixmap_atom_);
      XDeleteProperty(display_, root_, own_file_atom_);
    }
    shown_ = own_file ? pixmap : None;
    leftover_ = None;
    // The window holds its own reference to its background, so a pixmap
    // that is no longer named anywhere can go.
    if (expired != None && expired != pixmap) XKillClient(display_, expired);
    XSync(display_, False);
  }

  // Our pixmap that the root shows now (this run's frame, or one a killed
  // run left), when it may be freed. XKillClient ends whichever client owns
  // an id, and once another program has set the root and freed ours the
  // server gives that id to the next client that connects. So only while
  // both properties name it, the Esetroot sign that the next setter may free
  // it, and while it still holds the picture we know it by.
  Pixmap ExpiredPixmap() {
    const std::optional<unsigned long> named = ReadPixmapProperty(root_pixmap_atom_);
    if (!named || *named == None || ReadPixmapProperty(esetroot_atom_) != named) return None;
    if (*named == shown_ && PixmapHolds(shown_, shown_rows_)) return shown_;
    if (*named == leftover_ && PixmapHolds(leftover_, leftover_rows_)) return leftover_;
    return None;
  }

  // Whether pixmap has the size and the edge rows (EdgeRows) given.
  bool PixmapHolds(Pixmap pixmap, const std::vector<uint32_t>& rows) {
    const std::optional<TPixmapGeometry> geometry = PixmapGeometry(pixmap);
    if (!geometry || rows.size() != 2 * static_cast<std::size_t>(geometry->Width) || geometry->Height == 0) {
      return false;
    }
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    const unsigned long mask = visual->red_mask | visual->green_mask | visual->blue_mask;
    std::size_t i = 0;
    for (const unsigned y : {0u, geometry->Height - 1}) {
      last_x_error = Success;
      XImage* row = XGetImage(display_, pixmap, 0, static_cast<int>(y), geometry->Width, 1, AllPlanes, ZPixmap);
      if (!row) return false;
      bool same = last_x_error == Success;
      for (unsigned x = 0; same && x < geometry->Width; ++x, ++i) {
        same = (XGetPixel(row, static_cast<int>(x), 0) & mask) == rows[i];
      }
      XDestroyImage(row);
      if (!same) return false;
    }
    return true;
  }

  void WritePixmapProperty(Atom property, Pixmap pixmap) {
    if (pixmap == None) {
      XDeleteProperty(display_, root_, property);
      return;
    }
    const unsigned long value = pixmap;
    XChangeProperty(display_, root_, property, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }

  std::optional<unsigned long> ReadPixmapProperty(Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display_, root_, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_PIXMAP && format == 32 && count == 1) {
      // Format 32 arrives as an array of long, whatever the size of long.
      value = *reinterpret_cast<const unsigned long*>(data);
    }
    if (data) XFree(data);
    return value;
  }

  std::string ReadTextProperty(Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display_, root_, property, 0, 4096, False, utf8_atom_, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == utf8_atom_ && format == 8 && after == 0) {
      value.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return value;
  }

  struct TPixmapGeometry {
    unsigned Width = 0;
    unsigned Height = 0;
    unsigned Depth = 0;
  };

  std::optional<TPixmapGeometry> PixmapGeometry(unsigned long pixmap) {
    last_x_error = Success;
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned border = 0;
    TPixmapGeometry geometry;
    const Status found =
        XGetGeometry(display_, pixmap, &root, &x, &y, &geometry.Width, &geometry.Height, &border, &geometry.Depth);
    if (!found || last_x_error != Success) return std::nullopt;
    return geometry;
  }

  std::vector<uint32_t> EdgeRowsOnThisServer(const TPixmap& image) {
    const std::optional<TChannelTables> tables = ChannelTablesFor(DefaultVisual(display_, DefaultScreen(display_)));
    return tables ? EdgeRows(image, *tables) : std::vector<uint32_t>();
  }

  // Whether pixmap exists and can be the root's background.
  bool PixmapFitsRoot(unsigned long pixmap) {
    const std::optional<TPixmapGeometry> geometry = PixmapGeometry(pixmap);
    return geometry && static_cast<int>(geometry->Depth) == DefaultDepth(display_, DefaultScreen(display_));
  }

  // The image in a new pixmap that stays on the server after we are gone;
  // None when it could not be made.
  Pixmap CreateRetainedPixmap(const TPixmap& image) {
    Display* display = XOpenDisplay(DisplayString(display_));
    if (!display) return None;
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    XImage* packed = PackImage(display, DefaultVisual(display, screen), depth, image);
    if (!packed) {
      XCloseDisplay(display);
      return None;
    }
    last_x_error = Success;
    const Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), static_cast<unsigned>(image.width),
                                        static_cast<unsigned>(image.height), static_cast<unsigned>(depth));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, packed, 0, 0, 0, 0, static_cast<unsigned>(image.width),
              static_cast<unsigned>(image.height));
    XFreeGC(display, gc);
    XDestroyImage(packed);
    XSync(display, False);
    if (last_x_error != Success || x_connection_lost) {
      // Closing in the default mode frees whatever was made.
      XCloseDisplay(display);
      return None;
    }
    XSetCloseDownMode(display, RetainPermanent);
    XCloseDisplay(display);
    return pixmap;
  }

  Display* display_;
  std::string reason_;
  Window root_;
  Atom root_pixmap_atom_;
  Atom esetroot_atom_;
  Atom own_pixmap_atom_;
  Atom own_file_atom_;
  Atom utf8_atom_;
  // Our retained pixmap that the root shows now.
  Pixmap shown_ = None;
  std::vector<uint32_t> shown_rows_;
  // The retained pixmap of a killed run, found on the root at the start.
  Pixmap leftover_ = None;
  std::vector<uint32_t> leftover_rows_;
};

constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";
constexpr std::array<const char*, 3> kBackgroundKeys = {"picture-options", "picture-uri", "picture-uri-dark"};

}  // namespace

std::unique_ptr<TDesktop> CreateX11Desktop(TReporter& reporter, std::string reason) {
  InstallXErrorHandlers();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    reporter.Report("x11", std::string("Cannot open the X display \"") + (name ? name : "") +
                               "\" (DISPLAY names no X server that lets us in)");
    return nullptr;
  }
  // A palette visual cannot hold the frame's colours; the file is still
  // written, for another program to show.
  if (!ChannelTablesFor(DefaultVisual(display, DefaultScreen(display)))) {
    const TScreenSize size = X11PrimaryScreenSize(display);
    reporter.Report("x11", "The X server's screen has no true-colour visual (an 8-bit PseudoColor palette?): "
                           "the frame is only written to its file");
    XCloseDisplay(display);
    return std::make_unique<TNoDesktop>("the X screen cannot show the frame", size);
  }
  return std::make_unique<TX11Desktop>(display, std::move(reason));
}

TScreenSize X11ScreenSizeOrFallback() {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) return kFallbackScreen;
  InstallXErrorHandlers();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return kFallbackScreen;
  const TScreenSize size = X11PrimaryScreenSize(display);
  XCloseDisplay(display);
  return size;
}

}  // namespace dayarc::platform::linux_desktop
