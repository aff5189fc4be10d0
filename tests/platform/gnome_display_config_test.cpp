// GNOME's monitors from Mutter's GetCurrentState: the reply parsed from
// recorded texts, and the binding against a stand-in of Mutter's service on
// a session bus of the test's own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/gnome_desktop.h"
#include "platform/linux/gnome_display_config.h"
#include "platform/linux/linux_desktop.h"
#include "platform/desktop.h"
#include "tests/support/scoped_environment.h"

namespace dayarc::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// gnome-shell 43 --headless --virtual-monitor 1920x1080 --virtual-monitor
// 1280x1024, as gdbus call printed it.
constexpr const char* kTwoVirtualMonitors =
    "(uint32 2, [(('Meta-0', 'MetaVendor', 'MetaVirtualMonitor', '0x00'), [('1920x1080@60.000', 1920, 1080, 60.0, "
    "1.0, [1.0, 2.0], {'is-current': <true>, 'is-preferred': <true>})], {'is-builtin': <false>, 'display-name': "
    "<'MetaVendor'>}), (('Meta-1', 'MetaVendor', 'MetaVirtualMonitor', '0x01'), [('1280x1024@60.000', 1280, 1024, "
    "60.0, 1.0, [1.0], {'is-current': <true>, 'is-preferred': <true>})], {'is-builtin': <false>, 'display-name': "
    "<'MetaVendor'>})], [(0, 0, 1.0, uint32 0, true, [('Meta-0', 'MetaVendor', 'MetaVirtualMonitor', '0x00')], "
    "@a{sv} {}), (1920, 0, 1.0, 0, false, [('Meta-1', 'MetaVendor', 'MetaVirtualMonitor', '0x01')], {})], "
    "{'layout-mode': <uint32 2>, 'legacy-ui-scaling-factor': <1>})";

// A monitor entry with the given modes (the current one marked).
std::string Monitor(const std::string& connector, const std::string& modes) {
  // Vendor, product and serial are the same for every monitor built here, so only the connector
  // tells them apart. Logical has to repeat the same four strings, since that is how a reply ties
  // a logical monitor to its entry in the first list.
  return "(('" + connector + "', 'V', 'P', 'S'), [" + modes + "], @a{sv} {})";
}
// A mode that is not current carries is-current with the value false instead of leaving the key
// out, so a reader has to look at the value and not just at the key.
std::string Mode(int width, int height, bool current) {
  return "('" + std::to_string(width) + "x" + std::to_string(height) + "', " + std::to_string(width) + ", " +
         std::to_string(height) + ", 60.0, 1.0, @ad [1.0], {'is-current': <" + (current ? "true" : "false") + ">})";
}
// Builds one logical monitor that shows every connector in "on"; two names there mean mirrored
// monitors. A transform of 1 is a quarter turn, which swaps width and height, and 2 is a half
// turn, which keeps them.
std::string Logical(int x, int y, double scale, int transform, bool primary, const std::vector<std::string>& on) {
  std::string specs;
  for (const std::string& connector : on) {
    specs += (specs.empty() ? "" : ", ") + ("('" + connector + "', 'V', 'P', 'S')");
  }
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(scale) + ", uint32 " +
         std::to_string(transform) + ", " + (primary ? "true" : "false") + ", @a(ssss) [" + specs + "], @a{sv} {})";
}
// Joins the parts into a whole reply: serial, monitors, logical monitors and properties. The
// arrays carry their types in the text because GVariant cannot infer the type of an empty one.
std::string State(const std::vector<std::string>& monitors, const std::vector<std::string>& logical, int layout_mode) {
  std::string m;
  for (const std::string& one : monitors) m += (m.empty() ? "" : ", ") + one;
  std::string l;
  for (const std::string& one : logical) l += (l.empty() ? "" : ", ") + one;
  return "(uint32 7, @a((ssss)a(siiddada{sv})a{sv}) [" + m + "], @a(iiduba(ssss)a{sv}) [" + l +
         "], {'layout-mode': <uint32 " + std::to_string(layout_mode) + ">})";
}

// The caller owns the returned reference and has to release it, as the tests do with g_autoptr.
// Text that does not parse fails the check with the parser's message and gives null.
GVariant* Parse(const std::string& text) {
  GError* error = nullptr;
  GVariant* value = g_variant_parse(nullptr, text.c_str(), nullptr, nullptr, &error);
  EXPECT_NE(value, nullptr) << (error ? error->message : "") << "\n" << text;
  g_clear_error(&error);
  return value;
}

// The canvas is passed in and not computed from the monitors, so a wrong bounding box in the code
// under test cannot repeat itself in the expected value.
TDesktopLayout Spanned(std::vector<TMonitor> monitors, TRect canvas) {
  TDesktopLayout layout;
  layout.Monitors = std::move(monitors);
  layout.Mode = TPictureMode::Spanned;
  layout.Canvas = canvas;
  return layout;
}

TEST(LayoutFromDisplayState, MonitorsInPhysicalPixelsPrimaryFirst) {
  // Values of Mutter's layout-mode property. With 2 the places are in pixels already; with 1 they
  // are in logical units and have to be multiplied by a scale.
  constexpr int kPhysical = 2;
  constexpr int kLogical = 1;
  // A canvas is the box around all monitors, as x, y, width and height. In the portrait row,
  // 1920x1200 turned a quarter becomes 1200x1920. The box then runs from x -1280 to 1920 + 1200 =
  // 3120, which is 4400 wide, and from y -200 to -200 + 1920 = 1720, which is 1920 high.
  const struct {
    const char* what;
    // In the row with mixed scales the largest scale, 2, applies to everything. The second
    // monitor's place 1440 becomes 1440 * 2 = 2880, and its 1920x1080 at scale 1 becomes
    // 3840x2160. The canvas is then 2880 + 3840 = 6720 wide and 2160 high.
    std::string state;
    // In the mirrored row the pair takes the name of its first connector. VGA-1 has no current
    // mode and does not widen the canvas, and DP-9 below the pair makes it 1080 + 600 = 1680 high.
    TDesktopLayout expected;
  } cases[] = {
      {"two virtual monitors of gnome-shell --headless", kTwoVirtualMonitors,
       Spanned({{"Meta-0", {0, 0, 1920, 1080}, true}, {"Meta-1", {1920, 0, 1280, 1024}, false}}, {0, 0, 3200, 1080})},
      {"one monitor: today's single picture, wherever GNOME places it",
       State({Monitor("HDMI-1", Mode(2560, 1440, false) + ", " + Mode(1920, 1080, true))},
             {Logical(100, 50, 1.0, 0, true, {"HDMI-1"})}, kPhysical),
       SingleMonitorLayout({1920, 1080}, "HDMI-1")},
      {"the primary second in the list, a monitor left of it at negative x, a portrait one",
       State({Monitor("DP-1", Mode(1920, 1080, true)), Monitor("DP-2", Mode(1280, 1024, true)),
              Monitor("DP-3", Mode(1920, 1200, true))},
             {Logical(-1280, 0, 1.0, 0, false, {"DP-2"}), Logical(0, 0, 1.0, 0, true, {"DP-1"}),
              Logical(1920, -200, 1.0, 1, false, {"DP-3"})},
             kPhysical),
       Spanned({{"DP-1", {0, 0, 1920, 1080}, true},
                {"DP-2", {-1280, 0, 1280, 1024}, false},
                {"DP-3", {1920, -200, 1200, 1920}, false}},
               {-1280, -200, 4400, 1920})},
      {"logical layout, one scale: places times the scale",
       State({Monitor("eDP-1", Mode(2880, 1800, true)), Monitor("DP-1", Mode(2880, 1800, true))},
             {Logical(0, 0, 2.0, 0, true, {"eDP-1"}), Logical(1440, 0, 2.0, 0, false, {"DP-1"})}, kLogical),
       Spanned({{"eDP-1", {0, 0, 2880, 1800}, true}, {"DP-1", {2880, 0, 2880, 1800}, false}}, {0, 0, 5760, 1800})},
      {"logical layout, mixed scales: everything at the largest scale",
       State({Monitor("eDP-1", Mode(2880, 1800, true)), Monitor("DP-1", Mode(1920, 1080, true))},
             {Logical(0, 0, 2.0, 0, true, {"eDP-1"}), Logical(1440, 0, 1.0, 0, false, {"DP-1"})}, kLogical),
       Spanned({{"eDP-1", {0, 0, 2880, 1800}, true}, {"DP-1", {2880, 0, 3840, 2160}, false}}, {0, 0, 6720, 2160})},
      {"mirrored monitors are one; a monitor without a current mode is none",
       State({Monitor("HDMI-1", Mode(1920, 1080, true)), Monitor("HDMI-2", Mode(1920, 1080, true)),
              Monitor("VGA-1", Mode(1024, 768, false)), Monitor("DP-9", Mode(800, 600, true))},
             {Logical(0, 0, 1.0, 0, true, {"HDMI-1", "HDMI-2"}), Logical(1920, 0, 1.0, 0, false, {"VGA-1"}),
              Logical(0, 1080, 1.0, 2, false, {"DP-9"})},
             kPhysical),
       Spanned({{"HDMI-1", {0, 0, 1920, 1080}, true}, {"DP-9", {0, 1080, 800, 600}, false}}, {0, 0, 1920, 1680})},
  };
  for (const auto& c : cases) {
    g_autoptr(GVariant) state = Parse(c.state);
    std::string problem;
    const std::optional<TDesktopLayout> layout = LayoutFromDisplayState(state, &problem);
    // This has to be an ASSERT, as the next line dereferences the optional. On a refusal it prints
    // the reason given.
    ASSERT_TRUE(layout.has_value()) << c.what << ": " << problem;
    EXPECT_EQ(*layout, c.expected) << c.what;
  }
}

TEST(LayoutFromDisplayState, ARepliesOfAnotherShapeOrWithoutMonitorsAreRefusedWithAReason) {
  // The first text has the wrong type altogether. The second has the right type but empty lists,
  // so it gets past the type check and is refused for its content.
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"(uint32 1, 'other')", "GetCurrentState answered with a value of type (us)"},
      {"(uint32 1, @a((ssss)a(siiddada{sv})a{sv}) [], @a(iiduba(ssss)a{sv}) [], @a{sv} {})",
       "GetCurrentState names no monitor with a current mode"},
  };
  for (const auto& c : cases) {
    g_autoptr(GVariant) state = Parse(c.text);
    std::string problem;
    EXPECT_FALSE(LayoutFromDisplayState(state, &problem).has_value()) << c.text;
    EXPECT_EQ(problem, c.problem);
  }
  std::string problem;
  // A null reply is refused like one of another type, with "(none)" where the type would stand.
  EXPECT_FALSE(LayoutFromDisplayState(nullptr, &problem).has_value());
  EXPECT_EQ(problem, "GetCurrentState answered with a value of type (none)");
}

// Mutter's DisplayConfig as far as the binding uses it, answering from a
// thread of its own on a bus of the test's own.
class TMutterStandIn {
 public:
  // Returns only once the service thread has tried to connect and to take the bus name, so a test
  // can ask Owned right away. A failed connection also ends the wait and leaves Owned false.
  explicit TMutterStandIn(const std::string& address, std::string state) : state_(std::move(state)) {
    thread_ = std::thread([this, address] { Serve(address); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
  }
  ~TMutterStandIn() {
    if (loop_) g_main_loop_quit(loop_);
    // The thread works on members of this object to its very end, so it has to finish before they
    // are destroyed.
    thread_.join();
  }
  bool Owned() const { return owned_; }

  // Takes the mutex because Answer copies the text on the service thread. The change sends no
  // signal; a client sees it when it next asks, or when EmitMonitorsChanged prompts it to.
  void SetState(std::string state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
  }
  void EmitMonitorsChanged() {
    g_dbus_connection_emit_signal(connection_, nullptr, kDisplayConfigObjectPath, kDisplayConfigInterface,
                                  kMonitorsChangedSignal, nullptr, nullptr);
    // Emitting only queues the message; the flush waits until it has been written out to the bus.
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }

 private:
  // The whole life of the service thread: connect, export the object, take the name, report
  // readiness, then answer calls until the loop is told to quit.
  void Serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers the calls for an object in the context that was the thread's default when the
    // object was registered. Without this push before the registration, Answer would not be run by
    // this thread's loop.
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    // Opens a connection of its own, where g_bus_get would hand out one shared by the whole
    // process. The message bus flag makes it introduce itself to the daemon, which is needed
    // before it can ask for a name.
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (connection_) {
      static const char* kXml =
          "<node><interface name='org.gnome.Mutter.DisplayConfig'>"
          "<method name='GetCurrentState'><arg type='u' direction='out'/>"
          "<arg type='a((ssss)a(siiddada{sv})a{sv})' direction='out'/>"
          "<arg type='a(iiduba(ssss)a{sv})' direction='out'/><arg type='a{sv}' direction='out'/></method>"
          "<signal name='MonitorsChanged'/></interface></node>";
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
      static const GDBusInterfaceVTable kVtable = {Answer, nullptr, nullptr, {}};
      // The object is exported before the name is requested, so a client that finds the name also
      // finds the object.
      g_dbus_connection_register_object(connection_, kDisplayConfigObjectPath, node->interfaces[0], &kVtable, this,
                                        nullptr, nullptr);
      g_dbus_node_info_unref(node);
      g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", kDisplayConfigBusName, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
          nullptr, nullptr);
      uint32_t result = 0;
      if (reply) g_variant_get(reply, "(u)", &result);
      // 1 is the bus's answer for having become the owner. Flag 4 in the request means not to
      // queue, so a name already taken gives another number at once; a failed call leaves result
      // at 0.
      owned_ = result == 1;
    }
    {
      std::lock_guard lock(mutex_);
      // Set on the path without a connection too, or the constructor would wait forever. Setting
      // it under the lock also makes the values written before it visible to the constructing
      // thread.
      started_ = true;
    }
    ready_.notify_all();
    if (connection_) g_main_loop_run(loop_);
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void Answer(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer self) {
    auto* standin = static_cast<TMutterStandIn*>(self);
    ++standin->calls_;
    std::string text;
    {
      std::lock_guard lock(standin->mutex_);
      text = standin->state_;
    }
    if (std::string(method) != kGetCurrentStateMethod) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
      return;
    }
    // GDBus checks the value against the out arguments declared in kXml, so the state text has to
    // be a tuple of exactly those four types.
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_parse(nullptr, text.c_str(), nullptr, nullptr, nullptr));
  }

  std::string state_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  bool owned_ = false;
  std::atomic<int> calls_{0};
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  // Started in the constructor's body, when the members it uses have all been initialised.
  std::thread thread_;
};

// A dbus-daemon of the test's own.
struct TOwnBus {
  // Stays -1 if no process was started, which is also what a failed fork returns, so a value above
  // 0 means there is a child to stop.
  pid_t Pid = -1;
  std::string Address;

  // Starts the daemon and learns its address through a pipe. Address stays empty if the pipe, the
  // fork or the start of the program fails, and GnomeMonitorsTest takes that to mean the daemon is
  // missing.
  TOwnBus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, 2);
      // pipe leaves close-on-exec off, so the write end stays open across execlp and the daemon
      // can be told its number.
      const std::string print = "--print-address=" + std::to_string(fds[1]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", print.c_str(),
             static_cast<char*>(nullptr));
      // Reached only if execlp failed. _exit skips the exit handlers and buffered output copied
      // from the parent.
      _exit(127);
    }
    // The parent has to give up its copy of the write end, or its read would never see the end of
    // the pipe when the child dies without printing.
    close(fds[1]);
    char buffer[512] = {};
    std::size_t got = 0;
    // One read may bring only part of the line, so bytes are gathered until a newline, the end of
    // the pipe or 511 bytes; the last byte of the buffer stays zero.
    while (Pid > 0 && got < sizeof(buffer) - 1) {
      const ssize_t n = read(fds[0], buffer + got, sizeof(buffer) - 1 - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (buffer[got - 1] == '\n') break;
    }
    close(fds[0]);
    Address.assign(buffer, got);
    while (!Address.empty() && Address.back() == '\n') Address.pop_back();
  }
  ~TOwnBus() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      // Collects the child, so that no zombie is left and the daemon is gone before the next test
      // starts its own.
      waitpid(Pid, nullptr, 0);
    }
  }
};

// Each test gets its own bus and settings folder. bus_ is the first member, so the daemon is
// started before SetUp runs and stopped after the other members are gone.
class GnomeMonitorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus_.Address.empty()) {
      if (std::getenv("CI")) FAIL() << "dbus-daemon is missing";
      GTEST_SKIP() << "dbus-daemon is missing";
    }
    std::string pattern = (fs::temp_directory_path() / "dayarc-gnome-monitors-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Code in this process and the gsettings it starts both find the session bus through this
    // variable, so it has to be set before either connects.
    environment_.Set("DBUS_SESSION_BUS_ADDRESS", bus_.Address);
    environment_.Unset("DISPLAY");
    environment_.Set("GSETTINGS_BACKEND", "keyfile");
    environment_.Set("XDG_CONFIG_HOME", root_.string());
    // gsettings would start GVfs's daemon on the test's bus.
    environment_.Set("GIO_USE_VFS", "local");
  }
  void TearDown() override {
    environment_.Restore();
    // TearDown also runs after SetUp was skipped or failed, when root_ may still be empty.
    if (!root_.empty()) fs::remove_all(root_);
  }

  TOwnBus bus_;
  fs::path root_;
  testing_support::TScopedEnvironment environment_;
};

// Keeps the reports of every topic, including those about monitors, which the last test reads.
struct TCollector final : TReporter {
  std::vector<std::string> Lines;
  void Report(std::string_view topic, std::string_view message) override {
    Lines.push_back(std::string(topic) + ": " + std::string(message));
  }
  void Clear(std::string_view) override {}
};

TEST_F(GnomeMonitorsTest, TheLayoutComesFromMutterAndMonitorsChangedWakesTheWaitOnlyForANewOne) {
  TMutterStandIn mutter(bus_.Address, kTwoVirtualMonitors);
  ASSERT_TRUE(mutter.Owned());
  TCollector reporter;
  std::unique_ptr<TDesktop> desktop = CreateGnomeDesktop(reporter, "test");
  const TDesktopLayout two =
      Spanned({{"Meta-0", {0, 0, 1920, 1080}, true}, {"Meta-1", {1920, 0, 1280, 1024}, false}}, {0, 0, 3200, 1080});
  EXPECT_EQ(desktop->Layout(), two);
  // The short deadline is for waits that should run out, the long one for a wait that the signal
  // should end.
  const auto soon = [] { return std::chrono::system_clock::now() + std::chrono::milliseconds(300); };
  const auto later = [] { return std::chrono::system_clock::now() + std::chrono::seconds(60); };
  EXPECT_EQ(desktop->WaitUntil(soon()), TWake::Due);

  // A change that leaves the layout as it was (a refresh rate, say).
  mutter.EmitMonitorsChanged();
  EXPECT_EQ(desktop->WaitUntil(soon()), TWake::Due);

  // The new state has to be in place before the signal, since a client may ask for it as soon as
  // the signal arrives.
  mutter.SetState(State({Monitor("Meta-0", Mode(1920, 1080, true))}, {Logical(0, 0, 1.0, 0, true, {"Meta-0"})}, 2));
  mutter.EmitMonitorsChanged();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop->WaitUntil(later()), TWake::LayoutChanged);
  // The deadline was 60 seconds away. Staying under 30 shows that the signal ended the wait, with
  // room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(desktop->Layout(), SingleMonitorLayout({1920, 1080}, "Meta-0"));
  EXPECT_TRUE(reporter.Lines.empty()) << reporter.Lines.front();
}

TEST_F(GnomeMonitorsTest, SeveralMonitorsSpanOnePictureAndOneIsZoomed) {
  if (RunCommand({"gsettings", "list-keys", "org.gnome.desktop.background"}, nullptr) != 0) {
    if (std::getenv("CI")) FAIL() << "gsettings or gsettings-desktop-schemas is missing";
    GTEST_SKIP() << "gsettings or gsettings-desktop-schemas is missing";
  }
  TMutterStandIn mutter(bus_.Address, kTwoVirtualMonitors);
  ASSERT_TRUE(mutter.Owned());
  std::unique_ptr<TDesktop> desktop = CreateGnomeDesktop(SilentReporter(), "test");
  const std::string file = (root_ / "Wallpaper.bmp").string();
  { std::ofstream(file) << "frame"; }
  // The output is returned as printed, so the quotes and the newline belong to the expected texts.
  const auto options = [] {
    std::string out;
    RunCommand({"gsettings", "get", "org.gnome.desktop.background", "picture-options"}, &out);
    return out;
  };
  const TDesktopLayout two = desktop->Layout();
  ASSERT_EQ(two.Monitors.size(), 2u);
  desktop->SetWallpapers(two, {file});
  EXPECT_EQ(options(), "'spanned'\n");
  // The layout passed in decides the option: Mutter still reports two monitors here, yet the
  // picture is zoomed.
  desktop->SetWallpapers(SingleMonitorLayout({1920, 1080}), {file});
  EXPECT_EQ(options(), "'zoom'\n");
  desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
}

TEST_F(GnomeMonitorsTest, WithoutMutterTheFallbackSizeIsUsedAndSaidOnce) {
  TCollector reporter;
  // The bus is running but nobody owns Mutter's name on it, so the request for the state fails and
  // the fallback size is used.
  std::unique_ptr<TDesktop> desktop = CreateGnomeDesktop(reporter, "test");
  EXPECT_EQ(desktop->Layout(), SingleMonitorLayout({1920, 1080}));
  ASSERT_FALSE(reporter.Lines.empty());
  // With position 0, rfind can match only at the very beginning, so a result of 0 means the line
  // starts with this text. The reason inside the brackets is left open.
  EXPECT_EQ(reporter.Lines.front().rfind("gnome-monitors: Cannot read GNOME's monitors (", 0), 0u)
      << reporter.Lines.front();
  EXPECT_NE(reporter.Lines.front().find("; painting for 1920x1080"), std::string::npos) << reporter.Lines.front();
  // The wait works without the service too.
  EXPECT_EQ(desktop->WaitUntil(std::chrono::system_clock::now()), TWake::Due);
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
