// The IDesktopWallpaper binding against a stand-in for the interface
// (Wine has none): one picture per monitor, found by device interface or
// rectangle, and what is handed back.
#include <gtest/gtest.h>

#include "platform/windows/win32.h"

#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/windows/windows_desktop.h"
#include "tests/windows/recording_reporter.h"

namespace dayarc::platform {
namespace {

using namespace windows_desktop;

// Drives the TDesktop made by NewDesktopWallpaperDesktop through an in-memory COM object that
// records the picture of each device and one shared position. A test hands a layout and a list of
// picture files to SetWallpapers, then reads the fake to see which device took which file. Another
// path takes the value of GetDesktopWallpaper before the frames go up and gives it to
// SetDesktopWallpaper afterwards, perhaps on a second binding. Flags on the fake make its calls
// fail or do nothing, and the recording reporter shows what was said about it. A reference must be
// added before the fake is handed over, because the binding releases the one it is given.
TMonitor Monitor(std::string name, TRect area, bool primary = false) { return TMonitor{std::move(name), area, primary}; }

// Lives on the stack or as a member of the fixture, so COM counting never frees it; the test that
// owns it must keep it alive longer than the binding that uses it.
class TFakeDesktopWallpaper final : public IDesktopWallpaper {
 public:
  struct TDevice {
    std::wstring Id;
    RECT Area;
    std::wstring Picture;
    // False for a monitor that is still listed but no longer connected: its id and picture can be
    // read, but GetMonitorRECT yields no area for it.
    bool Attached = true;
  };

  explicit TFakeDesktopWallpaper(std::vector<TDevice> devices) : devices(std::move(devices)) {}

  // Keeps the COM contract: a granted interface carries a new reference that the caller must
  // release, and a refused one leaves a null pointer behind.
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
  // Only counts. Reaching zero deletes nothing, so a test can still read the number after the
  // binding is gone.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  // The order of the checks matters: a disconnected or refusing object fails before any picture is
  // touched, while an ignoring one reports success and changes nothing. A null monitor means every
  // listed device, detached ones included.
  HRESULT STDMETHODCALLTYPE SetWallpaper(LPCWSTR monitor, LPCWSTR wallpaper) override {
    if (disconnected) return RPC_E_DISCONNECTED;
    if (refuse) return E_ACCESSDENIED;
    set_calls++;
    if (ignore) return S_OK;
    for (TDevice& d : devices) {
      if (!monitor || d.Id == monitor) d.Picture = wallpaper;
    }
    return S_OK;
  }
  // Needs a device id; null or an unknown id gives E_INVALIDARG. The string is a fresh allocation
  // that passes to the caller.
  HRESULT STDMETHODCALLTYPE GetWallpaper(LPCWSTR monitor, LPWSTR* wallpaper) override {
    if (disconnected) return RPC_E_DISCONNECTED;
    for (const TDevice& d : devices) {
      if (monitor && d.Id == monitor) {
        *wallpaper = Copy(d.Picture);
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }
  // The index runs over all devices, detached ones too, in the order the test listed them, which
  // need not be the order of the layout.
  HRESULT STDMETHODCALLTYPE GetMonitorDevicePathAt(UINT index, LPWSTR* monitor) override {
    if (index >= devices.size()) return E_INVALIDARG;
    *monitor = Copy(devices[index].Id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMonitorDevicePathCount(UINT* count) override {
    // A dead server can show itself by more than one code: this call answers with the RPC error
    // wrapped as an HRESULT, where SetWallpaper and GetWallpaper answer RPC_E_DISCONNECTED.
    if (disconnected) return HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
    *count = static_cast<UINT>(devices.size());
    return S_OK;
  }
  // A detached device gives an empty rectangle with S_FALSE. That still passes SUCCEEDED(), so a
  // caller that tests only for failure would take the empty area for a real one.
  HRESULT STDMETHODCALLTYPE GetMonitorRECT(LPCWSTR monitor, RECT* area) override {
    for (const TDevice& d : devices) {
      if (d.Id == monitor) {
        *area = d.Attached ? d.Area : RECT{};
        return d.Attached ? S_OK : S_FALSE;
      }
    }
    return E_INVALIDARG;
  }
  // The interface is abstract, so the calls these tests have no use for still need a body;
  // E_NOTIMPL makes an unexpected use of one visible to its caller.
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

  // Reads the state directly, past the disconnected flag. An unknown id gives "?", which matches
  // none of the pictures used here, so a mistyped id fails its comparison.
  std::wstring PictureOf(const std::wstring& id) const {
    for (const TDevice& d : devices) {
      if (d.Id == id) return d.Picture;
    }
    return L"?";
  }

  std::vector<TDevice> devices;
  // One position for all monitors, as in the interface. It starts as something other than
  // DWPOS_FILL, so a test can see that the binding changed it.
  DESKTOP_WALLPAPER_POSITION position = DWPOS_CENTER;
  // The first reference is the test's own; a count of 1 therefore means that every binding has let
  // go.
  ULONG references = 1;
  bool refuse = false;
  // Set and read the wallpaper, but another picture stays shown (a policy
  // in Explorer's way).
  bool ignore = false;
  // The Explorer the object lived in has ended.
  bool disconnected = false;
  int set_calls = 0;

 private:
  // Allocates with CoTaskMemAlloc because COM callers free returned strings with CoTaskMemFree.
  // The extra element is for the terminating zero, which the copy takes along: a text of 5
  // characters needs 6 elements.
  static LPWSTR Copy(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
  }
};

// Ids are compared as whole strings, so the part between the # signs is enough to tell these four
// apart.
const wchar_t kLeft[] = L"\\\\?\\DISPLAY#Left#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
const wchar_t kMain[] = L"\\\\?\\DISPLAY#Main#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
const wchar_t kTall[] = L"\\\\?\\DISPLAY#Tall#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
const wchar_t kGone[] = L"\\\\?\\DISPLAY#Gone#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";

// Gives each test a fresh fake with four devices, three of them attached, and checks the reference
// count once the test body and its bindings are gone.
class DesktopWallpaperTest : public ::testing::Test {
 protected:
  // Listed by the interface in an order of its own, a detached monitor
  // among them.
  DesktopWallpaperTest()
      : fake_({{kTall, RECT{2560, -480, 3640, 1440}, L"C:\\Users\\Zoë\\Pictures\\Berge.jpg"},
               {kGone, RECT{}, L"C:\\Users\\Zoë\\Pictures\\Berge.jpg", false},
               {kMain, RECT{0, 0, 2560, 1440}, L"C:\\Users\\Zoë\\Pictures\\Berge.jpg"},
               {kLeft, RECT{-1280, 200, 0, 1224}, L"C:\\Users\\Zoë\\Pictures\\Berge.jpg"}}) {}
  // Runs after the locals of the test body are destroyed. A count above 1 is a reference the
  // binding leaked, one below 1 a release too many.
  ~DesktopWallpaperTest() override { EXPECT_EQ(fake_.references, 1u); }

  // The added reference is the one the binding takes over and releases. It may be called
  // repeatedly in a test: each binding then stands for another run of the program on the same
  // desktop.
  std::unique_ptr<TDesktop> Binding() {
    fake_.AddRef();
    return NewDesktopWallpaperDesktop(&fake_, reporter_, "test");
  }

  // The same three screens as the fixture's devices, but as x, y, width and height where RECT
  // holds edges: the tall one has 3640 - 2560 = 1080 across and 1440 + 480 = 1920 down. The canvas
  // encloses them all, from x -1280 to 3640, which is 4920 wide. The order here decides which
  // picture belongs to which monitor.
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

// The pictures follow the order of the layout (main, left, tall) while the fake lists tall, gone,
// main, left, so pairing by index would fail. The detached device must keep its old picture.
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

  // Our frames read as the main file, however fitted, so that the run
  // knows them for its own, and so does the next run after a kill.
  EXPECT_EQ(desktop->GetDesktopWallpaper(), "C:/Temp/Wallpaper.bmp");
  // This binding has set nothing itself, so its answer can only come from what the fake now holds.
  const std::unique_ptr<TDesktop> next_run = Binding();
  EXPECT_EQ(next_run->GetDesktopWallpaper(), "C:/Temp/Wallpaper.bmp");
}

// Carries the user's state from one binding to another by the token alone. A single picture that
// is already filled fits in a bare path; another position or differing pictures need a token of
// several lines.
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
    // The indexes follow the fixture's list: 2 is main, 3 is left, 0 is tall. Device 1 is the
    // detached one and stays as it was.
    fake_.devices[2].Picture = c.pictures[0];
    fake_.devices[3].Picture = c.pictures[1];
    fake_.devices[0].Picture = c.pictures[2];
    fake_.position = c.position;

    // Declared outside the block because it is all that survives the first run.
    std::string token;
    {
      const std::unique_ptr<TDesktop> first_run = Binding();
      // Must be read before SetWallpapers; afterwards the fake holds the run's own frames and the
      // user's pictures are gone from it.
      token = first_run->GetDesktopWallpaper();
      first_run->SetWallpapers(Layout(), {"C:/T/Wallpaper.bmp", "C:/T/Wallpaper-1280x1024.bmp",
                                          "C:/T/Wallpaper-1080x1920.bmp"});
      EXPECT_EQ(fake_.position, DWPOS_FILL);
    }
    // Compares two truths: a token without a line break is expected exactly where the case is
    // marked plain.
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

// The value handed back is a bare path, which says nothing of the position. DWPOS_TILE can come
// back only because the same binding remembers what it replaced with DWPOS_FILL.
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

// Sets the two ways of matching against each other: the first device has the layout's exact
// rectangle, the second has the real interface path of DISPLAY1. Going by rectangle first would
// paint OTHER#1.
TEST(DesktopWallpaperMatchTest, AMonitorIsFoundByItsDeviceInterfaceBeforeItsRectangle) {
  DISPLAY_DEVICEW device{};
  device.cb = sizeof(device);
  // With EDD_GET_DEVICE_INTERFACE_NAME, DeviceID receives the interface path, the same kind of id
  // the fake hands out. Without one there is nothing to match by, so the test is skipped.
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
  // Chosen explicitly so that the single monitor is set through its own id and the other device is
  // left out.
  layout.Mode = TPictureMode::PerMonitor;
  desktop->SetWallpapers(layout, {"C:/T/Wallpaper.bmp"});
  EXPECT_EQ(fake.PictureOf(device.DeviceID), L"C:/T/Wallpaper.bmp");
  EXPECT_EQ(fake.PictureOf(L"\\\\?\\OTHER#1"), L"old");
}

// Runs one binding through a monitor without a device, a refused picture, a recovery and a damaged
// token; each kind of problem is looked up under its own topic.
TEST_F(DesktopWallpaperTest, ProblemsAreReportedOnceATopicAndClearedWhenGone) {
  const std::unique_ptr<TDesktop> desktop = Binding();
  TDesktopLayout layout = Layout();
  // No device of the fake has this area. The message must name the monitor and its place, here
  // 800x600+4000+0 for a width of 800, a height of 600 and the origin 4000,0.
  layout.Monitors.push_back(Monitor("\\\\.\\DISPLAY9", {4000, 0, 800, 600}));
  desktop->SetWallpapers(layout, {"C:/T/W.bmp", "C:/T/W-1.bmp", "C:/T/W-2.bmp", "C:/T/W-3.bmp"});
  ASSERT_EQ(reporter_.messages[std::string(kMonitorTopic)].size(), 1u);
  EXPECT_NE(reporter_.messages[std::string(kMonitorTopic)][0].find("800x600+4000+0"), std::string::npos);
  EXPECT_NE(reporter_.messages[std::string(kMonitorTopic)][0].find("DISPLAY9"), std::string::npos);

  fake_.refuse = true;
  desktop->SetWallpapers(Layout(), {"C:/T/W.bmp", "C:/T/W-1.bmp", "C:/T/W-2.bmp"});
  ASSERT_FALSE(reporter_.messages[std::string(kPictureTopic)].empty());
  EXPECT_NE(reporter_.messages[std::string(kPictureTopic)][0].find("C:/T/W.bmp"), std::string::npos);
  // 0x80070005 is E_ACCESSDENIED, the code the fake returns while refuse is set.
  EXPECT_NE(reporter_.messages[std::string(kPictureTopic)][0].find("0x80070005"), std::string::npos);

  fake_.refuse = false;
  // Taken just before the good call, since earlier calls may have cleared the topic too; only the
  // difference of one counts.
  const int cleared = reporter_.cleared[std::string(kPictureTopic)];
  desktop->SetWallpapers(Layout(), {"C:/T/W.bmp", "C:/T/W-1.bmp", "C:/T/W-2.bmp"});
  EXPECT_EQ(reporter_.cleared[std::string(kPictureTopic)], cleared + 1);

  // A damaged value to hand back is said and leaves the pictures alone.
  desktop->SetDesktopWallpaper("windows-wallpaper:\nWallpaper=C:\\x.jpg\nPosition=fill");
  EXPECT_EQ(reporter_.messages[std::string(kTokenTopic)].size(), 1u);
  EXPECT_EQ(fake_.PictureOf(kMain), L"C:/T/W.bmp");
}

// The third case is the telling one: SetWallpaper returns S_OK but the picture stays the same, so
// a true result cannot rest on the return code and needs the picture read back.
TEST_F(DesktopWallpaperTest, TheHandBackSaysWhetherEveryMonitorShowsItNow) {
  struct TCase {
    const char* what;
    bool refuse;
    bool ignore;
    bool shown;
  };
  const TCase cases[] = {
      {"taken", false, false, true},
      {"refused", true, false, false},
      {"taken but not shown", false, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<TDesktop> desktop = Binding();
    desktop->SetWallpapers(Layout(), {"C:/T/Wallpaper.bmp", "C:/T/a.bmp", "C:/T/b.bmp"});
    // Set only after the frames are up, so the hand-back alone meets the trouble and the frame is
    // what remains when it fails.
    fake_.refuse = c.refuse;
    fake_.ignore = c.ignore;
    EXPECT_EQ(desktop->SetDesktopWallpaper("C:\\P\\Berge.jpg"), c.shown);
    EXPECT_EQ(fake_.PictureOf(kMain) == L"C:\\P\\Berge.jpg", c.shown);
    // The fake is shared by all cases; a flag left on would spoil the frames of the next one.
    fake_.refuse = false;
    fake_.ignore = false;
  }
  // A damaged value is left alone: nothing was handed back.
  const std::unique_ptr<TDesktop> desktop = Binding();
  EXPECT_FALSE(desktop->SetDesktopWallpaper("windows-wallpaper:\nWallpaper=C:\\x.jpg\nPosition=fill"));
}

// Explorer restarted (a crash, an update): the object of the old one is cut
// off, and a new one is made and given the frame.
TEST_F(DesktopWallpaperTest, AWallpaperObjectCutOffFromItsExplorerIsMadeAgain) {
  // Declared before the binding and so destroyed after it, which matters because the binding holds
  // a pointer to it until its own end.
  TFakeDesktopWallpaper second({{kMain, RECT{0, 0, 2560, 1440}, L"C:\\Windows\\Web\\img0.jpg"},
                                {kLeft, RECT{-1280, 200, 0, 1224}, L"C:\\Windows\\Web\\img0.jpg"},
                                {kTall, RECT{2560, -480, 3640, 1440}, L"C:\\Windows\\Web\\img0.jpg"}});
  int made = 0;
  fake_.AddRef();
  const std::unique_ptr<TDesktop> desktop =
      NewDesktopWallpaperDesktop(&fake_, reporter_, "test", [&](std::string*) -> IDesktopWallpaper* {
        ++made;
        second.AddRef();
        return &second;
      });
  desktop->SetWallpapers(Layout(), {"C:/T/Wallpaper.bmp", "C:/T/a.bmp", "C:/T/b.bmp"});
  // As long as the first object answers, no replacement is asked for.
  EXPECT_EQ(made, 0);

  fake_.disconnected = true;
  // One call has to notice the cut, fetch the new object and set all three pictures there; the
  // frame is not put off to the next call.
  desktop->SetWallpapers(Layout(), {"C:/T/Wallpaper.bmp", "C:/T/a.bmp", "C:/T/b.bmp"});
  EXPECT_EQ(made, 1);
  EXPECT_EQ(second.PictureOf(kMain), L"C:/T/Wallpaper.bmp");
  EXPECT_EQ(second.PictureOf(kLeft), L"C:/T/a.bmp");
  EXPECT_EQ(second.PictureOf(kTall), L"C:/T/b.bmp");
  // The old object is let go; nothing was said: the frame is shown.
  EXPECT_EQ(fake_.references, 1u);
  EXPECT_TRUE(reporter_.messages[std::string(kPictureTopic)].empty());

  // The hand-back goes to the new one too.
  EXPECT_TRUE(desktop->SetDesktopWallpaper("C:\\P\\Berge.jpg"));
  EXPECT_EQ(second.PictureOf(kMain), L"C:\\P\\Berge.jpg");
}

// The old object is never marked disconnected here, so no failing call can prompt the exchange;
// only the broadcast can.
TEST_F(DesktopWallpaperTest, ANewTaskbarMakesTheObjectAgainBeforeTheNextFrame) {
  TFakeDesktopWallpaper second({{kMain, RECT{0, 0, 2560, 1440}, L"old"},
                                {kLeft, RECT{-1280, 200, 0, 1224}, L"old"},
                                {kTall, RECT{2560, -480, 3640, 1440}, L"old"}});
  fake_.AddRef();
  const std::unique_ptr<TDesktop> desktop =
      NewDesktopWallpaperDesktop(&fake_, reporter_, "test", [&](std::string*) -> IDesktopWallpaper* {
        second.AddRef();
        return &second;
      });
  // The message window is not part of TDesktop, so the test reaches it through the Windows base
  // class.
  auto* windows = dynamic_cast<TWindowsDesktopBase*>(desktop.get());
  ASSERT_NE(windows, nullptr);
  ASSERT_NE(windows->MessageWindow(), nullptr);
  // What the new Explorer broadcasts; the old object still answers.
  SendMessageW(windows->MessageWindow(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(desktop->WaitUntil(std::chrono::system_clock::now() + std::chrono::seconds(60)), TWake::LayoutChanged);
  desktop->SetWallpapers(Layout(), {"C:/T/Wallpaper.bmp", "C:/T/a.bmp", "C:/T/b.bmp"});
  EXPECT_EQ(second.PictureOf(kMain), L"C:/T/Wallpaper.bmp");
  // The old object keeps the user's picture, which shows that the exchange came before the frame
  // was set.
  EXPECT_EQ(fake_.PictureOf(kMain), L"C:\\Users\\Zoë\\Pictures\\Berge.jpg");
}

// The replacement fails every time. The number of messages is left open; what counts is that they
// are all the same text and carry the reason the callback wrote.
TEST_F(DesktopWallpaperTest, AnExplorerThatCannotBeReachedAgainIsSaidOnce) {
  fake_.AddRef();
  const std::unique_ptr<TDesktop> desktop =
      NewDesktopWallpaperDesktop(&fake_, reporter_, "test", [](std::string* problem) -> IDesktopWallpaper* {
        *problem = "class not registered";
        return nullptr;
      });
  fake_.disconnected = true;
  for (int i = 0; i < 3; ++i) desktop->SetWallpapers(Layout(), {"C:/T/Wallpaper.bmp", "C:/T/a.bmp", "C:/T/b.bmp"});
  // The same text each time, which the log says once.
  const std::vector<std::string>& said = reporter_.messages[std::string(kReconnectTopic)];
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(std::count(said.begin(), said.end(), said.front()), static_cast<long>(said.size()));
  EXPECT_NE(said.front().find("class not registered"), std::string::npos);
  // With no object to hand the picture to, the answer must be false, so the caller does not take
  // the user's picture for restored.
  EXPECT_FALSE(desktop->SetDesktopWallpaper("C:\\P\\Berge.jpg"));
}

}  // namespace
}  // namespace dayarc::platform
