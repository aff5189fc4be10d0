// The Windows theme unit against a recorded store: the two Personalize
// values it reads, sets and puts back (a value that was not there is
// removed again), and the broadcast after each change.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/theme_personalize.h"
#include "tests/windows/recording_reporter.h"

namespace dayarc::platform {
namespace {

using namespace windows_desktop;

// A map plays the part of the Personalize key, and three callbacks over it are handed to the theme
// unit as its store. Writes and broadcasts go into one list in the order they happen, so a test
// can check that a broadcast follows the pair of values it belongs to; reads leave no trace there.
// The callbacks capture this struct by address, so it must neither move nor die before the theme
// that uses them. The tests take the text from Current as the user's state, pass it to Show, and
// give it back to Restore.
struct TRecordedStore {
  std::map<std::wstring, uint32_t> values;
  std::vector<std::string> calls;
  std::string read_problem;

  TPersonalizeStore Store() {
    TPersonalizeStore store;
    store.Read = [this](const std::wstring& name, std::string* problem) -> std::optional<uint32_t> {
      // A failed read and an absent value both give nullopt; only the text in problem tells them
      // apart. The failure comes first, so it hides values that are in the map.
      if (!read_problem.empty()) {
        *problem = read_problem;
        return std::nullopt;
      }
      const auto found = values.find(name);
      return found == values.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    };
    store.Write = [this](const std::wstring& name, std::optional<uint32_t> value) -> std::string {
      // Copies character by character, which keeps the name intact only while it is plain ASCII,
      // as both value names are.
      const std::string narrow(name.begin(), name.end());
      if (value) {
        values[name] = *value;
        calls.push_back("set " + narrow + " " + std::to_string(*value));
      } else {
        // Erasing a name that is not in the map does nothing, yet the call is still recorded as a
        // delete.
        values.erase(name);
        calls.push_back("delete " + narrow);
      }
      return std::string();
    };
    store.Broadcast = [this] { calls.push_back("broadcast ImmersiveColorSet"); };
    return store;
  }
};

TEST(PersonalizeTheme, BothValuesSwitchAndComeBack) {
  TRecordedStore recorded;
  recorded.values = {{L"AppsUseLightTheme", 1}, {L"SystemUsesLightTheme", 0}};
  TRecordingReporter reporter;
  const auto theme = CreatePersonalizeTheme(reporter, recorded.Store());
  EXPECT_EQ(theme->Name(), "windows");
  const std::string user = theme->Current();
  EXPECT_EQ(user, "windows\t1\t0");
  EXPECT_TRUE(theme->Show(TThemeMode::Dark, user, {}));
  EXPECT_EQ(theme->Current(), "windows\t0\t0");
  EXPECT_TRUE(theme->Show(TThemeMode::Light, user, {}));
  EXPECT_EQ(theme->Current(), "windows\t1\t1");
  // The user's two values differ (1 and 0), so a hand-back that swapped them would show in the
  // calls below.
  EXPECT_TRUE(theme->Restore(user));
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{
                                "set AppsUseLightTheme 0", "set SystemUsesLightTheme 0", "broadcast ImmersiveColorSet",
                                "set AppsUseLightTheme 1", "set SystemUsesLightTheme 1", "broadcast ImmersiveColorSet",
                                "set AppsUseLightTheme 1", "set SystemUsesLightTheme 0", "broadcast ImmersiveColorSet"}));
  EXPECT_TRUE(reporter.messages.empty());
}

TEST(PersonalizeTheme, ValuesThatWereNotThereAreRemovedAgain) {
  TRecordedStore recorded;
  TRecordingReporter reporter;
  const auto theme = CreatePersonalizeTheme(reporter, recorded.Store());
  const std::string user = theme->Current();
  // A dash marks an absent value, which keeps it apart from a stored 0.
  EXPECT_EQ(user, "windows\t-\t-");
  theme->Show(TThemeMode::Dark, user, {});
  // Drops the writes made by Show, so that the list below holds what Restore did and nothing else.
  recorded.calls.clear();
  EXPECT_TRUE(theme->Restore(user));
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"delete AppsUseLightTheme", "delete SystemUsesLightTheme",
                                                      "broadcast ImmersiveColorSet"}));
  EXPECT_TRUE(recorded.values.empty());
}

TEST(PersonalizeTheme, DamagedValuesAndReadFailuresAreSaid) {
  TRecordedStore recorded;
  TRecordingReporter reporter;
  const auto theme = CreatePersonalizeTheme(reporter, recorded.Store());
  // In turn: another desktop's text, a missing second value, a value that is no number, and one
  // above the 32-bit limit of 4294967295. The last has a valid first value, so writing before the
  // whole text is checked would leave a call behind.
  for (const char* damaged : {"gnome\t'default'\t'Adwaita'", "windows\t1", "windows\tx\t1", "windows\t1\t99999999999"}) {
    EXPECT_FALSE(theme->Restore(damaged)) << damaged;
  }
  EXPECT_TRUE(recorded.calls.empty());
  recorded.read_problem = "Access is denied.";
  // Empty text means the state is unknown, unlike the dashes of values known to be absent.
  EXPECT_EQ(theme->Current(), "");
  EXPECT_EQ(reporter.messages["theme-windows"].size(), 4u);
  // A failed read has a topic of its own: the set that follows in the same
  // frame does not clear it.
  ASSERT_EQ(reporter.messages["theme-windows-read"].size(), 1u);
  EXPECT_EQ(reporter.messages["theme-windows-read"].back(),
            "Cannot read AppsUseLightTheme of the Personalize key: Access is denied.");
}

}  // namespace
}  // namespace dayarc::platform
