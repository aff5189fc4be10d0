// The SystemParametersInfoW binding and the one-copy lock against the real
// (Wine) user settings. These change the user's wallpaper and hold
// Local\dayarc, so they run one at a time and put back what they found.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "platform/windows/win32.h"

#include <map>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/instance_lock.h"
#include "platform/windows/wallpaper_style.h"
#include "platform/windows/wallpaper_token.h"
#include "platform/windows/windows_desktop.h"

namespace dayarc::platform {
namespace {

using namespace windows_desktop;

// Keeps what is said; a topic cleared is forgotten, as the sink forgets it.
class TClearingReporter final : public TReporter {
 public:
  void Report(std::string_view topic, std::string_view message) override {
    messages[std::string(topic)].push_back(std::string(message));
  }
  void Clear(std::string_view topic) override { messages.erase(std::string(topic)); }

  std::map<std::string, std::vector<std::string>> messages;
};

TDesktopLayout TwoMonitors() {
  TDesktopLayout layout;
  layout.Monitors = {TMonitor{"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true},
                     TMonitor{"\\\\.\\DISPLAY2", {1920, 0, 1280, 1024}, false}};
  layout.Canvas = {0, 0, 3200, 1080};
  return layout;
}

const TWallpaperStyle kUsersStyle{TRegistryText{true, "10"}, TRegistryText{true, "1"}};

class WallpaperSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_path_ = SystemWallpaperPath();
    saved_style_ = ReadWallpaperStyle();
    ASSERT_TRUE(WriteWallpaperStyle(kUsersStyle, nullptr));
    ASSERT_TRUE(SetSystemWallpaper(kUsersPicture, SilentReporter()));
  }
  void TearDown() override {
    ForgetUsersStyle();
    WriteWallpaperStyle(saved_style_, nullptr);
    SetSystemWallpaper(saved_path_, SilentReporter());
  }

  static constexpr const char* kUsersPicture = "C:/users/Public/Pictures/Zürich am Abend.jpg";
  std::string saved_path_;
  TWallpaperStyle saved_style_;
  TClearingReporter reporter_;
};

TEST_F(WallpaperSettingTest, OneMonitorIsSetAsItAlwaysWas) {
  const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(reporter_, "test");
  const std::string previous = desktop->GetDesktopWallpaper();
  EXPECT_EQ(previous, kUsersPicture);

  desktop->SetWallpapers(SingleMonitorLayout(TScreenSize{1366, 768}), {"Z:/tmp/dayarc Ω/Wallpaper.bmp"});
  EXPECT_EQ(SystemWallpaperPath(), "Z:/tmp/dayarc Ω/Wallpaper.bmp");
  EXPECT_EQ(ReadWallpaperStyle(), kUsersStyle);

  desktop->SetDesktopWallpaper(previous);
  EXPECT_EQ(SystemWallpaperPath(), kUsersPicture);
  EXPECT_EQ(ReadWallpaperStyle(), kUsersStyle);
  EXPECT_TRUE(reporter_.messages.empty());

  desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
  EXPECT_EQ(SystemWallpaperPath(), "");
}

// The system's own type, as stored by the registry itself.
DWORD StoredType(const wchar_t* name) {
  DWORD type = REG_NONE;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                   nullptr) != ERROR_SUCCESS) {
    return REG_NONE;
  }
  return type;
}

TEST_F(WallpaperSettingTest, SeveralMonitorsSpanThePictureAndHandTheUsersFittingBack) {
  const TWallpaperStyle missing{};
  // Stored by a tool or a policy script in a type of its own: handed back
  // in that type.
  const TWallpaperStyle dword{TRegistryText{true, "10", kRegistryDword}, TRegistryText{true, "1", kRegistryDword}};
  const TWallpaperStyle other{TRegistryText{true, "%STYLE%", kRegistryExpandString},
                              TRegistryText{true, "0100ff", REG_BINARY}};
  for (const TWallpaperStyle& users : {kUsersStyle, missing, dword, other}) {
    SCOPED_TRACE(users.WallpaperStyle.Value);
    ASSERT_TRUE(WriteWallpaperStyle(users, nullptr));
    const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(reporter_, "test");
    const std::string previous = desktop->GetDesktopWallpaper();

    desktop->SetWallpapers(TwoMonitors(), {"C:/Temp/Wallpaper.bmp"});
    EXPECT_EQ(SystemWallpaperPath(), "C:/Temp/Wallpaper.bmp");
    EXPECT_EQ(ReadWallpaperStyle(), kSpannedStyle);

    // Down to one monitor: shown as it always was, in the user's fitting.
    desktop->SetWallpapers(SingleMonitorLayout(TScreenSize{1920, 1080}), {"C:/Temp/Wallpaper.bmp"});
    EXPECT_EQ(ReadWallpaperStyle(), users);
    desktop->SetWallpapers(TwoMonitors(), {"C:/Temp/Wallpaper.bmp"});
    EXPECT_EQ(ReadWallpaperStyle(), kSpannedStyle);

    desktop->SetDesktopWallpaper(previous);
    EXPECT_EQ(SystemWallpaperPath(), kUsersPicture);
    EXPECT_EQ(ReadWallpaperStyle(), users);
    EXPECT_EQ(StoredType(L"WallpaperStyle"), users.WallpaperStyle.Present ? users.WallpaperStyle.Type : REG_NONE);
    EXPECT_EQ(StoredType(L"TileWallpaper"), users.TileWallpaper.Present ? users.TileWallpaper.Type : REG_NONE);
    EXPECT_TRUE(reporter_.messages.empty());
  }
}

TEST_F(WallpaperSettingTest, TheTokenCarriesTheFittingIntoALaterRun) {
  std::string token;
  {
    const std::unique_ptr<TDesktop> first_run = NewSystemParametersDesktop(reporter_, "test");
    first_run->SetWallpapers(TwoMonitors(), {"C:/Temp/Wallpaper.bmp"});
    // Another program shows the user's picture over the spanned fitting:
    // what is kept of it carries the user's own fitting.
    SetSystemWallpaper(kUsersPicture, reporter_);
    token = first_run->GetDesktopWallpaper();
    // Ended without its exit path: the spanned fitting stays behind.
  }
  const std::optional<TSavedWallpaper> saved = ParseWallpaperToken(token);
  ASSERT_TRUE(saved.has_value()) << token;
  EXPECT_EQ(saved->Style, kUsersStyle);
  EXPECT_EQ(ReadWallpaperStyle(), kSpannedStyle);

  const std::unique_ptr<TDesktop> later_run = NewSystemParametersDesktop(reporter_, "test");
  SetSystemWallpaper("C:/Temp/Wallpaper.bmp", reporter_);
  EXPECT_TRUE(later_run->SetDesktopWallpaper(token));
  EXPECT_EQ(ReadWallpaperStyle(), kUsersStyle);
  EXPECT_EQ(SystemWallpaperPath(), kUsersPicture);
}

TEST_F(WallpaperSettingTest, ARunKilledAfterASecondMonitorCameStillHandsTheFittingBack) {
  struct TCase {
    const char* what;
    std::optional<TWallpaperStyle> changed_meanwhile;
    TWallpaperStyle expected;
  };
  const TWallpaperStyle users_later{TRegistryText{true, "6"}, TRegistryText{true, "0"}};
  const TCase cases[] = {
      {"the spanned fitting still in place", std::nullopt, kUsersStyle},
      {"the user chose another fitting since", users_later, users_later},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteWallpaperStyle(kUsersStyle, nullptr));
    std::string previous;
    {
      const std::unique_ptr<TDesktop> first_run = NewSystemParametersDesktop(reporter_, "test");
      // Taken at the start, with one monitor: the path alone.
      previous = first_run->GetDesktopWallpaper();
      ASSERT_EQ(previous, kUsersPicture);
      first_run->SetWallpapers(TwoMonitors(), {"C:/Temp/Wallpaper.bmp"});
      ASSERT_EQ(ReadWallpaperStyle(), kSpannedStyle);
      // Killed here.
    }
    if (c.changed_meanwhile) {
      ASSERT_TRUE(WriteWallpaperStyle(*c.changed_meanwhile, nullptr));
    }
    const std::unique_ptr<TDesktop> later_run = NewSystemParametersDesktop(reporter_, "test");
    later_run->SetWallpapers(TwoMonitors(), {"C:/Temp/Wallpaper.bmp"});
    later_run->SetDesktopWallpaper(previous);
    EXPECT_EQ(ReadWallpaperStyle(), c.expected);
    EXPECT_EQ(SystemWallpaperPath(), kUsersPicture);
    EXPECT_FALSE(KeptUsersStyle().has_value());
    EXPECT_TRUE(reporter_.messages.empty());
  }
}

TEST_F(WallpaperSettingTest, APathTheSettingCannotHoldIsSaidOnceAndNotCut) {
  const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(reporter_, "test");
  const std::string folder = "C:/" + std::string(250, 'd');
  desktop->SetWallpapers(SingleMonitorLayout(TScreenSize{1366, 768}), {folder + "/Wallpaper.bmp"});
  desktop->SetWallpapers(SingleMonitorLayout(TScreenSize{1366, 768}), {folder + "/Wallpaper.bmp"});
  EXPECT_EQ(SystemWallpaperPath(), kUsersPicture);
  const std::vector<std::string>& said = reporter_.messages[std::string(kLongPathTopic)];
  ASSERT_EQ(said.size(), 2u);  // the sink shows the same line once
  EXPECT_EQ(said[0], said[1]);
  EXPECT_NE(said[0].find(folder + "/Wallpaper.bmp"), std::string::npos);
  EXPECT_NE(said[0].find("259"), std::string::npos);
  EXPECT_NE(said[0].find("267"), std::string::npos);

  // A name that fits again clears it.
  desktop->SetWallpapers(SingleMonitorLayout(TScreenSize{1366, 768}), {"C:/Temp/Wallpaper.bmp"});
  EXPECT_EQ(reporter_.messages.count(std::string(kLongPathTopic)), 0u);
  EXPECT_EQ(SystemWallpaperPath(), "C:/Temp/Wallpaper.bmp");
}

TEST(InstanceLockTest, ASecondCopyIsToldTheFirstOnesProcess) {
  TLockResult first = AcquireInstanceLock();
  ASSERT_NE(first.Lock, nullptr) << first.Problem;
  EXPECT_FALSE(first.HeldByOther);

  const TLockResult second = AcquireInstanceLock();
  EXPECT_EQ(second.Lock, nullptr);
  EXPECT_TRUE(second.HeldByOther);
  EXPECT_EQ(second.OtherProcess, std::to_string(GetCurrentProcessId()));
  EXPECT_TRUE(second.Problem.empty());

  first.Lock.reset();
  const TLockResult again = AcquireInstanceLock();
  EXPECT_NE(again.Lock, nullptr);
  EXPECT_FALSE(again.HeldByOther);
}

TEST_F(WallpaperSettingTest, TheHandBackSaysWhetherTheSettingNowHoldsThePicture) {
  const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(reporter_, "test");
  desktop->SetWallpapers(TwoMonitors(), {"C:/Temp/Wallpaper.bmp"});
  // A name the setting cannot hold: the frame stays, and the caller knows.
  const std::string too_long = "C:/" + std::string(300, 'p') + ".jpg";
  EXPECT_FALSE(desktop->SetDesktopWallpaper(too_long));
  EXPECT_EQ(SystemWallpaperPath(), "C:/Temp/Wallpaper.bmp");
  EXPECT_FALSE(desktop->SetDesktopWallpaper("windows-wallpaper:\nWallpaper=C:\\x.jpg\nPosition=fill"));
  EXPECT_TRUE(desktop->SetDesktopWallpaper(kUsersPicture));
  EXPECT_EQ(SystemWallpaperPath(), kUsersPicture);
  // No picture at all is a wallpaper too.
  EXPECT_TRUE(desktop->SetDesktopWallpaper(desktop->NeutralWallpaper()));
  EXPECT_EQ(SystemWallpaperPath(), "");
}

// A value of the user's registry set for one test and put back after it.
class TScopedRegistryValue {
 public:
  TScopedRegistryValue(const wchar_t* key, const wchar_t* name) : key_(key), name_(name) {
    HKEY made = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_READ, nullptr, &made, nullptr) == ERROR_SUCCESS) {
      RegCloseKey(made);
    }
    DWORD size = 0;
    had_ = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, nullptr, &size) == ERROR_SUCCESS;
    if (had_) {
      data_.resize(size);
      RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, data_.data(), &size);
    }
  }
  ~TScopedRegistryValue() {
    if (had_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, type_, data_.data(), static_cast<DWORD>(data_.size()));
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
    }
  }
  void SetText(const std::wstring& text) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  void SetNumber(DWORD number) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, REG_DWORD, &number, sizeof(number));
  }
  void Delete() { RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_); }

 private:
  const wchar_t* key_;
  const wchar_t* name_;
  bool had_ = false;
  DWORD type_ = REG_NONE;
  std::vector<unsigned char> data_;
};

TEST_F(WallpaperSettingTest, APolicySlideshowOrSpotlightIsNotPaintedOverNorItsCacheHandedBack) {
  TScopedRegistryValue policy(L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", L"Wallpaper");
  TScopedRegistryValue background(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers",
                                  L"BackgroundType");
  policy.Delete();
  background.SetNumber(0);
  const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(reporter_, "test");
  EXPECT_EQ(desktop->PaintingBlocked(), "");

  policy.SetText(L"C:\\Corp\\brand.jpg");
  EXPECT_NE(desktop->PaintingBlocked().find("C:\\Corp\\brand.jpg"), std::string::npos) << desktop->PaintingBlocked();
  policy.Delete();

  // What the setting names during a slideshow is the cache of its current
  // picture.
  const std::string cache = "C:/users/x/AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper";
  ASSERT_TRUE(SetSystemWallpaper(cache, SilentReporter()));
  for (const DWORD type : {DWORD{2}, DWORD{3}}) {
    SCOPED_TRACE(type);
    background.SetNumber(type);
    EXPECT_NE(desktop->PaintingBlocked(), "");
    const std::string value = desktop->GetDesktopWallpaper();
    EXPECT_EQ(value.find("TranscodedWallpaper"), std::string::npos) << value;
    EXPECT_NE(desktop->DescribeWallpaper(value).find(type == 2 ? "slideshow" : "Spotlight"), std::string::npos);
    // Handed back while it still runs: nothing to do, nothing touched.
    EXPECT_TRUE(desktop->SetDesktopWallpaper(value));
    EXPECT_EQ(SystemWallpaperPath(), cache);
    // The user left it for no picture meanwhile: that is what comes back.
    background.SetNumber(1);
    EXPECT_EQ(desktop->PaintingBlocked(), "");
    EXPECT_TRUE(desktop->SetDesktopWallpaper(value));
    EXPECT_EQ(SystemWallpaperPath(), "");
    ASSERT_TRUE(SetSystemWallpaper(cache, SilentReporter()));
  }
}

TEST_F(WallpaperSettingTest, HighContrastStopsThePaintingUntilItIsOff) {
  HIGHCONTRASTW before{};
  before.cbSize = sizeof(before);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(before), &before, 0));
  HIGHCONTRASTW on = before;
  on.dwFlags |= HCF_HIGHCONTRASTON;
  on.lpszDefaultScheme = nullptr;
  if (!SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(on), &on, 0) || !HighContrastOn()) {
    GTEST_SKIP() << "high contrast cannot be switched on here";
  }
  const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(reporter_, "test");
  const std::string blocked = desktop->PaintingBlocked();
  HIGHCONTRASTW off = before;
  off.dwFlags &= ~static_cast<DWORD>(HCF_HIGHCONTRASTON);
  off.lpszDefaultScheme = nullptr;
  SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(off), &off, 0);
  EXPECT_NE(blocked.find("High contrast"), std::string::npos) << blocked;
  EXPECT_EQ(desktop->PaintingBlocked(), "");
}

// Our own frame is named by its path alone while several monitors span it,
// so that the user's-choice rule knows it for ours.
TEST_F(WallpaperSettingTest, OurFrameIsToldByItsPathAloneAndTheUsersPictureWithItsFitting) {
  const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(reporter_, "test");
  desktop->SetWallpapers(TwoMonitors(), {"C:/Temp/Wallpaper.bmp"});
  EXPECT_EQ(desktop->GetDesktopWallpaper(), "C:/Temp/Wallpaper.bmp");
  // Another program sets a picture.
  ASSERT_TRUE(SetSystemWallpaper("C:/Pictures/mine.jpg", SilentReporter()));
  const std::optional<TSavedWallpaper> users = ParseWallpaperToken(desktop->GetDesktopWallpaper());
  ASSERT_TRUE(users.has_value());
  EXPECT_EQ(users->Path, "C:/Pictures/mine.jpg");
  EXPECT_EQ(users->Style, kUsersStyle);
}

// The desktop may keep a picture by its name: each frame goes under the
// other of two names, the file itself and a hard link beside it, and the
// older link goes once the new name is set.
TEST_F(WallpaperSettingTest, FramesAlternateBetweenTwoNamesAndTheOlderLinkGoes) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("dayarc names " + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder);
  const std::string file = folder.generic_string() + "/Wallpaper.bmp";
  const std::string link = folder.generic_string() + "/.dayarc-2-Wallpaper.bmp";
  std::FILE* made = _wfopen(fs::path(file).wstring().c_str(), L"wb");
  ASSERT_NE(made, nullptr);
  std::fputs("BM", made);
  std::fclose(made);
  {
    const std::unique_ptr<TDesktop> desktop = NewSystemParametersDesktop(reporter_, "test");
    const std::string previous = desktop->GetDesktopWallpaper();
    const char* const expected[] = {"file", "link", "file", "link"};
    for (const char* name : expected) {
      SCOPED_TRACE(name);
      desktop->SetWallpapers(SingleMonitorLayout(TScreenSize{1366, 768}), {file});
      const bool linked = std::string(name) == "link";
      EXPECT_EQ(SystemWallpaperPath(), linked ? link : file);
      EXPECT_EQ(fs::exists(link), linked);
      // Either name is our frame, told by the file's own name.
      EXPECT_EQ(desktop->GetDesktopWallpaper(), file);
    }
    // The user's picture back: no name of ours is left.
    EXPECT_TRUE(desktop->SetDesktopWallpaper(previous));
    EXPECT_FALSE(fs::exists(link));
    // A run killed while its link was shown: the next run knows it as its
    // frame.
    desktop->SetWallpapers(SingleMonitorLayout(TScreenSize{1366, 768}), {file});
    desktop->SetWallpapers(SingleMonitorLayout(TScreenSize{1366, 768}), {file});
    ASSERT_EQ(SystemWallpaperPath(), link);
  }
  const std::unique_ptr<TDesktop> next_run = NewSystemParametersDesktop(reporter_, "test");
  EXPECT_EQ(next_run->GetDesktopWallpaper(), file);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// What an installer sees: it waits on the mutex, which wakes it only once
// the running copy has let go of its lock at the very end of its exit path.
TEST(InstanceLockTest, AWaitOnTheLockEndsOnlyWhenTheRunningCopyLetsGo) {
  TLockResult first = AcquireInstanceLock();
  ASSERT_NE(first.Lock, nullptr) << first.Problem;
  DWORD while_held = WAIT_FAILED;
  DWORD after = WAIT_FAILED;
  HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread installer([&] {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\dayarc");
    if (!mutex) return;
    while_held = WaitForSingleObject(mutex, 200);
    SetEvent(released);
    after = WaitForSingleObject(mutex, 60000);
    if (after == WAIT_OBJECT_0 || after == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  WaitForSingleObject(released, 60000);
  first.Lock.reset();
  installer.join();
  CloseHandle(released);
  EXPECT_EQ(while_held, static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(after == WAIT_OBJECT_0 || after == WAIT_ABANDONED) << after;
}

TEST(InstanceLockTest, ANameTakenByAnotherKindOfObjectIsSaidAndNotRunBlind) {
  HANDLE squatter = CreateEventW(nullptr, TRUE, FALSE, L"Local\\dayarc");
  ASSERT_NE(squatter, nullptr);
  const TLockResult result = AcquireInstanceLock();
  CloseHandle(squatter);
  EXPECT_EQ(result.Lock, nullptr);
  EXPECT_FALSE(result.HeldByOther);
  EXPECT_TRUE(result.Blind);
  EXPECT_NE(result.Problem.find("Local\\dayarc"), std::string::npos) << result.Problem;
}

}  // namespace
}  // namespace dayarc::platform
