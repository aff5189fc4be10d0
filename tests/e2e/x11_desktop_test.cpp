// The X11 binding against a real X server; run by under_xvfb.sh, which
// starts one and sets DISPLAY.
// Before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bitmap_writer.h"
#include "platform/desktop.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/x11_monitors.h"

namespace dayarc::platform {
namespace {

namespace fs = std::filesystem;

bool x_error_seen = false;
int NoteError(Display*, XErrorEvent*) {
  x_error_seen = true;
  return 0;
}

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (under_xvfb.sh)";
    unsetenv("XDG_CURRENT_DESKTOP");
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    root_ = DefaultRootWindow(display_);
    std::string pattern = (fs::temp_directory_path() / "dayarc-x11-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Unpublish();
    desktop_ = CreateDesktop(SilentReporter());
    // The binding has put its own error handler in place; the test's sees
    // the errors of the test's own requests.
    XSetErrorHandler(NoteError);
  }

  void TearDown() override {
    desktop_.reset();
    for (const char* name : {"left", "right"}) Xrandr({"--delmonitor", name});
    if (display_) {
      XSetWindowBackgroundPixmap(display_, root_, None);
      XClearWindow(display_, root_);
      Unpublish();
      XCloseDisplay(display_);
    }
    fs::remove_all(dir_);
  }

  void Unpublish() {
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_DAYARC_PMAP_ID", "_DAYARC_WALLPAPER"}) {
      XDeleteProperty(display_, root_, XInternAtom(display_, name, False));
    }
    XSync(display_, False);
  }

  // A pixmap of one colour that stays after its connection closes, published
  // as another wallpaper program does.
  Pixmap PublishForeignPixmap(uint32_t rgb) {
    Display* other = XOpenDisplay(nullptr);
    const Pixmap pixmap =
        XCreatePixmap(other, root_, 8, 8, static_cast<unsigned>(DefaultDepth(other, DefaultScreen(other))));
    XGCValues values;
    values.foreground = rgb;
    const GC gc = XCreateGC(other, pixmap, GCForeground, &values);
    XFillRectangle(other, pixmap, gc, 0, 0, 8, 8);
    XFreeGC(other, gc);
    XSetCloseDownMode(other, RetainPermanent);
    XCloseDisplay(other);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
      const unsigned long id = pixmap;
      XChangeProperty(display_, root_, XInternAtom(display_, name, False), XA_PIXMAP, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&id), 1);
    }
    XSetWindowBackgroundPixmap(display_, root_, pixmap);
    XClearWindow(display_, root_);
    XSync(display_, False);
    return pixmap;
  }

  std::optional<unsigned long> Property(const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display_, root_, XInternAtom(display_, name, False), 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1) {
      value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data) XFree(data);
    return value;
  }

  bool Exists(unsigned long pixmap) {
    x_error_seen = false;
    Window r;
    int x, y;
    unsigned w, h, b, d;
    const Status found = XGetGeometry(display_, pixmap, &r, &x, &y, &w, &h, &b, &d);
    return found && !x_error_seen;
  }

  // What the root window shows at (x, y), as 0xRRGGBB.
  uint32_t RootPixel(int x, int y) {
    XImage* image = XGetImage(display_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return pixel & 0xFFFFFF;
  }

  // Runs xrandr; the test is skipped where there is none.
  static bool Xrandr(std::vector<std::string> args) {
    args.insert(args.begin(), "xrandr");
    return linux_desktop::RunCommand(args, nullptr) == 0;
  }

  static uint32_t PatternColor(int seed, int32_t x, int32_t y) {
    const auto red = static_cast<uint32_t>(40 * x + seed) & 0xFF;
    const auto green = static_cast<uint32_t>(60 * y + 3 * seed) & 0xFF;
    const auto blue = static_cast<uint32_t>(90 + 7 * x * y + seed) & 0xFF;
    return red << 16 | green << 8 | blue;
  }

  // A 5 x 3 frame in Wallpaper.bmp, the way the program writes it.
  std::string WriteFrame(int seed) {
    const PPixmap image = TPixmap::Create(5, 3, FORMAT_RGBA, 4);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 5; ++x) image->WritePixel(x, y, 0xFF000000u | PatternColor(seed, x, y));
    }
    const std::string path = (dir_ / "Wallpaper.bmp").string();
    SaveBitmap(*image, path);
    return path;
  }

  // The root tiles the 5 x 3 frame from its top-left corner.
  void ExpectRootShows(int seed) {
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 12; ++x) {
        ASSERT_EQ(RootPixel(x, y), PatternColor(seed, x % 5, y % 3)) << "at " << x << "," << y;
      }
    }
  }

  Display* display_ = nullptr;
  Window root_ = None;
  fs::path dir_;
  std::unique_ptr<TDesktop> desktop_;
};

TEST_F(X11DesktopTest, TheScreenSizeIsTheServers) {
  const TRect size = desktop_->Layout().Monitors.front().Area;
  EXPECT_EQ(size.Width, DisplayWidth(display_, DefaultScreen(display_)));
  EXPECT_EQ(size.Height, DisplayHeight(display_, DefaultScreen(display_)));
}

// xrandr --setmonitor and --delmonitor tell of themselves only with a
// ConfigureNotify of the root; a plugged monitor with RandR events.
TEST_F(X11DesktopTest, MonitorsSetWithXrandrAreListedAndWakeTheWait) {
  if (!Xrandr({"--listmonitors"})) GTEST_SKIP() << "xrandr is missing";
  const auto soon = [] { return std::chrono::system_clock::now() + std::chrono::milliseconds(300); };
  const auto later = [] { return std::chrono::system_clock::now() + std::chrono::seconds(60); };
  const int screen = DefaultScreen(display_);
  const TRect root{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  ASSERT_EQ(root, (TRect{0, 0, 1366, 768})) << "under_xvfb.sh starts a 1366x768 screen";
  EXPECT_EQ(desktop_->WaitUntil(soon()), TWake::Due);

  ASSERT_TRUE(Xrandr({"--setmonitor", "left", "800/211x768/203+0+0", "screen"}));
  ASSERT_TRUE(Xrandr({"--setmonitor", "*right", "566/150x600/159+800+0", "none"}));
  EXPECT_EQ(desktop_->WaitUntil(later()), TWake::LayoutChanged);
  TDesktopLayout expected;
  expected.Monitors = {{"right", {800, 0, 566, 600}, true}, {"left", {0, 0, 800, 768}, false}};
  expected.Mode = TPictureMode::Spanned;
  expected.Canvas = root;
  EXPECT_EQ(desktop_->Layout(), expected);
  // Nothing new since Layout(): the wait runs to its deadline.
  EXPECT_EQ(desktop_->WaitUntil(soon()), TWake::Due);

  ASSERT_TRUE(Xrandr({"--delmonitor", "right"}));
  EXPECT_EQ(desktop_->WaitUntil(later()), TWake::LayoutChanged);
  expected.Monitors = {{"left", {0, 0, 800, 768}, false}};
  EXPECT_EQ(desktop_->Layout(), expected);
  EXPECT_EQ(linux_desktop::ListX11Monitors(display_), expected.Monitors);

  // Making the output primary again is a RandR event that changes nothing
  // here, since the monitor holding it is first already.
  ASSERT_TRUE(Xrandr({"--output", "screen", "--primary"}));
  EXPECT_EQ(desktop_->WaitUntil(soon()), TWake::Due);
  ASSERT_TRUE(Xrandr({"--delmonitor", "left"}));
  EXPECT_EQ(desktop_->WaitUntil(later()), TWake::LayoutChanged);
  EXPECT_EQ(desktop_->Layout().Monitors.size(), 1u);
  EXPECT_EQ(desktop_->Layout().Monitors.front().Area, root);
}

// Two copies on one display (two users, each with its own lock) set the
// root in turn: each frees its own frame before, so the server keeps one
// retained pixmap a copy however often they alternate.
TEST_F(X11DesktopTest, TwoCopiesTakingTurnsEachFreeTheirOwnFrameBefore) {
  std::unique_ptr<TDesktop> other = CreateDesktop(SilentReporter());
  XSetErrorHandler(NoteError);
  const std::string other_file = (dir_ / "other" / "Wallpaper.bmp").string();
  fs::create_directory(dir_ / "other");
  std::optional<unsigned long> mine_before;
  std::optional<unsigned long> other_before;
  for (int round = 0; round < 3; ++round) {
    desktop_->SetDesktopWallpaper(WriteFrame(10 + round));
    const std::optional<unsigned long> mine = Property("_XROOTPMAP_ID");
    ASSERT_TRUE(mine.has_value());
    ExpectRootShows(10 + round);
    if (mine_before) {
      EXPECT_FALSE(Exists(*mine_before)) << "round " << round << ": my frame before was left";
    }
    if (other_before) {
      EXPECT_TRUE(Exists(*other_before)) << "round " << round << ": the other copy's frame was freed";
    }

    fs::rename(WriteFrame(20 + round), other_file);
    other->SetDesktopWallpaper(other_file);
    const std::optional<unsigned long> theirs = Property("_XROOTPMAP_ID");
    ASSERT_TRUE(theirs.has_value());
    ExpectRootShows(20 + round);
    EXPECT_TRUE(Exists(*mine)) << "round " << round << ": the other copy freed my frame";
    if (other_before) {
      EXPECT_FALSE(Exists(*other_before)) << "round " << round << ": its frame before was left";
    }
    mine_before = mine;
    other_before = theirs;
  }
  other->SetDesktopWallpaper(other->NeutralWallpaper());
  desktop_->SetDesktopWallpaper(desktop_->NeutralWallpaper());
  EXPECT_FALSE(Exists(*mine_before));
  EXPECT_FALSE(Exists(*other_before));
}

TEST_F(X11DesktopTest, EachFrameReplacesTheLastAndTheUsersPictureComesBack) {
  const Pixmap user = PublishForeignPixmap(0x123456);
  const std::string previous = desktop_->GetDesktopWallpaper();
  EXPECT_EQ(previous, linux_desktop::FormatX11PixmapToken({user, user}));

  const std::string file = WriteFrame(1);
  desktop_->SetDesktopWallpaper(file);
  const std::optional<unsigned long> first = Property("_XROOTPMAP_ID");
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(*first, user);
  EXPECT_EQ(Property("ESETROOT_PMAP_ID"), first);
  ExpectRootShows(1);
  EXPECT_EQ(desktop_->GetDesktopWallpaper(), file);

  WriteFrame(2);
  desktop_->SetDesktopWallpaper(file);
  const std::optional<unsigned long> second = Property("_XROOTPMAP_ID");
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second, first);
  ExpectRootShows(2);
  EXPECT_FALSE(Exists(*first)) << "the frame before was not freed";
  EXPECT_TRUE(Exists(user));

  desktop_->SetDesktopWallpaper(previous);
  EXPECT_EQ(Property("_XROOTPMAP_ID"), std::optional<unsigned long>(user));
  EXPECT_EQ(Property("ESETROOT_PMAP_ID"), std::optional<unsigned long>(user));
  EXPECT_FALSE(Property("_DAYARC_PMAP_ID").has_value());
  EXPECT_EQ(RootPixel(3, 2), 0x123456u);
  EXPECT_FALSE(Exists(*second)) << "the last frame was not freed";
  EXPECT_TRUE(Exists(user));
}

TEST_F(X11DesktopTest, TheNeutralChoiceIsTheServersBackground) {
  // Xvfb -br's black root reads as a plain colour, which is nothing to keep
  // over a picture kept from before.
  EXPECT_EQ(desktop_->GetDesktopWallpaper(), linux_desktop::FormatX11SolidToken(0));
  EXPECT_TRUE(desktop_->NamesNoPicture(desktop_->GetDesktopWallpaper()));
  desktop_->SetDesktopWallpaper(WriteFrame(1));
  const std::optional<unsigned long> ours = Property("_XROOTPMAP_ID");
  ASSERT_TRUE(ours.has_value());

  desktop_->SetDesktopWallpaper(desktop_->NeutralWallpaper());
  EXPECT_FALSE(Property("_XROOTPMAP_ID").has_value());
  EXPECT_FALSE(Property("ESETROOT_PMAP_ID").has_value());
  EXPECT_FALSE(Exists(*ours));
  // Xvfb -br: a black root.
  EXPECT_EQ(RootPixel(0, 0), 0u);
}

TEST_F(X11DesktopTest, APictureThatIsGoneOrAFileThatIsNotOursChangesNothingOrGivesTheDefault) {
  const Pixmap user = PublishForeignPixmap(0x00FF00);
  const std::string previous = desktop_->GetDesktopWallpaper();

  const std::string text = (dir_ / "note.bmp").string();
  std::ofstream(text) << "not a bitmap";
  // Frames whose files cannot be read: the root keeps what it shows.
  desktop_->SetWallpapers(desktop_->Layout(), {text});
  desktop_->SetWallpapers(desktop_->Layout(), {(dir_ / "missing.bmp").string()});
  EXPECT_EQ(Property("_XROOTPMAP_ID"), std::optional<unsigned long>(user));
  EXPECT_EQ(RootPixel(0, 0), 0x00FF00u);

  // The user's pixmap goes away before it could be given back.
  XKillClient(display_, user);
  XSync(display_, False);
  EXPECT_FALSE(desktop_->SetDesktopWallpaper(previous));
  EXPECT_FALSE(Property("_XROOTPMAP_ID").has_value());
  EXPECT_EQ(RootPixel(0, 0), 0u);
}

// A value to hand back that names no bitmap there is, or that no binding
// knows (a damaged state file): refused, and the server's own background.
TEST_F(X11DesktopTest, AHandBackNobodyCanShowGivesTheDefaultAndTheRightAnswer) {
  const std::string missing = (dir_ / "gone" / "Wallpaper.bmp").string();
  for (const std::string& value : {std::string("x11-pixmap:0xZZ"), missing}) {
    EXPECT_TRUE(desktop_->SetDesktopWallpaper(WriteFrame(1)));
    ASSERT_TRUE(Property("_XROOTPMAP_ID").has_value());
    EXPECT_FALSE(desktop_->SetDesktopWallpaper(value)) << value;
    EXPECT_FALSE(Property("_XROOTPMAP_ID").has_value()) << value;
    EXPECT_EQ(RootPixel(0, 0), 0u) << value;
  }
  EXPECT_TRUE(desktop_->SetDesktopWallpaper(desktop_->NeutralWallpaper()));
}

TEST_F(X11DesktopTest, APictureSetByAnotherProgramMeanwhileIsNeverFreedByUs) {
  desktop_->SetDesktopWallpaper(WriteFrame(1));
  const std::optional<unsigned long> ours = Property("_XROOTPMAP_ID");
  ASSERT_TRUE(ours.has_value());
  const Pixmap foreign = PublishForeignPixmap(0xABCDEF);

  desktop_->SetDesktopWallpaper(WriteFrame(2));
  ExpectRootShows(2);
  EXPECT_TRUE(Exists(foreign));
  desktop_->SetDesktopWallpaper(desktop_->NeutralWallpaper());
  EXPECT_TRUE(Exists(foreign));
  XKillClient(display_, foreign);
  if (Exists(*ours)) XKillClient(display_, *ours);
}

// Another program frees our frame the Esetroot way; the server gives the
// freed id to the next client, which shows a picture of the same size under
// it and stays connected. Our next frame must not end that client.
TEST_F(X11DesktopTest, AnIdThatAnotherClientTookOverIsNeverFreedByUs) {
  desktop_->SetDesktopWallpaper(WriteFrame(1));
  const std::optional<unsigned long> ours = Property("_XROOTPMAP_ID");
  ASSERT_TRUE(ours.has_value());
  XKillClient(display_, *ours);
  XSync(display_, False);

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const Pixmap taken =
      XCreatePixmap(other, root_, 5, 3, static_cast<unsigned>(DefaultDepth(other, DefaultScreen(other))));
  ASSERT_EQ(taken, *ours) << "the server did not hand the freed id on; the case cannot be set up";
  XGCValues values;
  values.foreground = 0x445566;
  const GC gc = XCreateGC(other, taken, GCForeground, &values);
  XFillRectangle(other, taken, gc, 0, 0, 5, 3);
  XFreeGC(other, gc);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    const unsigned long id = taken;
    XChangeProperty(other, root_, XInternAtom(other, name, False), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
  }
  XSync(other, False);

  desktop_->SetDesktopWallpaper(WriteFrame(2));
  ExpectRootShows(2);
  // The other client is still connected and its pixmap still there.
  EXPECT_TRUE(Exists(taken));
  XNoOp(other);
  EXPECT_NE(XSync(other, False), 0);
  XCloseDisplay(other);
}

TEST_F(X11DesktopTest, ARunAfterAKilledOneKnowsThePictureWasItsOwn) {
  const std::string file = WriteFrame(3);
  desktop_->SetDesktopWallpaper(file);
  const std::optional<unsigned long> left = Property("_XROOTPMAP_ID");
  ASSERT_TRUE(left.has_value());
  // Gone without a word, like a killed process: the picture stays.
  desktop_.reset();
  ASSERT_TRUE(Exists(*left));
  ExpectRootShows(3);

  desktop_ = CreateDesktop(SilentReporter());
  XSetErrorHandler(NoteError);
  EXPECT_EQ(desktop_->GetDesktopWallpaper(), file);
  // Its first frame frees what the killed run left.
  desktop_->SetDesktopWallpaper(WriteFrame(4));
  ExpectRootShows(4);
  EXPECT_FALSE(Exists(*left));
}

// An X server of the test's own, so that it can be ended; -1 when Xvfb
// cannot be started.
struct TOwnServer {
  pid_t Pid = -1;
  std::string Display;

  static TOwnServer Start(const char* geometry) {
    TOwnServer server;
    int fds[2];
    if (pipe(fds) != 0) return server;
    server.Pid = fork();
    if (server.Pid == 0) {
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry, "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and its newline in two writes, and ends when
    // the second finds the pipe closed: read on to the newline.
    std::string number;
    char c = 0;
    while (server.Pid > 0 && number.size() < 16) {
      const ssize_t got = read(fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (c == '\n' && !number.empty()) server.Display = ":" + number;
    return server;
  }

  void Stop() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
  }
  ~TOwnServer() { Stop(); }
};

// The server ends while the program waits, or while it asks the server
// something: the wait returns at once, the binding says it is lost, asks
// nothing more of the server, and the process goes on to its own exit path
// instead of Xlib ending it.
TEST(X11LostServer, EndsTheWaitAndAsksNothingMore) {
  for (const bool asking : {false, true}) {
    SCOPED_TRACE(asking ? "the end found by a request" : "the end found by the wait");
    TOwnServer server = TOwnServer::Start("640x480x24");
    if (server.Display.empty()) GTEST_SKIP() << "cannot start Xvfb";
    const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", server.Display.c_str(), 1);
    struct TCollector final : TReporter {
      std::vector<std::string> Lines;
      void Report(std::string_view topic, std::string_view message) override {
        Lines.push_back(std::string(topic) + ": " + std::string(message));
      }
      void Clear(std::string_view) override {}
    } reporter;
    std::unique_ptr<TDesktop> desktop = CreateDesktop(reporter);
    setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->Layout().Canvas, (TRect{0, 0, 640, 480}));
    EXPECT_FALSE(desktop->Lost());

    server.Stop();
    if (asking) {
      EXPECT_EQ(desktop->GetDesktopWallpaper(), "");
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(desktop->WaitUntil(std::chrono::system_clock::now() + std::chrono::seconds(60)), TWake::Stop);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "the wait ran to its deadline";
    EXPECT_TRUE(desktop->Lost());
    // Nothing of this reaches the server, and nothing ends the process.
    desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
    EXPECT_EQ(desktop->GetDesktopWallpaper(), "");
    EXPECT_EQ(desktop->Layout().Canvas, (TRect{0, 0, 640, 480})) << "the last layout known";
    EXPECT_TRUE(desktop->Lost());
    // The program says it, once; the binding stays quiet.
    EXPECT_TRUE(reporter.Lines.empty()) << reporter.Lines.front();
    desktop.reset();
  }
}

}  // namespace
}  // namespace dayarc::platform
