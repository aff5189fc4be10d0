// The hidden window and the wait: the wakes the system's messages give, the
// polite stops, and the end of the session.
#include <gtest/gtest.h>

#include "platform/windows/win32.h"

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

}  // namespace
}  // namespace dayarc::platform
