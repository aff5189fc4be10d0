// Config.ini read again while running: what is said, what takes effect and
// what is kept when the file is not fit to be read.
#include "app/config_reload.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace dayarc {
namespace {

namespace fs = std::filesystem;

// ISO 8859-1, as the file beside the program is written.
constexpr const char* kZurich = "Latitude = 47\xB0" "22'N\r\nLongitude = 8\xB0" "33'E\r\nUpdateDelay = 10\r\n";
constexpr const char* kSantiago = "Latitude = 33\xB0" "27'S\r\nLongitude = 70\xB0" "40'W\r\nUpdateDelay = 10\r\n";
constexpr const char* kSantiagoEvery5 = "Latitude = 33\xB0" "27'S\r\nLongitude = 70\xB0" "40'W\r\nUpdateDelay = 5\r\n";
// Only the latitude is unreadable. The delay of 1 is valid and differs from the other files, so
// applying just the good lines would show up when the settings are compared.
constexpr const char* kBroken = "Latitude = banana\r\nLongitude = 70\xB0" "40'W\r\nUpdateDelay = 1\r\n";

// Reads from the current position to the end. Reaching the end sets the stream's end-of-file mark,
// which is cleared so that the stream can be used again.
std::string Drain(std::FILE* file) {
  std::fflush(file);
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
  std::clearerr(file);
  return text;
}

// Gives each test its own folder, Config.ini path and two temporary streams for the log.
// UpdateDelay and Latitude are globals that the fixture does not reset, so each test first saves a
// file and calls TConfig::Read, and only then makes its TConfigReload.
class ConfigReloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dayarc-reload-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
    // buffer, and root_ is taken from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    file_ = (root_ / "Config.ini").string();
    out_ = std::tmpfile();
    err_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(out_);
    std::fclose(err_);
    fs::remove_all(root_);
  }
  // Binary mode keeps the \r\n endings as written. The temporary stream closes at the end of the
  // statement, so the file is complete before the reload reads it.
  void Save(const char* text) { std::ofstream(file_, std::ios::binary | std::ios::trunc) << text; }
  // Reads both streams from where the last call left them.
  std::string Out() { return Next(out_, out_at_); }
  std::string Err() { return Next(err_, err_at_); }

  fs::path root_;
  std::string file_;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;

 private:
  // The log writes to the same stream that is read here, so the position is moved explicitly to
  // the first unread byte. Reading to the end leaves the position where the next message belongs.
  // After a first message of 34 bytes, at goes from 0 to 34.
  std::string Next(std::FILE* file, long& at) {
    std::fflush(file);
    std::fseek(file, at, SEEK_SET);
    const std::string text = Drain(file);
    at += static_cast<long>(text.size());
    return text;
  }
  long out_at_ = 0;
  long err_at_ = 0;
};

TEST_F(ConfigReloadTest, ACleanSaveSaysWhatChangedInTheReportsFormAndNothingWhenNothingDid) {
  Save(kZurich);
  const TConfigReport start = TConfig::Read(file_);
  // The messages of the first read are handed over as the ones already known, against which later
  // reads are judged.
  TConfigReload reload(file_, start.Messages);
  TMessageLog log(out_, err_);

  // Where the place comes from is the reader's to say, in its own words.
  const std::string from = " (from " + start.PlaceSource + ")\n";
  const struct {
    const char* what;
    const char* text;
    bool changed;
    std::string said;
  } saves[] = {
      {"a new place", kSantiago, true, "Place: 33.4500S 70.6667W" + from},
      {"the same file again", kSantiago, false, ""},
      {"a new pace", kSantiagoEvery5, true, "Pace: a new frame every 5 minutes\n"},
      {"both back", kZurich, true, "Place: 47.3667N 8.5500E" + from + "Pace: a new frame every 10 minutes\n"},
  };
  // The rows build on each other, as each save is compared with the settings the row before left
  // in force. Reordering them changes the expected text: the first row names no pace only because
  // both files say 10 minutes.
  for (const auto& save : saves) {
    Save(save.text);
    EXPECT_EQ(reload.Run(log), save.changed) << save.what;
    EXPECT_EQ(Out(), save.said) << save.what;
    EXPECT_EQ(Err(), "") << save.what;
  }
  // The file gives minutes and the global holds milliseconds, so 10 becomes 600000. The last row
  // went back to Zurich, which makes the latitude 47 + 22/60.
  EXPECT_EQ(UpdateDelay, 10 * 60000);
  EXPECT_NEAR(Latitude, 47.0 + 22.0 / 60.0, 1e-9);
}

TEST_F(ConfigReloadTest, ABrokenRemovedOrUnusableFileKeepsTheSettingsInForceAndSaysWhyOnce) {
  Save(kSantiago);
  const TConfigReport start = TConfig::Read(file_);
  TConfigReload reload(file_, start.Messages);
  TMessageLog log(out_, err_);
  // A copy taken before the first fault; every run below must leave the settings equal to it.
  const TSettings in_force = TSettings::InForce();

  const struct {
    const char* what;
    std::function<void()> act;
    const char* said;
  } cases[] = {
      {"a line that is not an angle", [&] { Save(kBroken); }, "Config.ini was not applied: "},
      {"removed", [&] { fs::remove(file_); }, "was removed; the settings in force stay"},
      {"a folder in its place", [&] { fs::create_directory(file_); }, "cannot be used: it is a folder"},
  };
  for (const auto& c : cases) {
    c.act();
    // The fault stays in place for three runs, and only the first may speak. No good file comes
    // between the cases, so a different fault must be reported even directly after another.
    for (int again = 0; again < 3; ++again) {
      EXPECT_FALSE(reload.Run(log)) << c.what;
      EXPECT_EQ(TSettings::InForce(), in_force) << c.what << ": the settings in force were not kept";
      const std::string said = Err();
      if (again == 0) {
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find(file_), std::string::npos) << c.what << ": the file is not named: " << said;
        // The first line break must also be the last character, which proves exactly one finished
        // line.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << c.what << ": not one line: " << said;
      } else {
        EXPECT_EQ(said, "") << c.what << ": said again";
      }
    }
    EXPECT_EQ(Out(), "") << c.what;
    // Frees the path for the next case, since the folder can only be created where no file stands.
    // remove_all copes with a file, a folder or nothing at all.
    fs::remove_all(file_);
  }
  // Never made anew while running.
  EXPECT_FALSE(fs::exists(file_));

  Save(kSantiagoEvery5);
  // Santiago was in force throughout, so only the pace differs and no place line is expected.
  EXPECT_TRUE(reload.Run(log));
  EXPECT_EQ(Out(), "Pace: a new frame every 5 minutes\n");
  EXPECT_EQ(Err(), "");
  // Fine again: the same fault later is said again.
  Save(kBroken);
  EXPECT_FALSE(reload.Run(log));
  EXPECT_NE(Err(), "");
}

TEST_F(ConfigReloadTest, ALineQuestionedAlreadyAtTheStartDoesNotHoldBackTheRestOfTheFile) {
  // Whatever the reader says of a letterless longitude, it said it at the
  // start too, and the copy runs with that reading.
  const char* questioned = "Latitude = 33\xB0" "27'S\r\nLongitude = 70.67\r\nUpdateDelay = 10\r\n";
  Save(questioned);
  const TConfigReport start = TConfig::Read(file_);
  TConfigReload reload(file_, start.Messages);
  TMessageLog log(out_, err_);
  std::string changed = questioned;
  // Both strings are 16 characters long, the new one padded with a space, so only the delay
  // changes. The questioned longitude line keeps its text and its line number.
  changed.replace(changed.find("UpdateDelay = 10"), 16, "UpdateDelay = 3 ");
  Save(changed.c_str());
  EXPECT_TRUE(reload.Run(log));
  EXPECT_EQ(Out(), "Pace: a new frame every 3 minutes\n");
  EXPECT_EQ(Err(), "");
}

// Judges reports built by hand, without touching a file. Each one is a copy of an earlier report
// with a few fields changed, so a change to read or missing carries over to those made from it.
TEST(JudgeReread, OnlyAFileReadWithoutNewMessagesReplacesTheSettings) {
  TConfigReport read;
  read.Source = read.File = "/home/ann/.config/dayarc/Config.ini";
  TConfigReport missing = read;
  missing.Source = BUILTIN_DEFAULTS;
  missing.FileMissing = true;
  TConfigReport locked = missing;
  // With the missing flag off, the same built-in source means a file that is there but cannot be
  // read, and the verdict must then give Reason.
  locked.FileMissing = false;
  locked.Reason = "Permission denied";
  TConfigReport questioned = read;
  questioned.Messages = {"Config.ini:2: \"Longitude = 70.67\": no hemisphere letter"};
  const struct {
    const char* what;
    TConfigReport report;
    std::vector<std::string> in_force;
    bool apply;
    const char* reason;
  } cases[] = {
      {"clean", read, {}, true, ""},
      {"clean, the old message gone", read, questioned.Messages, true, ""},
      {"a message the settings in force had", questioned, questioned.Messages, true, ""},
      {"a new message", questioned, {}, false, "Config.ini was not applied: Config.ini:2: \"Longitude = 70.67\""},
      {"removed", missing, {}, false, "Config.ini: /home/ann/.config/dayarc/Config.ini was removed"},
      {"unreadable", locked, {}, false,
       "Config.ini: /home/ann/.config/dayarc/Config.ini cannot be used: Permission denied; the settings in force stay"},
  };
  for (const auto& c : cases) {
    const TRereadVerdict verdict = JudgeReread(c.report, c.in_force);
    EXPECT_EQ(verdict.Apply, c.apply) << c.what;
    EXPECT_TRUE(verdict.Problem.starts_with(c.reason)) << c.what << ": " << verdict.Problem;
    // An applied row has an empty reason, which every text starts with, so the check above proves
    // nothing for it. This one makes sure that a problem is given exactly when the file is not
    // applied.
    EXPECT_EQ(verdict.Problem.empty(), c.apply) << c.what;
  }
}

TEST(SettingsChanges, OnlyWhatTheReportWouldShowDifferently) {
  // Longitude counts west as positive, so -8.55 is 8.55 east; the delay is in milliseconds.
  const TSettings zurich{47.3667, -8.55, 600000};
  const struct {
    const char* what;
    TSettings after;
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing", zurich, {}},
      {"less than the report shows", {47.36671, -8.55, 600000}, {}},
      {"the place", {-33.45, 70.6667, 600000}, {"Place: 33.4500S 70.6667W"}},
      {"the pace", {47.3667, -8.55, 90000}, {"Pace: a new frame every 90 s"}},
      {"no pause", {47.3667, -8.55, 0}, {"Pace: no pause between frames"}},
      {"both", {0.0, 0.0, 60000}, {"Place: 0.0000N 0.0000W", "Pace: a new frame every 1 minute"}},
  };
  // Places are compared as shown, to four decimals, so 47.36671 still reads 47.3667 and is no
  // change. A delay of 90000 is not a whole number of minutes and is given as 90 s, while 60000
  // becomes "1 minute". Zero degrees take the letters N and W.
  for (const auto& c : cases) EXPECT_EQ(SettingsChanges(zurich, c.after), c.lines) << c.what;
  // The optional third argument is added in brackets to the place line.
  EXPECT_EQ(SettingsChanges(zurich, {-33.45, 70.6667, 600000}, "Place on line 1"),
            std::vector<std::string>{"Place: 33.4500S 70.6667W (from Place on line 1)"});
  EXPECT_EQ(SettingsChanges(zurich, zurich, "Place on line 1"), std::vector<std::string>{})
      << "the same place from elsewhere is no change";
}

}  // namespace
}  // namespace dayarc
