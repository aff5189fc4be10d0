// The X11 root window binding.
#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/bitmap_reader.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "platform/linux/wait.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/x11_pixels.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

// How long a burst of RandR events (a monitor plugged in, a mode set) may
// go on before the new layout is taken: one frame for the lot.
constexpr int kLayoutSettleMs = 250;
constexpr int kLayoutSettleLimitMs = 2000;

// Rows of a frame sent to the server in one image: 64 rows of a 3840 pixel
// frame are 1 MB.
constexpr int32_t kPutImageRows = 64;

// The root window's background. A frame is drawn into a pixmap made on a
// connection of its own that is closed with RetainPermanent, the way
// Esetroot does, so the picture outlives a killed process; once the next
// one is shown the frame's pixmap is freed with XKillClient
// (OurPixmapsToFree says when that is safe). A pixmap that is not ours,
// such as the user's to be given back at exit, is never freed.
class TX11Desktop final : public TDesktop {
 public:
  TX11Desktop(Display* display, TReporter& reporter, std::string reason)
      : display_(display),
        reporter_(reporter),
        reason_(std::move(reason)),
        root_(DefaultRootWindow(display)),
        root_pixmap_atom_(XInternAtom(display, "_XROOTPMAP_ID", False)),
        esetroot_atom_(XInternAtom(display, "ESETROOT_PMAP_ID", False)),
        setroot_atom_(XInternAtom(display, "_XSETROOT_ID", False)),
        own_pixmap_atom_(XInternAtom(display, "_DAYARC_PMAP_ID", False)),
        own_file_atom_(XInternAtom(display, "_DAYARC_WALLPAPER", False)),
        owner_atom_(XInternAtom(display, "_DAYARC_OWNER", False)),
        utf8_atom_(XInternAtom(display, "UTF8_STRING", False)) {
    SelectX11LayoutEvents(display_);
    // A new root picture is announced by its properties.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, root_, &attributes)) {
      XSelectInput(display_, root_, attributes.your_event_mask | PropertyChangeMask);
    }
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    if (!ChannelTablesFor(visual)) {
      // A palette visual (8-bit PseudoColor) has no fixed colour masks to
      // put a true-colour frame in.
      reporter_.Report("x11", "X server unusable: its screen has no true-colour visual (an " +
                                  std::to_string(DefaultDepth(display_, DefaultScreen(display_))) +
                                  "-bit PseudoColor palette?); the frame is only written to its file");
      frames_shown_ = false;
    }
    layout_ = X11RootLayout(display_);
    // Lives as long as this connection: published beside our frames, it
    // tells a live copy's frame (another user's, on this display) from a
    // killed run's.
    XSetWindowAttributes none{};
    owner_ = XCreateWindow(display_, root_, 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &none);
  }

  // Closing is safe after the server went: every call on a lost connection
  // returns at once.
  ~TX11Desktop() override { CloseX11Display(display_); }

  std::string Name() const override { return "x11"; }
  std::string Reason() const override { return reason_; }
  // Each entry looks at the socket first: a request that finds the server
  // gone runs into Xlib's own double unlock of the display's lock.
  TDesktopLayout Layout() override {
    if (X11ServerHungUp(display_)) return layout_;
    TDesktopLayout now = X11RootLayout(display_);
    if (!X11ConnectionLost(display_)) layout_ = std::move(now);
    return layout_;
  }

  bool SetDesktopWallpaper(const std::string& value) override {
    if (X11ServerHungUp(display_)) return false;
    // Where no frame can be shown the root was never changed: it still
    // shows what it did at the start.
    if (!frames_shown_) return true;
    if (value.empty() || value == X11_DEFAULT_BACKGROUND) return ShowAndCheck(None, None, nullptr);
    if (const std::optional<unsigned long> pixel = ParseX11SolidToken(value)) {
      ShowSolid(*pixel);
      if (X11ConnectionLost(display_)) return false;
      const std::optional<unsigned long> named = ReadPixmapProperty(root_pixmap_atom_);
      return !X11ConnectionLost(display_) && named.value_or(None) == None;
    }
    if (const std::optional<TX11RootPixmaps> saved = ParseX11PixmapToken(value)) {
      if (PixmapFitsRoot(saved->RootPixmap)) return ShowAndCheck(saved->RootPixmap, saved->EsetrootPixmap, nullptr);
      // A pixmap that has gone since the start cannot be shown again.
      reporter_.Report("x11-value", "The root pixmap of before (" + value +
                                        ") is gone from the X server; its default background is shown instead");
      ShowAndCheck(None, None, nullptr);
      return false;
    }
    const PPixmap image = NamesExistingFile(value) ? LoadBitmap(value) : nullptr;
    if (!image && dayarc_frames_.contains(value)) {
      // Another copy's frame that went with it: nothing of the user's to
      // give back, and nothing lost.
      return ShowAndCheck(None, None, nullptr);
    }
    if (!image) {
      reporter_.Report("x11-value", NamesExistingFile(value)
                                        ? value + " cannot be read as a bitmap; the X server's default background "
                                                  "is shown instead"
                                        : RefusedValueText("x11", value));
      ShowAndCheck(None, None, nullptr);
      return false;
    }
    return ShowImage(*image, value);
  }

  // A frame whose file could not be read (a full disk) changes nothing: the
  // root keeps the frame before.
  void SetWallpapers(const TDesktopLayout&, const std::vector<std::string>& files) override {
    if (files.empty() || X11ServerHungUp(display_) || !frames_shown_) return;
    if (const PPixmap image = LoadBitmap(files.front())) ShowImage(*image, files.front());
  }

  std::string GetDesktopWallpaper() override {
    PollMessages();
    if (X11ServerHungUp(display_)) return std::string();
    const TRootProperties root = ReadRootProperties();
    if (X11ConnectionLost(display_)) return std::string();
    const std::optional<unsigned long>& root_pixmap = root.RootPixmap;
    const std::optional<unsigned long>& setroot = root.Setroot;
    // xsetroot and display -window root name only _XSETROOT_ID, and leave
    // the other properties as they were: written since we began painting,
    // it is the user's choice (by the event: a new pixmap there may have
    // the id of the one it replaced). Said until it was said once, also
    // when a frame of ours came between.
    if (setroot && shown_ != None && setroot_written_) {
      setroot_written_ = false;
      return SetrootWallpaper(*setroot);
    }
    if (setroot && shown_ == None && (!root_pixmap || *root_pixmap == None)) return SetrootWallpaper(*setroot);
    if (!root_pixmap || *root_pixmap == None) {
      // xsetroot -solid on a true-colour screen publishes nothing at all:
      // before our first frame a root of one colour is taken for it.
      if (shown_ == None) {
        if (const std::optional<unsigned long> pixel = RootColour()) return FormatX11SolidToken(*pixel);
      }
      return std::string(X11_DEFAULT_BACKGROUND);
    }
    // A frame of dayarc's names itself; the id alone is no proof: another
    // user's copy on this display may have been given the id of a pixmap
    // of ours that is gone.
    if (root.OwnPixmap == root_pixmap) {
      const std::string& file = root.OwnFile;
      if (*root_pixmap == shown_ && shown_ != None && file == shown_file_) return shown_file_;
      if (!file.empty()) {
        // Left by a run that was killed, or shown by another user's copy:
        // either way not a picture the user chose.
        dayarc_frames_.insert(file);
        // A killed run's pixmap is ours to free; a live copy frees its own.
        // Its last frame is still in the file, unless that has gone; read
        // once for each pixmap found.
        const bool held = root.Owner && *root.Owner != owner_ && IsOwnerWindow(*root.Owner);
        if (!held && leftover_ != *root_pixmap) {
          if (const PPixmap frame = LoadBitmap(file)) {
            leftover_ = *root_pixmap;
            leftover_rows_ = EdgeRowsOnThisServer(*frame);
          }
        }
        return file;
      }
    }
    if (!PixmapFitsRoot(*root_pixmap)) return std::string(X11_DEFAULT_BACKGROUND);
    return FormatX11PixmapToken({*root_pixmap, root.Esetroot.value_or(None)});
  }

  std::string NeutralWallpaper() override { return std::string(X11_DEFAULT_BACKGROUND); }
  // A colour read off the screen is no proof of a choice (a new server's
  // own black reads the same as xsetroot -solid black): it never replaces
  // a picture kept from before.
  bool NamesNoPicture(const std::string& value) override {
    return TDesktop::NamesNoPicture(value) || ParseX11SolidToken(value).has_value() || dayarc_frames_.contains(value);
  }

  void PollMessages() override {
    // The end of the connection is seen on the socket before Xlib reads it.
    if (X11ServerHungUp(display_)) return;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (IsX11LayoutEvent(display_, event)) layout_event_ = true;
      if (event.type == PropertyNotify && event.xproperty.window == root_ &&
          (event.xproperty.atom == root_pixmap_atom_ || event.xproperty.atom == setroot_atom_)) {
        wallpaper_event_ = true;
        // Never ours: we do not write it.
        if (event.xproperty.atom == setroot_atom_ && event.xproperty.state == PropertyNewValue) {
          setroot_written_ = true;
          copied_token_.clear();
        }
      }
    }
  }

  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    PollMessages();
    if (const std::optional<TWake> wake = Woken()) return *wake;
    return WaitForWake(deadline, {{ConnectionNumber(display_), [this]() -> std::optional<TWake> {
                                     PollMessages();
                                     return Woken();
                                   }}});
  }
  bool StopRequested() override { return PoliteStopRequested(); }
  // The program says that the desktop is gone, once.
  bool Lost() override { return X11ConnectionLost(display_); }

 private:
  // A lost connection ends the wait like a stop (Lost() says which it was);
  // a layout event, once the burst it belongs to is over, only when the
  // monitors are not what Layout() said last.
  std::optional<TWake> Woken() {
    if (X11ConnectionLost(display_)) return TWake::Stop;
    if (wallpaper_event_ && !layout_event_) {
      wallpaper_event_ = false;
      return TWake::WallpaperChanged;
    }
    if (!layout_event_) return std::nullopt;
    SettleLayoutEvents();
    layout_event_ = false;
    if (X11ConnectionLost(display_)) return TWake::Stop;
    if (X11RootLayout(display_) == layout_) return std::nullopt;
    return TWake::LayoutChanged;
  }

  void SettleLayoutEvents() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLayoutSettleLimitMs);
    while (std::chrono::steady_clock::now() < limit) {
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      const int ready = XPending(display_) > 0 ? 1 : poll(&connection, 1, kLayoutSettleMs);
      if (ready == 0 || (ready < 0 && errno != EINTR) || PoliteStopRequested()) return;
      layout_event_ = false;
      PollMessages();
      if (X11ConnectionLost(display_)) return;
    }
  }

  bool ShowImage(const TPixmap& image, const std::string& file) {
    const Pixmap pixmap = CreateRetainedPixmap(image);
    if (pixmap == None) return false;
    const bool shown = ShowAndCheck(pixmap, pixmap, &file);
    shown_rows_ = EdgeRowsOnThisServer(image);
    return shown;
  }

  // Show, and whether the root names pixmap afterwards (None: names none).
  bool ShowAndCheck(Pixmap pixmap, Pixmap esetroot, const std::string* own_file) {
    Show(pixmap, esetroot, own_file);
    if (X11ConnectionLost(display_)) return false;
    const std::optional<unsigned long> named = ReadPixmapProperty(root_pixmap_atom_);
    if (X11ConnectionLost(display_)) return false;
    return named.value_or(None) == pixmap;
  }

  // Makes pixmap the root's background (None: the server's default one) and
  // publishes it. own_file is set for a frame of ours.
  void Show(Pixmap pixmap, Pixmap esetroot, const std::string* own_file) {
    const std::vector<Pixmap> expired = OurPixmapsToFree(pixmap);
    // Another copy on this display reads the properties between none of
    // these changes (ReadRootProperties).
    XGrabServer(display_);
    XSetWindowBackgroundPixmap(display_, root_, pixmap);
    XClearWindow(display_, root_);
    WritePixmapProperty(root_pixmap_atom_, pixmap);
    WritePixmapProperty(esetroot_atom_, esetroot);
    if (own_file) {
      WritePixmapProperty(own_pixmap_atom_, pixmap);
      WriteIdProperty(owner_atom_, XA_WINDOW, owner_);
      XChangeProperty(display_, root_, own_file_atom_, utf8_atom_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(own_file->data()), static_cast<int>(own_file->size()));
    } else {
      XDeleteProperty(display_, root_, own_pixmap_atom_);
      XDeleteProperty(display_, root_, own_file_atom_);
      XDeleteProperty(display_, root_, owner_atom_);
    }
    XUngrabServer(display_);
    shown_ = own_file ? pixmap : None;
    shown_file_ = own_file ? *own_file : std::string();
    leftover_ = None;
    // The window holds its own reference to its background, so a pixmap
    // that is no longer named anywhere can go.
    for (const Pixmap old : expired) XKillClient(display_, old);
    XSync(display_, False);
  }

  // What xsetroot or display -window root left. A pixmap there that can be
  // the root's background is shown again at the stop (their RetainPermanent
  // keeps it alive). Both keep only a 1x1 placeholder there for the
  // resources they hold, and set the picture on the root alone, where no
  // property names it: then what the root shows is copied into a pixmap of
  // ours, published Esetroot's way so that the next tool of that kind frees
  // it. Copied once for each announcement.
  std::string SetrootWallpaper(unsigned long setroot) {
    if (PixmapFitsRoot(setroot)) {
      const std::optional<TPixmapGeometry> geometry = PixmapGeometry(setroot);
      if (geometry && geometry->Width > 1 && geometry->Height > 1) return FormatX11PixmapToken({setroot, None});
    }
    if (copied_for_ != setroot || copied_token_.empty()) {
      const Pixmap copy = CopyOfRoot();
      copied_for_ = setroot;
      copied_token_ = copy == None ? std::string(X11_DEFAULT_BACKGROUND) : FormatX11PixmapToken({copy, copy});
    }
    return copied_token_;
  }

  // What the root window shows now, in a new pixmap that stays on the
  // server after we are gone; None when it could not be made.
  Pixmap CopyOfRoot() {
    Display* display = OpenX11Display(DisplayString(display_));
    if (!display) return None;
    const int screen = DefaultScreen(display);
    const TScreenSize size = X11RootSize(display);
    if (size.Width <= 0 || size.Height <= 0) {
      CloseX11Display(display);
      return None;
    }
    ResetX11Error();
    const Window root = RootWindow(display, screen);
    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(size.Width),
                                        static_cast<unsigned>(size.Height),
                                        static_cast<unsigned>(DefaultDepth(display, screen)));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    // Windows over the root are not copied; what they hide stays black.
    XSetForeground(display, gc, BlackPixel(display, screen));
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(size.Width), static_cast<unsigned>(size.Height));
    XCopyArea(display, root, pixmap, gc, 0, 0, static_cast<unsigned>(size.Width), static_cast<unsigned>(size.Height),
              0, 0);
    XFreeGC(display, gc);
    return Retained(display, pixmap, true);
  }

  // Closes display, a second connection that made pixmap, leaving the
  // pixmap on the server for good when all went well (made) and the main
  // connection sees it there; pixmap, or None when it was freed. The second
  // connection was opened by the display's name: if the server died
  // meanwhile and a new one took its number, the pixmap was made there, and
  // must not outlive us on a server that never shows it.
  Pixmap Retained(Display* display, Pixmap pixmap, bool made) {
    XSync(display, False);
    const bool keep = made && LastX11Error() == Success && !X11ConnectionLost(display) && !X11ServerHungUp(display_) &&
                      PixmapGeometry(pixmap).has_value() && !X11ConnectionLost(display_);
    // Closing in the default mode frees whatever was made.
    if (keep) XSetCloseDownMode(display, RetainPermanent);
    CloseX11Display(display);
    return keep ? pixmap : None;
  }

  // The one colour that a 2x2 block at each corner of the root shows;
  // nullopt where they differ (the server's woven background, a window).
  std::optional<unsigned long> RootColour() {
    const TScreenSize size = X11RootSize(display_);
    if (size.Width < 4 || size.Height < 4) return std::nullopt;
    const int corners[4][2] = {{0, 0}, {size.Width - 2, 0}, {0, size.Height - 2}, {size.Width - 2, size.Height - 2}};
    const unsigned long mask = [&] {
      const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
      return visual->red_mask | visual->green_mask | visual->blue_mask;
    }();
    std::optional<unsigned long> colour;
    for (const auto& corner : corners) {
      ResetX11Error();
      XImage* image = XGetImage(display_, root_, corner[0], corner[1], 2, 2, AllPlanes, ZPixmap);
      if (!image) return std::nullopt;
      bool same = LastX11Error() == Success;
      for (int y = 0; same && y < 2; ++y) {
        for (int x = 0; same && x < 2; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y) & mask;
          if (!colour) colour = pixel;
          same = pixel == *colour;
        }
      }
      XDestroyImage(image);
      if (!same) return std::nullopt;
    }
    return colour;
  }

  // A plain colour as the root's background, as xsetroot -solid sets it:
  // no pixmap is published.
  void ShowSolid(unsigned long pixel) {
    const std::vector<Pixmap> expired = OurPixmapsToFree(None);
    XGrabServer(display_);
    XSetWindowBackground(display_, root_, pixel);
    XClearWindow(display_, root_);
    XDeleteProperty(display_, root_, root_pixmap_atom_);
    XDeleteProperty(display_, root_, esetroot_atom_);
    XDeleteProperty(display_, root_, own_pixmap_atom_);
    XDeleteProperty(display_, root_, own_file_atom_);
    XDeleteProperty(display_, root_, owner_atom_);
    XUngrabServer(display_);
    shown_ = None;
    shown_file_.clear();
    leftover_ = None;
    for (const Pixmap old : expired) XKillClient(display_, old);
    XSync(display_, False);
  }

  // Our pixmaps that go once next is shown: this run's frame before, and
  // the one a killed run left on the root, whether or not the root still
  // names them (another copy on this display may have set the root since;
  // leaving ours then would strand one retained client a frame).
  // XKillClient ends whichever client owns an id, and once another program
  // has freed ours the Esetroot way the server gives that id to the next
  // client that connects; so a pixmap goes only while it still holds the
  // picture we know it by.
  std::vector<Pixmap> OurPixmapsToFree(Pixmap next) {
    std::vector<Pixmap> ours;
    if (shown_ != None && shown_ != next && PixmapHolds(shown_, shown_rows_)) ours.push_back(shown_);
    if (leftover_ != None && leftover_ != next && leftover_ != shown_ && PixmapHolds(leftover_, leftover_rows_)) {
      ours.push_back(leftover_);
    }
    return ours;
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
      ResetX11Error();
      XImage* row = XGetImage(display_, pixmap, 0, static_cast<int>(y), geometry->Width, 1, AllPlanes, ZPixmap);
      if (!row) return false;
      bool same = LastX11Error() == Success;
      for (unsigned x = 0; same && x < geometry->Width; ++x, ++i) {
        same = (XGetPixel(row, static_cast<int>(x), 0) & mask) == rows[i];
      }
      XDestroyImage(row);
      if (!same) return false;
    }
    return true;
  }

  void WritePixmapProperty(Atom property, Pixmap pixmap) { WriteIdProperty(property, XA_PIXMAP, pixmap); }

  void WriteIdProperty(Atom property, Atom type, unsigned long id) {
    if (id == None) {
      XDeleteProperty(display_, root_, property);
      return;
    }
    const unsigned long value = id;
    XChangeProperty(display_, root_, property, type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value),
                    1);
  }

  // The root's picture properties as one whole: a copy of another user's
  // on this display writes them under a grab of the server too, so none
  // is read from before its change and another from after.
  struct TRootProperties {
    std::optional<unsigned long> RootPixmap;
    std::optional<unsigned long> Setroot;
    std::optional<unsigned long> Esetroot;
    std::optional<unsigned long> OwnPixmap;
    std::string OwnFile;
    std::optional<unsigned long> Owner;
  };
  TRootProperties ReadRootProperties() {
    TRootProperties root;
    XGrabServer(display_);
    root.RootPixmap = ReadPixmapProperty(root_pixmap_atom_);
    root.Setroot = ReadPixmapProperty(setroot_atom_);
    root.Esetroot = ReadPixmapProperty(esetroot_atom_);
    root.OwnPixmap = ReadPixmapProperty(own_pixmap_atom_);
    root.OwnFile = ReadTextProperty(own_file_atom_);
    root.Owner = ReadIdProperty(owner_atom_, XA_WINDOW);
    XUngrabServer(display_);
    XFlush(display_);
    return root;
  }

  // Whether window is a copy's owner window (see the constructor) on a
  // connection still open: a killed copy's went with its connection.
  bool IsOwnerWindow(unsigned long window) {
    ResetX11Error();
    XWindowAttributes attributes{};
    const Status status = XGetWindowAttributes(display_, window, &attributes);
    return status != 0 && LastX11Error() == Success && attributes.c_class == InputOnly && attributes.width == 1 &&
           attributes.height == 1;
  }

  std::optional<unsigned long> ReadPixmapProperty(Atom property) { return ReadIdProperty(property, XA_PIXMAP); }

  std::optional<unsigned long> ReadIdProperty(Atom property, Atom expected) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display_, root_, property, 0, 1, False, expected, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == expected && format == 32 && count == 1) {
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
    ResetX11Error();
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned border = 0;
    TPixmapGeometry geometry;
    const Status found =
        XGetGeometry(display_, pixmap, &root, &x, &y, &geometry.Width, &geometry.Height, &border, &geometry.Depth);
    if (!found || LastX11Error() != Success) return std::nullopt;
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
    Display* display = OpenX11Display(DisplayString(display_));
    if (!display) return None;
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    const std::optional<TChannelTables> tables = ChannelTablesFor(visual);
    if (!tables || image.height <= 0) {
      CloseX11Display(display);
      return None;
    }
    ResetX11Error();
    const Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), static_cast<unsigned>(image.width),
                                        static_cast<unsigned>(image.height), static_cast<unsigned>(depth));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    // In bands of rows, so that the server's copy of the picture is never
    // held a second time in this process.
    bool packed_all = true;
    for (int32_t y = 0; y < image.height; y += kPutImageRows) {
      const int32_t rows = std::min(kPutImageRows, image.height - y);
      XImage* band = PackImage(display, visual, depth, *tables, image, y, rows);
      if (!band) {
        packed_all = false;
        break;
      }
      XPutImage(display, pixmap, gc, band, 0, 0, 0, y, static_cast<unsigned>(image.width), static_cast<unsigned>(rows));
      XDestroyImage(band);
    }
    XFreeGC(display, gc);
    return Retained(display, pixmap, packed_all);
  }

  Display* display_;
  TReporter& reporter_;
  std::string reason_;
  Window root_;
  Atom root_pixmap_atom_;
  Atom esetroot_atom_;
  Atom setroot_atom_;
  Atom own_pixmap_atom_;
  Atom own_file_atom_;
  Atom owner_atom_;
  Atom utf8_atom_;
  // False on a server whose visual cannot take a frame.
  bool frames_shown_ = true;
  // What Layout() said last, and whether an event may have changed it.
  TDesktopLayout layout_;
  bool layout_event_ = false;
  // A root picture property changed.
  bool wallpaper_event_ = false;
  // Our window, named beside our frames (see the constructor).
  Window owner_ = None;
  // Our retained pixmap that the root shows now, and its file.
  Pixmap shown_ = None;
  std::string shown_file_;
  // Someone wrote _XSETROOT_ID since our frame was shown.
  bool setroot_written_ = false;
  // The copy of the root SetrootWallpaper made for that _XSETROOT_ID.
  unsigned long copied_for_ = None;
  std::string copied_token_;
  std::vector<uint32_t> shown_rows_;
  // The retained pixmap of a killed run, found on the root at the start.
  Pixmap leftover_ = None;
  std::vector<uint32_t> leftover_rows_;
  // The files that frames of dayarc's found on the root were named by.
  std::set<std::string> dayarc_frames_;
};

}  // namespace

std::unique_ptr<TDesktop> CreateX11Desktop(TReporter& reporter, std::string reason) {
  Display* display = OpenX11Display(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    reporter.Report("x11", std::string("Cannot open the X display \"") + (name ? name : "") +
                               "\" (DISPLAY names no X server that lets us in)");
    return nullptr;
  }
  return std::make_unique<TX11Desktop>(display, reporter, std::move(reason));
}

TScreenSize X11ScreenSizeOrFallback() {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) return kFallbackScreen;
  Display* display = OpenX11Display(nullptr);
  if (!display) return kFallbackScreen;
  TScreenSize size = X11RootSize(display);
  CloseX11Display(display);
  if (size.Width <= 0 || size.Height <= 0) size = kFallbackScreen;
  return size;
}

}  // namespace dayarc::platform::linux_desktop
