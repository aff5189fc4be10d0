// The Windows desktop side that needs no window and leaves the user's
// settings alone: the monitor layout, the choice of binding and the
// wallpaper tokens.
#include <gtest/gtest.h>

#include "platform/windows/win32.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/windows/monitors.h"
#include "platform/windows/wallpaper_token.h"
#include "platform/windows/windows_desktop.h"
#include "tests/windows/recording_reporter.h"

namespace dayarc::platform {
namespace {

using namespace windows_desktop;

// Made-up monitor lists, DAYARC_DESKTOP values and wallpaper tokens are run through the platform
// code and compared with tables of expected results. The layout tests begin with invented
// rectangles and end with the system's own monitors, where a desktop object must agree with the
// free functions. The binding test changes the environment of the whole process before each
// CreateDesktop, and empties the variable when its cases are done. The token tests format a saved
// wallpaper and parse it back, then check that damaged text is refused.
TMonitor Monitor(std::string name, TRect area, bool primary = false) { return TMonitor{std::move(name), area, primary}; }

// --- The layout -------------------------------------------------------------

TEST(WindowsLayoutTest, ArrangesTheMonitorsPrimaryFirstOnTheirCanvas) {
  struct TCase {
    const char* what;
    std::vector<TMonitor> monitors;
    // An input, as the system reported it; canvas below is the expected result, and the two may
    // differ.
    TRect virtual_screen;
    std::vector<std::string> order;
    TRect canvas;
  };
  const TRect primary_screen{0, 0, 1920, 1080};
  // Rectangles are left, top, width, height. With monitors left of and above the primary, the
  // edges run from -1280 to 2560 and from -1920 to 1440, so the canvas is 3840 by 3360 with a
  // negative origin. With the outdated virtual screen, the canvas must still grow from 1920 to
  // 3200 to take in monitor B.
  const TCase cases[] = {
      {"one monitor", {Monitor("A", {0, 0, 1920, 1080}, true)}, {0, 0, 1920, 1080}, {"A"}, {0, 0, 1920, 1080}},
      {"the primary listed second",
       {Monitor("B", {1920, 0, 1280, 1024}), Monitor("A", {0, 0, 1920, 1080}, true)},
       {0, 0, 3200, 1080},
       {"A", "B"},
       {0, 0, 3200, 1080}},
      {"left of the primary, and a portrait one above",
       {Monitor("L", {-1280, 56, 1280, 1024}), Monitor("P", {0, 0, 2560, 1440}, true),
        Monitor("T", {0, -1920, 1080, 1920})},
       {-1280, -1920, 3840, 3360},
       {"P", "L", "T"},
       {-1280, -1920, 3840, 3360}},
      {"the virtual screen read before a monitor came",
       {Monitor("A", {0, 0, 1920, 1080}, true), Monitor("B", {1920, 0, 1280, 1024})},
       {0, 0, 1920, 1080},
       {"A", "B"},
       {0, 0, 3200, 1080}},
      {"no primary flag at all: the first one is it",
       {Monitor("X", {0, 0, 800, 600}), Monitor("Y", {800, 0, 800, 600})},
       {0, 0, 1600, 600},
       {"X", "Y"},
       {0, 0, 1600, 600}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TDesktopLayout layout = ArrangeLayout(c.monitors, c.virtual_screen, primary_screen, TPictureMode::Spanned);
    // Stops here on a wrong count, because the loop indexes the monitors by the expected order.
    ASSERT_EQ(layout.Monitors.size(), c.order.size());
    for (std::size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(layout.Monitors[i].Name, c.order[i]);
      // Exactly the first monitor is primary in the result, even where the input flagged none.
      EXPECT_EQ(layout.Monitors[i].Primary, i == 0);
      EXPECT_TRUE(Contains(layout.Canvas, layout.Monitors[i].Area));
    }
    EXPECT_EQ(layout.Canvas, c.canvas);
    EXPECT_EQ(layout.Mode, TPictureMode::Spanned);
  }

  // A session without a display still gets one monitor, of the primary
  // screen's size.
  const TDesktopLayout none = ArrangeLayout({}, {}, primary_screen, TPictureMode::PerMonitor);
  EXPECT_EQ(none.Monitors.size(), 1u);
  EXPECT_EQ(none.Monitors.front().Area, primary_screen);
  // The mode asked for is passed through, here the other one than in the cases above.
  EXPECT_EQ(none.Mode, TPictureMode::PerMonitor);
}

TEST(WindowsLayoutTest, OneMonitorIsTheLayoutOfOld) {
  const TDesktopLayout layout = ArrangeLayout({Monitor("\\\\.\\DISPLAY1", {0, 0, 1366, 768}, true)}, {0, 0, 1366, 768},
                                              {0, 0, 1366, 768}, TPictureMode::Spanned);
  TDesktopLayout today = SingleMonitorLayout(TScreenSize{1366, 768}, "\\\\.\\DISPLAY1");
  EXPECT_EQ(layout, today);
  // The layout's mode is Spanned here as well, so the answer cannot come from the mode alone: one
  // monitor needs no spanning, two do.
  EXPECT_FALSE(NeedsSpanning(layout));

  const TDesktopLayout two = ArrangeLayout({Monitor("A", {0, 0, 1920, 1080}, true), Monitor("B", {1920, 0, 1280, 1024})},
                                           {0, 0, 3200, 1080}, {0, 0, 1920, 1080}, TPictureMode::Spanned);
  EXPECT_TRUE(NeedsSpanning(two));
}

TEST(WindowsLayoutTest, TheMonitorsAreTheSystemsInPhysicalPixels) {
  // Has to come before any measuring: Windows may give scaled coordinates to a process that is not
  // DPI aware. The setting holds for the whole process, so it outlasts this test.
  MakeProcessDpiAware();
  const std::vector<TMonitor> monitors = ListMonitors();
  ASSERT_FALSE(monitors.empty());
  int primaries = 0;
  for (const TMonitor& m : monitors) {
    SCOPED_TRACE(m.Name);
    EXPECT_FALSE(m.Name.empty());
    EXPECT_GT(m.Area.Width, 0);
    EXPECT_GT(m.Area.Height, 0);
    EXPECT_TRUE(Contains(VirtualScreen(), m.Area));
    if (m.Primary) {
      ++primaries;
      // Windows puts the origin of the virtual screen at the primary's top left corner, so its
      // area starts at 0, 0 and other monitors may have negative positions.
      EXPECT_EQ(m.Area, (TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    }
  }
  EXPECT_EQ(primaries, 1);
  // SM_CMONITORS counts visible display monitors only, so an invisible pseudo-monitor in the list
  // would break this equality.
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), static_cast<int>(monitors.size()));

  const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(SilentReporter(), "test");
  const TDesktopLayout layout = desktop->Layout();
  EXPECT_EQ(layout.Mode, TPictureMode::Spanned);
  EXPECT_EQ(layout.Canvas, VirtualScreen());
  EXPECT_TRUE(layout.Monitors.front().Primary);
  EXPECT_EQ(layout.Monitors.front().Area, PrimaryScreen());
  EXPECT_EQ(layout.Monitors.size(), monitors.size());
}

// --- The choice of binding --------------------------------------------------

TEST(WindowsDesktopChoiceTest, DayarcDesktopPicksTheBindingOrIsRefused) {
  struct TCase {
    const wchar_t* value;  // DAYARC_DESKTOP
    bool made;
    // For a desktop that is made, a part of its Reason; for a refusal, the whole message, compared
    // for equality.
    const char* reason_part;
  };
  // The first name in the list decides and letter case does not matter, while the reason quotes
  // the value as it was typed. An unknown first name is refused even when a known one follows, as
  // in gnome,windows.
  const TCase cases[] = {
      {L"", true, "IDesktopWallpaper"},  // Wine has none: the fallback says so
      {L"windows", true, "IDesktopWallpaper"},
      {L"windows-spi", true, "SystemParametersInfoW, as DAYARC_DESKTOP=windows-spi asks"},
      {L"WINDOWS", true, "IDesktopWallpaper"},
      {L"Windows-SPI,windows", true, "SystemParametersInfoW, as DAYARC_DESKTOP=Windows-SPI,windows asks"},
      {L"windows,windows-spi", true, "IDesktopWallpaper"},
      {L"gnome", false, "DAYARC_DESKTOP=gnome names no desktop binding; known: windows, windows-spi"},
      {L"gnome,windows", false,
       "DAYARC_DESKTOP=gnome,windows: gnome names no desktop binding; known: windows, windows-spi"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.value, c.value + wcslen(c.value)));
    // An empty value after the equals sign removes the variable in the Windows C runtime, so the
    // first case covers a variable that is not set at all.
    ASSERT_EQ(_wputenv((std::wstring(L"DAYARC_DESKTOP=") + c.value).c_str()), 0);
    TRecordingReporter reporter;
    const std::unique_ptr<TDesktop> desktop = CreateDesktop(reporter);
    // Ends the test on a mismatch, so that neither branch below works from a wrong assumption
    // about the pointer.
    ASSERT_EQ(desktop != nullptr, c.made);
    if (desktop) {
      EXPECT_EQ(desktop->Name(), "windows");
      EXPECT_NE(desktop->Reason().find(c.reason_part), std::string::npos) << desktop->Reason();
      EXPECT_TRUE(reporter.messages.empty());
    } else {
      ASSERT_EQ(reporter.messages["desktop"].size(), 1u);
      EXPECT_EQ(reporter.messages["desktop"][0], c.reason_part);
    }
  }
  // Removes the variable, so that later tests in this process do not inherit the last case's
  // refused value.
  _wputenv(L"DAYARC_DESKTOP=");
}

// --- Tokens -----------------------------------------------------------------

TEST(WallpaperTokenTest, RoundTripsWhatHandingBackNeeds) {
  const TWallpaperStyle fit{TRegistryText{true, "6"}, TRegistryText{true, "0"}};
  // A fitting that is known to have neither value, which is not the same as no fitting recorded:
  // the first must survive the round trip as a style.
  const TWallpaperStyle none{TRegistryText{}, TRegistryText{}};
  // Type 3 is REG_BINARY, its bytes written as hex digits.
  const TWallpaperStyle typed{TRegistryText{true, "10", kRegistryDword}, TRegistryText{true, "00ff", 3}};
  // The equals sign inside the value checks that a line is split at its first one only.
  const TWallpaperStyle expand{TRegistryText{true, "%STYLE%=x", kRegistryExpandString}, TRegistryText{}};
  // The fields are Path, Style, Position, Monitors and Managed. Monitor names here hold # and &
  // and one path holds an equals sign, none of which may be taken for a separator.
  const TSavedWallpaper cases[] = {
      {"C:\\pic.bmp", typed, std::nullopt, {}, ""},
      {"C:\\pic.bmp", expand, std::nullopt, {}, ""},
      {"C:/Users/Zoë/Pictures/Berge Ω.jpg", std::nullopt, std::nullopt, {}, ""},
      {"", std::nullopt, std::nullopt, {}, ""},
      {"C:\\Windows\\Web\\Wallpaper\\Windows\\img0.jpg", fit, std::nullopt, {}, ""},
      {"C:\\pic.bmp", none, std::nullopt, {}, ""},
      {"", fit, std::nullopt, {}, ""},
      {"C:\\pic.bmp", std::nullopt, 3, {}, ""},
      {"C:\\a.jpg",
       std::nullopt,
       4,
       {{"\\\\?\\DISPLAY#Default_Monitor#1&1&UID0#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}", "C:\\a.jpg"},
        {"\\\\?\\DISPLAY#Default_Monitor#1&1&UID1#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}", "D:\\b=c.png"}},
       ""},
      // The desktop's own pictures: nothing but what shows them.
      {"", std::nullopt, std::nullopt, {}, "slideshow"},
  };
  for (const TSavedWallpaper& saved : cases) {
    const std::string token = FormatWallpaperToken(saved);
    SCOPED_TRACE(token);
    // Asks whether the optional is set, not what it holds, so the case with both registry values
    // absent is not plain and needs the long form.
    const bool plain = !saved.Style && !saved.Position && saved.Monitors.empty() && saved.Managed.empty();
    // Only the path: the token is the path, as the system holds it.
    EXPECT_EQ(token == saved.Path, plain);
    // The line break is what sets a long token apart from a bare path, so a plain one must not
    // contain any.
    EXPECT_EQ(token.find('\n') == std::string::npos, plain);
    const std::optional<TSavedWallpaper> parsed = ParseWallpaperToken(token);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, saved);
  }
}

TEST(WallpaperTokenTest, RefusesDamagedTokens) {
  // In turn: no fields, no Wallpaper line, a style without its tile value, a position that is no
  // number, a monitor without its tab, an unknown key, a prefix not followed directly by a line
  // break, and a bare path with a line break in it.
  const char* const damaged[] = {
      "windows-wallpaper:\n",
      "windows-wallpaper:\nWallpaperStyle=6\nTileWallpaper=0",
      "windows-wallpaper:\nWallpaper=C:\\a.bmp\nWallpaperStyle=6",
      "windows-wallpaper:\nWallpaper=C:\\a.bmp\nPosition=fill",
      "windows-wallpaper:\nWallpaper=C:\\a.bmp\nMonitor=no tab",
      "windows-wallpaper:\nWallpaper=C:\\a.bmp\nColour=red",
      "windows-wallpaper:Wallpaper=C:\\a.bmp\n",
      "C:\\a.bmp\nC:\\b.bmp",
  };
  for (const char* token : damaged) {
    SCOPED_TRACE(token);
    EXPECT_FALSE(ParseWallpaperToken(token).has_value());
  }
  // A saved token of before types were kept: its values are strings.
  const std::optional<TSavedWallpaper> old =
      ParseWallpaperToken("windows-wallpaper:\nWallpaper=C:\\a.bmp\nWallpaperStyle=10\nTileWallpaper=1");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->Style->WallpaperStyle, (TRegistryText{true, "10", kRegistryString}));
  // The type follows the name after a colon. Refused are a type that is no number, a type without
  // a value, and a key that merely begins like WallpaperStyle.
  for (const char* token : {"windows-wallpaper:\nWallpaper=C:\\a.bmp\nWallpaperStyle:x=1\nTileWallpaper=1",
                            "windows-wallpaper:\nWallpaper=C:\\a.bmp\nWallpaperStyle:4\nTileWallpaper=1",
                            "windows-wallpaper:\nWallpaper=C:\\a.bmp\nWallpaperStyles=1\nTileWallpaper=1"}) {
    SCOPED_TRACE(token);
    EXPECT_FALSE(ParseWallpaperToken(token).has_value());
  }
  // The prefix without a line break is a (strange) name, nothing more.
  EXPECT_EQ(ParseWallpaperToken("windows-wallpaper:x")->Path, "windows-wallpaper:x");
}

}  // namespace
}  // namespace dayarc::platform
