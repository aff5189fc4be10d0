// The Windows desktop side that leaves the user's settings alone: the
// monitor layout, the wallpaper tokens, the hidden window and its wait, and
// the IDesktopWallpaper binding against a stand-in for the interface.
#include <gtest/gtest.h>

#include "platform/windows/win32.h"

#include <objbase.h>
#include <shobjidl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/windows/message_window.h"
#include "platform/windows/monitors.h"
#include "platform/windows/stop_requests.h"
#include "platform/windows/wallpaper_token.h"
#include "platform/windows/windows_desktop.h"

namespace dayarc::platform {
namespace {

using namespace windows_desktop;
using namespace std::chrono_literals;
using std::chrono::system_clock;

// Keeps every message of every topic, in order.
class TRecordingReporter final : public TReporter {
 public:
  void Report(std::string_view topic, std::string_view message) override {
    messages[std::string(topic)].push_back(std::string(message));
  }
  void Clear(std::string_view topic) override { cleared[std::string(topic)]++; }

  std::map<std::string, std::vector<std::string>> messages;
  std::map<std::string, int> cleared;
};

TMonitor Monitor(std::string name, TRect area, bool primary = false) { return TMonitor{std::move(name), area, primary}; }

// --- The layout -------------------------------------------------------------

TEST(WindowsLayoutTest, ArrangesTheMonitorsPrimaryFirstOnTheirCanvas) {
  struct TCase {
    const char* what;
    std::vector<TMonitor> monitors;
    TRect virtual_screen;
    std::vector<std::string> order;
    TRect canvas;
  };
  const TRect primary_screen{0, 0, 1920, 1080};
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
    ASSERT_EQ(layout.Monitors.size(), c.order.size());
    for (std::size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(layout.Monitors[i].Name, c.order[i]);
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
  EXPECT_EQ(none.Mode, TPictureMode::PerMonitor);
}

TEST(WindowsLayoutTest, OneMonitorIsTheLayoutOfOld) {
  const TDesktopLayout layout = ArrangeLayout({Monitor("\\\\.\\DISPLAY1", {0, 0, 1366, 768}, true)}, {0, 0, 1366, 768},
                                              {0, 0, 1366, 768}, TPictureMode::Spanned);
  TDesktopLayout today = SingleMonitorLayout(TScreenSize{1366, 768}, "\\\\.\\DISPLAY1");
  EXPECT_EQ(layout, today);
  EXPECT_FALSE(NeedsSpanning(layout));

  const TDesktopLayout two = ArrangeLayout({Monitor("A", {0, 0, 1920, 1080}, true), Monitor("B", {1920, 0, 1280, 1024})},
                                           {0, 0, 3200, 1080}, {0, 0, 1920, 1080}, TPictureMode::Spanned);
  EXPECT_TRUE(NeedsSpanning(two));
}

TEST(WindowsLayoutTest, TheMonitorsAreTheSystemsInPhysicalPixels) {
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
      EXPECT_EQ(m.Area, (TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    }
  }
  EXPECT_EQ(primaries, 1);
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
    const char* reason_part;
  };
  const TCase cases[] = {
      {L"", true, "IDesktopWallpaper"},  // Wine has none: the fallback says so
      {L"windows", true, "IDesktopWallpaper"},
      {L"windows-spi", true, "as DAYARC_DESKTOP asks"},
      {L"gnome", false, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.value, c.value + wcslen(c.value)));
    ASSERT_EQ(_wputenv((std::wstring(L"DAYARC_DESKTOP=") + c.value).c_str()), 0);
    TRecordingReporter reporter;
    const std::unique_ptr<TDesktop> desktop = CreateDesktop(reporter);
    ASSERT_EQ(desktop != nullptr, c.made);
    if (desktop) {
      EXPECT_EQ(desktop->Name(), "windows");
      EXPECT_NE(desktop->Reason().find(c.reason_part), std::string::npos) << desktop->Reason();
      EXPECT_TRUE(reporter.messages.empty());
    } else {
      ASSERT_EQ(reporter.messages["desktop"].size(), 1u);
      EXPECT_NE(reporter.messages["desktop"][0].find("\"gnome\""), std::string::npos);
      EXPECT_NE(reporter.messages["desktop"][0].find("windows-spi"), std::string::npos);
    }
  }
  _wputenv(L"DAYARC_DESKTOP=");
}

// --- Tokens -----------------------------------------------------------------

TEST(WallpaperTokenTest, RoundTripsWhatHandingBackNeeds) {
  const TWallpaperStyle fit{TRegistryText{true, "6"}, TRegistryText{true, "0"}};
  const TWallpaperStyle none{TRegistryText{}, TRegistryText{}};
  const TSavedWallpaper cases[] = {
      {"C:/Users/Zoë/Pictures/Berge Ω.jpg", std::nullopt, std::nullopt, {}},
      {"", std::nullopt, std::nullopt, {}},
      {"C:\\Windows\\Web\\Wallpaper\\Windows\\img0.jpg", fit, std::nullopt, {}},
      {"C:\\pic.bmp", none, std::nullopt, {}},
      {"", fit, std::nullopt, {}},
      {"C:\\pic.bmp", std::nullopt, 3, {}},
      {"C:\\a.jpg",
       std::nullopt,
       4,
       {{"\\\\?\\DISPLAY#Default_Monitor#1&1&UID0#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}", "C:\\a.jpg"},
        {"\\\\?\\DISPLAY#Default_Monitor#1&1&UID1#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}", "D:\\b=c.png"}}},
  };
  for (const TSavedWallpaper& saved : cases) {
    const std::string token = FormatWallpaperToken(saved);
    SCOPED_TRACE(token);
    const bool plain = !saved.Style && !saved.Position && saved.Monitors.empty();
    // Only the path: the token is the path, as the system holds it.
    EXPECT_EQ(token == saved.Path, plain);
    EXPECT_EQ(token.find('\n') == std::string::npos, plain);
    const std::optional<TSavedWallpaper> parsed = ParseWallpaperToken(token);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, saved);
  }
}

TEST(WallpaperTokenTest, RefusesDamagedTokens) {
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
  // The prefix without a line break is a (strange) name, nothing more.
  EXPECT_EQ(ParseWallpaperToken("windows-wallpaper:x")->Path, "windows-wallpaper:x");
}

// --- The hidden window and the wait -----------------------------------------

TEST(MessageWindowTest, IsAHiddenTopLevelWindowOfThisProcess) {
  TMessageWindow window;
  ASSERT_NE(window.Handle(), nullptr) << window.Problem();
  EXPECT_TRUE(window.Problem().empty());
  EXPECT_FALSE(IsWindowVisible(window.Handle()));
  // A child of the desktop, not of HWND_MESSAGE: broadcasts reach it.
  EXPECT_EQ(GetAncestor(window.Handle(), GA_PARENT), GetDesktopWindow());
  // taskkill finds the windows of a process this way.
  struct TSearch {
    HWND wanted;
    bool found;
  } search{window.Handle(), false};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<TSearch*>(data);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (hwnd == s->wanted && pid == GetCurrentProcessId()) s->found = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  EXPECT_TRUE(search.found);
}

TEST(MessageWindowTest, TheDueTimeIsTheWallClockInFileTimeUnits) {
  EXPECT_EQ(FileTimeOf(system_clock::time_point{}), 116444736000000000LL);
  EXPECT_EQ(FileTimeOf(system_clock::time_point{} + 1s) - FileTimeOf(system_clock::time_point{}), 10000000LL);
  // 2024-03-31 01:00:00 UTC.
  EXPECT_EQ(FileTimeOf(system_clock::time_point{} + std::chrono::seconds(1711846800)),
            116444736000000000LL + 17118468000000000LL);
  // Never a relative (negative) due time.
  EXPECT_GT(FileTimeOf(system_clock::time_point::min()), 0);
  EXPECT_GT(FileTimeOf(system_clock::time_point::max()), 0);
}

TEST(MessageWindowTest, ADeadlineInThePastIsDueAtOnceAndAFutureOneIsKept) {
  TMessageWindow window;
  EXPECT_EQ(window.WaitUntil(system_clock::now() - 1h), TWake::Due);
  EXPECT_EQ(window.WaitUntil(system_clock::time_point{}), TWake::Due);

  const auto deadline = system_clock::now() + 300ms;
  EXPECT_EQ(window.WaitUntil(deadline), TWake::Due);
  EXPECT_GE(system_clock::now(), deadline);
}

TEST(MessageWindowTest, SystemMessagesEndTheWaitWithTheirWake) {
  struct TCase {
    const char* what;
    UINT message;
    WPARAM wparam;
    TWake expected;
  };
  const TCase cases[] = {
      {"the clock was set", WM_TIMECHANGE, 0, TWake::ClockChanged},
      {"a display mode changed", WM_DISPLAYCHANGE, 32, TWake::LayoutChanged},
      {"the work area changed", WM_SETTINGCHANGE, SPI_SETWORKAREA, TWake::LayoutChanged},
      {"woken from sleep", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, TWake::Resumed},
  };
  TMessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Sent while the wait sleeps, from another thread, as the system's
    // broadcasts are.
    std::thread poster([&] {
      std::this_thread::sleep_for(100ms);
      SendMessageW(window.Handle(), c.message, c.wparam, 0);
    });
    const auto deadline = system_clock::now() + 60s;
    EXPECT_EQ(window.WaitUntil(deadline), c.expected);
    EXPECT_LT(system_clock::now(), deadline);
    poster.join();
  }

  // Several at once: the layout first, and the rest are not told again.
  PostMessageW(window.Handle(), WM_TIMECHANGE, 0, 0);
  PostMessageW(window.Handle(), WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 60s), TWake::LayoutChanged);
  EXPECT_EQ(window.WaitUntil(system_clock::now() - 1s), TWake::Due);

  // The program's own wallpaper change comes back as WM_SETTINGCHANGE too:
  // no wake for that.
  std::thread sender([&] {
    const wchar_t area[] = L"Control Panel\\Desktop";
    SendMessageW(window.Handle(), WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, reinterpret_cast<LPARAM>(area));
  });
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 300ms), TWake::Due);
  sender.join();
  EXPECT_FALSE(PoliteStopRequested());
}

TEST(MessageWindowTest, WmCloseAsksForAPoliteStop) {
  TMessageWindow window;
  ASSERT_FALSE(PoliteStopRequested());
  std::thread poster([&] {
    std::this_thread::sleep_for(100ms);
    PostMessageW(window.Handle(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 60s), TWake::Stop);
  poster.join();
  EXPECT_TRUE(PoliteStopRequested());
  // The window stays: closing it is the program's exit path.
  EXPECT_TRUE(IsWindow(window.Handle()));
  // From now on every wait ends at once.
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 60s), TWake::Stop);
}

TEST(MessageWindowTest, TheEndOfTheSessionAsksForAStopFirst) {
  TMessageWindow window;
  EXPECT_EQ(SendMessageW(window.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_TRUE(PoliteStopRequested());
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 60s), TWake::Stop);
}

TEST(MessageWindowTest, AConsoleStopFromAnotherThreadWakesTheWait) {
  InstallStopRequests();
  TMessageWindow window;
  std::thread stopper([] {
    std::this_thread::sleep_for(100ms);
    NoteStop();
  });
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 60s), TWake::Stop);
  stopper.join();
}

void SayTheExitPathRan() { std::fputs("the exit path ran\n", stderr); }

TEST(MessageWindowDeathTest, TheEndedSessionRunsTheExitPathBeforeTheSystemEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(SayTheExitPathRan);
        TMessageWindow window;
        // Not ending after all: nothing happens.
        SendMessageW(window.Handle(), WM_ENDSESSION, FALSE, 0);
        std::fputs("still running\n", stderr);
        SendMessageW(window.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        std::fputs("returned from WM_ENDSESSION\n", stderr);
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(0), "still running\\s+the exit path ran");
}

HWND exit_path_window = nullptr;

// An exit path whose wallpaper change lets the session's end come in.
void ExitPathThatServesMessages() {
  std::fputs("exit path started\n", stderr);
  SendMessageW(exit_path_window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  std::fputs("exit path finished\n", stderr);
}

TEST(MessageWindowDeathTest, TheSessionsEndDuringTheExitPathDoesNotStartItAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(ExitPathThatServesMessages);
        // Outlives the exit path, as the program's desktop does.
        auto* window = new TMessageWindow;
        exit_path_window = window->Handle();
        window->Poll();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "exit path started\\s+exit path finished");
}

// --- IDesktopWallpaper, against a stand-in --------------------------------

class TFakeDesktopWallpaper final : public IDesktopWallpaper {
 public:
  struct TDevice {
    std::wstring Id;
    RECT Area;
    std::wstring Picture;
    bool Attached = true;
  };

  explicit TFakeDesktopWallpaper(std::vector<TDevice> devices) : devices(std::move(devices)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDesktopWallpaper) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  HRESULT STDMETHODCALLTYPE SetWallpaper(LPCWSTR monitor, LPCWSTR wallpaper) override {
    if (refuse) return E_ACCESSDENIED;
    set_calls++;
    for (TDevice& d : devices) {
      if (!monitor || d.Id == monitor) d.Picture = wallpaper;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetWallpaper(LPCWSTR monitor, LPWSTR* wallpaper) override {
    for (const TDevice& d : devices) {
      if (monitor && d.Id == monitor) {
        *wallpaper = Copy(d.Picture);
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE GetMonitorDevicePathAt(UINT index, LPWSTR* monitor) override {
    if (index >= devices.size()) return E_INVALIDARG;
    *monitor = Copy(devices[index].Id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMonitorDevicePathCount(UINT* count) override {
    *count = static_cast<UINT>(devices.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMonitorRECT(LPCWSTR monitor, RECT* area) override {
    for (const TDevice& d : devices) {
      if (d.Id == monitor) {
        *area = d.Attached ? d.Area : RECT{};
        return d.Attached ? S_OK : S_FALSE;
      }
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE SetBackgroundColor(COLORREF) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBackgroundColor(COLORREF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPosition(DESKTOP_WALLPAPER_POSITION p) override {
    position = p;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPosition(DESKTOP_WALLPAPER_POSITION* p) override {
    *p = position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSlideshow(IShellItemArray*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSlideshow(IShellItemArray**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS, UINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AdvanceSlideshow(LPCWSTR, DESKTOP_SLIDESHOW_DIRECTION) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStatus(DESKTOP_SLIDESHOW_STATE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Enable(WINBOOL) override { return E_NOTIMPL; }

  std::wstring PictureOf(const std::wstring& id) const {
    for (const TDevice& d : devices) {
      if (d.Id == id) return d.Picture;
    }
    return L"?";
  }

  std::vector<TDevice> devices;
  DESKTOP_WALLPAPER_POSITION position = DWPOS_CENTER;
  ULONG references = 1;
  bool refuse = false;
  int set_calls = 0;

 private:
  static LPWSTR Copy(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
  }
};

const wchar_t kLeft[] = L"\\\\?\\DISPLAY#Left#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
const wchar_t kMain[] = L"\\\\?\\DISPLAY#Main#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
const wchar_t kTall[] = L"\\\\?\\DISPLAY#Tall#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
const wchar_t kGone[] = L"\\\\?\\DISPLAY#Gone#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";

class DesktopWallpaperTest : public ::testing::Test {
 protected:
  // Listed by the interface in an order of its own, a detached monitor
  // among them.
  DesktopWallpaperTest()
      : fake_({{kTall, RECT{2560, -480, 3640, 1440}, L"C:\\Users\\Zoë\\Pictures\\Berge.jpg"},
               {kGone, RECT{}, L"C:\\Users\\Zoë\\Pictures\\Berge.jpg", false},
               {kMain, RECT{0, 0, 2560, 1440}, L"C:\\Users\\Zoë\\Pictures\\Berge.jpg"},
               {kLeft, RECT{-1280, 200, 0, 1224}, L"C:\\Users\\Zoë\\Pictures\\Berge.jpg"}}) {}
  ~DesktopWallpaperTest() override { EXPECT_EQ(fake_.references, 1u); }

  std::unique_ptr<TDesktop> Binding() {
    fake_.AddRef();
    return NewDesktopWallpaperDesktop(&fake_, reporter_, "test");
  }

  static TDesktopLayout Layout() {
    TDesktopLayout layout;
    layout.Mode = TPictureMode::PerMonitor;
    layout.Monitors = {Monitor("\\\\.\\DISPLAY1", {0, 0, 2560, 1440}, true),
                       Monitor("\\\\.\\DISPLAY2", {-1280, 200, 1280, 1024}),
                       Monitor("\\\\.\\DISPLAY3", {2560, -480, 1080, 1920})};
    layout.Canvas = {-1280, -480, 4920, 1920};
    return layout;
  }

  TFakeDesktopWallpaper fake_;
  TRecordingReporter reporter_;
};

TEST_F(DesktopWallpaperTest, EachMonitorGetsItsOwnPictureFilled) {
  const std::unique_ptr<TDesktop> desktop = Binding();
  EXPECT_EQ(desktop->Name(), "windows");
  desktop->SetWallpapers(Layout(), {"C:/Temp/Wallpaper.bmp", "C:/Temp/Wallpaper-1280x1024.bmp",
                                    "C:/Temp/Wallpaper-1080x1920.bmp"});
  EXPECT_EQ(fake_.PictureOf(kMain), L"C:/Temp/Wallpaper.bmp");
  EXPECT_EQ(fake_.PictureOf(kLeft), L"C:/Temp/Wallpaper-1280x1024.bmp");
  EXPECT_EQ(fake_.PictureOf(kTall), L"C:/Temp/Wallpaper-1080x1920.bmp");
  EXPECT_EQ(fake_.PictureOf(kGone), L"C:\\Users\\Zoë\\Pictures\\Berge.jpg");
  EXPECT_EQ(fake_.position, DWPOS_FILL);
  EXPECT_TRUE(reporter_.messages.empty());

  // A killed run's pictures read as the main file, so that the next run
  // knows them for its own.
  EXPECT_EQ(desktop->GetDesktopWallpaper(),
            "windows-wallpaper:\nWallpaper=C:/Temp/Wallpaper.bmp\nPosition=" + std::to_string(DWPOS_CENTER));
  const std::unique_ptr<TDesktop> next_run = Binding();
  EXPECT_EQ(next_run->GetDesktopWallpaper(), "C:/Temp/Wallpaper.bmp");
}

TEST_F(DesktopWallpaperTest, TheUsersPicturesAndFittingAreHandedBack) {
  struct TCase {
    const char* what;
    std::vector<std::wstring> pictures;  // main, left, tall
    DESKTOP_WALLPAPER_POSITION position;
    bool plain;
  };
  const TCase cases[] = {
      {"one picture everywhere, filled", {L"C:\\P\\Berge.jpg", L"C:\\P\\Berge.jpg", L"C:\\P\\Berge.jpg"}, DWPOS_FILL,
       true},
      {"one picture, fitted", {L"C:\\P\\Berge.jpg", L"C:\\P\\Berge.jpg", L"C:\\P\\Berge.jpg"}, DWPOS_FIT, false},
      {"a picture each", {L"C:\\P\\Berge Ω.jpg", L"D:\\See.png", L"C:\\P\\Hoch.jpg"}, DWPOS_FILL, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.devices[2].Picture = c.pictures[0];
    fake_.devices[3].Picture = c.pictures[1];
    fake_.devices[0].Picture = c.pictures[2];
    fake_.position = c.position;

    std::string token;
    {
      const std::unique_ptr<TDesktop> first_run = Binding();
      token = first_run->GetDesktopWallpaper();
      first_run->SetWallpapers(Layout(), {"C:/T/Wallpaper.bmp", "C:/T/Wallpaper-1280x1024.bmp",
                                          "C:/T/Wallpaper-1080x1920.bmp"});
      EXPECT_EQ(fake_.position, DWPOS_FILL);
    }
    EXPECT_EQ(token.find('\n') == std::string::npos, c.plain) << token;
    // Killed: a later run hands back what the first one found.
    const std::unique_ptr<TDesktop> later_run = Binding();
    later_run->SetDesktopWallpaper(token);
    EXPECT_EQ(fake_.PictureOf(kMain), c.pictures[0]);
    EXPECT_EQ(fake_.PictureOf(kLeft), c.pictures[1]);
    EXPECT_EQ(fake_.PictureOf(kTall), c.pictures[2]);
    EXPECT_EQ(fake_.position, c.position);
  }
}

TEST_F(DesktopWallpaperTest, APoliteStopInTheSameRunHandsBackTheFittingToo) {
  fake_.position = DWPOS_TILE;
  const std::unique_ptr<TDesktop> desktop = Binding();
  const std::string previous = "C:\\P\\Berge.jpg";
  desktop->SetWallpapers(Layout(), {"C:/T/Wallpaper.bmp", "C:/T/a.bmp", "C:/T/b.bmp"});
  EXPECT_EQ(fake_.position, DWPOS_FILL);
  desktop->SetDesktopWallpaper(previous);
  EXPECT_EQ(fake_.PictureOf(kMain), L"C:\\P\\Berge.jpg");
  EXPECT_EQ(fake_.PictureOf(kLeft), L"C:\\P\\Berge.jpg");
  EXPECT_EQ(fake_.position, DWPOS_TILE);
}

TEST(DesktopWallpaperMatchTest, AMonitorIsFoundByItsDeviceInterfaceBeforeItsRectangle) {
  DISPLAY_DEVICEW device{};
  device.cb = sizeof(device);
  if (!EnumDisplayDevicesW(L"\\\\.\\DISPLAY1", 0, &device, EDD_GET_DEVICE_INTERFACE_NAME) || !device.DeviceID[0]) {
    GTEST_SKIP() << "no device interface for \\\\.\\DISPLAY1 here";
  }
  // The interface reports its rectangles in other units (a scaled screen):
  // the rectangle of the second one happens to be the first's.
  TFakeDesktopWallpaper fake({{L"\\\\?\\OTHER#1", RECT{0, 0, 1366, 768}, L"old"},
                              {device.DeviceID, RECT{0, 0, 2049, 1152}, L"old"}});
  fake.AddRef();
  const std::unique_ptr<TDesktop> desktop = NewDesktopWallpaperDesktop(&fake, SilentReporter(), "test");
  TDesktopLayout layout = SingleMonitorLayout(TScreenSize{1366, 768}, "\\\\.\\DISPLAY1");
  layout.Mode = TPictureMode::PerMonitor;
  desktop->SetWallpapers(layout, {"C:/T/Wallpaper.bmp"});
  EXPECT_EQ(fake.PictureOf(device.DeviceID), L"C:/T/Wallpaper.bmp");
  EXPECT_EQ(fake.PictureOf(L"\\\\?\\OTHER#1"), L"old");
}

TEST_F(DesktopWallpaperTest, ProblemsAreReportedOnceATopicAndClearedWhenGone) {
  const std::unique_ptr<TDesktop> desktop = Binding();
  TDesktopLayout layout = Layout();
  layout.Monitors.push_back(Monitor("\\\\.\\DISPLAY9", {4000, 0, 800, 600}));
  desktop->SetWallpapers(layout, {"C:/T/W.bmp", "C:/T/W-1.bmp", "C:/T/W-2.bmp", "C:/T/W-3.bmp"});
  ASSERT_EQ(reporter_.messages[std::string(kMonitorTopic)].size(), 1u);
  EXPECT_NE(reporter_.messages[std::string(kMonitorTopic)][0].find("800x600+4000+0"), std::string::npos);
  EXPECT_NE(reporter_.messages[std::string(kMonitorTopic)][0].find("DISPLAY9"), std::string::npos);

  fake_.refuse = true;
  desktop->SetWallpapers(Layout(), {"C:/T/W.bmp", "C:/T/W-1.bmp", "C:/T/W-2.bmp"});
  ASSERT_FALSE(reporter_.messages[std::string(kPictureTopic)].empty());
  EXPECT_NE(reporter_.messages[std::string(kPictureTopic)][0].find("C:/T/W.bmp"), std::string::npos);
  EXPECT_NE(reporter_.messages[std::string(kPictureTopic)][0].find("0x80070005"), std::string::npos);

  fake_.refuse = false;
  const int cleared = reporter_.cleared[std::string(kPictureTopic)];
  desktop->SetWallpapers(Layout(), {"C:/T/W.bmp", "C:/T/W-1.bmp", "C:/T/W-2.bmp"});
  EXPECT_EQ(reporter_.cleared[std::string(kPictureTopic)], cleared + 1);

  // A damaged value to hand back is said and leaves the pictures alone.
  desktop->SetDesktopWallpaper("windows-wallpaper:\nWallpaper=C:\\x.jpg\nPosition=fill");
  EXPECT_EQ(reporter_.messages[std::string(kTokenTopic)].size(), 1u);
  EXPECT_EQ(fake_.PictureOf(kMain), L"C:/T/W.bmp");
}

}  // namespace
}  // namespace dayarc::platform
