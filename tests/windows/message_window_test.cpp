// The hidden window and the wait: the wakes the system's messages give, the
// polite stops, and the end of the session.
#include <gtest/gtest.h>

#include "platform/windows/win32.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/desktop.h"
#include "platform/stop_requests.h"
#include "platform/windows/message_window.h"
#include "platform/windows/stop_requests.h"

namespace dayarc::platform {
namespace {

using namespace windows_desktop;
using namespace std::chrono_literals;
using std::chrono::system_clock;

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

  // Several at once (both served before the wait looks): the layout first,
  // and the rest are not told again.
  SendMessageW(window.Handle(), WM_TIMECHANGE, 0, 0);
  SendMessageW(window.Handle(), WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 60s), TWake::LayoutChanged);
  EXPECT_EQ(window.WaitUntil(system_clock::now() - 1s), TWake::Due);
  EXPECT_FALSE(PoliteStopRequested());
}

TEST(MessageWindowTest, TheDesktopsWallpaperNewsIsToldAsAWallpaperChange) {
  TMessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  const wchar_t area[] = L"Control Panel\\Desktop";
  for (const UINT action : {UINT{SPI_SETDESKWALLPAPER}, UINT{SPI_SETHIGHCONTRAST}}) {
    SCOPED_TRACE(action);
    std::thread sender([&] {
      std::this_thread::sleep_for(100ms);
      SendMessageW(window.Handle(), WM_SETTINGCHANGE, action, reinterpret_cast<LPARAM>(area));
    });
    EXPECT_EQ(window.WaitUntil(system_clock::now() + 60s), TWake::WallpaperChanged);
    sender.join();
  }
  // Another setting is no news of the wallpaper.
  SendMessageW(window.Handle(), WM_SETTINGCHANGE, SPI_SETMOUSESPEED, 0);
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 200ms), TWake::Due);
}

TEST(MessageWindowTest, ANewExplorerAsksForANewFrameAndIsToldOnce) {
  TMessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  EXPECT_FALSE(window.TakeShellRestart());
  // What Explorer broadcasts when it starts.
  SendMessageW(window.Handle(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 60s), TWake::LayoutChanged);
  EXPECT_TRUE(window.TakeShellRestart());
  EXPECT_FALSE(window.TakeShellRestart());
}

TEST(MessageWindowTest, ACancelledLogOffChangesNothing) {
  TMessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  // The question is answered at once and is no stop: the user may cancel.
  EXPECT_EQ(SendMessageW(window.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(SendMessageW(window.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_FALSE(PoliteStopRequested());
  // The log-off was cancelled.
  EXPECT_EQ(SendMessageW(window.Handle(), WM_ENDSESSION, FALSE, 0), 0);
  EXPECT_FALSE(PoliteStopRequested());
  EXPECT_EQ(window.WaitUntil(system_clock::now() + 200ms), TWake::Due);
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

// The end of the session as the system tells it: WM_ENDSESSION sent from
// another thread while the program's main thread runs. The handler must not
// return before the exit path is over, or the system ends the process in
// its middle.
std::atomic<bool> exit_path_over{false};
HWND session_window = nullptr;

void SlowExitPath() {
  std::fputs("exit path started\n", stderr);
  // A wallpaper change is broadcast, to the hidden window too, while its
  // thread waits for this very exit path.
  const wchar_t area[] = L"Control Panel\\Desktop";
  SendMessageW(session_window, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, reinterpret_cast<LPARAM>(area));
  std::this_thread::sleep_for(300ms);
  std::fputs("exit path finished\n", stderr);
  exit_path_over.store(true);
}

void EndTheSession(HWND window) {
  SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  if (!exit_path_over.load()) {
    std::fputs("WM_ENDSESSION returned before the exit path was over\n", stderr);
    std::_Exit(9);
  }
}

// As the program: the window is made before its exit path is registered,
// and the main thread waits for a stop and then takes its exit path.
void RunUntilTheSessionEnds(bool exit_path_already_running) {
  auto* window = new TMessageWindow;  // as the program's, it outlives the exit path
  session_window = window->Handle();
  std::atexit(SlowExitPath);
  if (exit_path_already_running) {
    // The session ends while the exit path of a polite stop runs.
    std::thread([] {
      std::this_thread::sleep_for(100ms);
      EndTheSession(session_window);
    }).detach();
    std::exit(0);
  }
  std::thread([] { EndTheSession(session_window); }).detach();
  if (window->WaitUntil(system_clock::now() + 60s) != TWake::Stop) std::_Exit(8);
  std::exit(0);
}

TEST(MessageWindowDeathTest, TheEndedSessionWaitsForTheWholeExitPath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunUntilTheSessionEnds(false), ::testing::ExitedWithCode(0),
              "exit path started\\s+exit path finished");
}

TEST(MessageWindowDeathTest, TheSessionsEndDuringTheExitPathWaitsForItToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunUntilTheSessionEnds(true), ::testing::ExitedWithCode(0),
              "exit path started\\s+exit path finished");
}

TEST(MessageWindowDeathTest, TheEndedSessionAsksForAStopAndDoesNotWaitForEver) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TMessageWindow window;
        // No exit path comes: the handler gives up within its time.
        SendMessageW(window.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        std::_Exit(PoliteStopRequested() ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dayarc::platform
