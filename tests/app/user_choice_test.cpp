/*
 * Plays a user changing the wallpaper while dayarc paints, and checks whether TUserChoice lets the
 * next frame through. A test sets what the desktop double shows, calls MayPaint, and looks at the
 * answer, the reporter's messages and previous, the picture to hand back. That string belongs to
 * the test and is rewritten through the calls when a new choice is found. Order matters: Accept
 * marks the picture found at the start, seeing our own frame ends that allowance, and Resume lifts
 * a pause.
 */
#include "app/user_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/saved_wallpaper.h"

namespace dayarc {
namespace {

namespace fs = std::filesystem;

// Shows what the test puts in Shown; "dead:..." stands for a value naming a
// file that is gone.
class TChoiceDesktop final : public platform::TDesktop {
 public:
  std::string Shown;
  // Counts the reads, so a test can show that a paused choice leaves the desktop alone.
  int Reads = 0;

  std::string Name() const override { return "double"; }
  platform::TDesktopLayout Layout() override { return platform::SingleMonitorLayout({4, 3}); }
  bool SetDesktopWallpaper(const std::string& value) override {
    Shown = value;
    return true;
  }
  std::string GetDesktopWallpaper() override {
    ++Reads;
    return Shown;
  }
  std::string NeutralWallpaper() override { return "double-default"; }
  // Adds the dead values to the base class's own rule instead of replacing it.
  bool NamesNoPicture(const std::string& value) override {
    return TDesktop::NamesNoPicture(value) || value.starts_with("dead:");
  }
  // The brackets show in a message that the value went through here and was not printed raw.
  std::string DescribeWallpaper(const std::string& value) override { return "<" + value + ">"; }
  void PollMessages() override {}
  platform::TWake WaitUntil(std::chrono::system_clock::time_point) override { return platform::TWake::Due; }
  bool StopRequested() override { return false; }
};

// Swallows a message that repeats the last one of its topic until Clear drops the topic, so the
// size of Said tells whether something was said again.
class TTopicReporter final : public platform::TReporter {
 public:
  // Every message said, with its topic.
  std::vector<std::pair<std::string, std::string>> Said;
  // The last message of each topic not yet cleared; std::less<> lets Clear look up a string_view
  // without building a string.
  std::map<std::string, std::string, std::less<>> Open;
  void Report(std::string_view topic, std::string_view message) override {
    auto [it, added] = Open.try_emplace(std::string(topic), message);
    if (!added && it->second == message) return;
    it->second = message;
    Said.emplace_back(topic, message);
  }
  void Clear(std::string_view topic) override {
    if (auto it = Open.find(topic); it != Open.end()) Open.erase(it);
  }
};

class UserChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the string must be writable and is read after the
    // call.
    std::string pattern = (fs::temp_directory_path() / "dayarc-choice-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    own_ = (root_ / "Wallpaper.bmp").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Not made by SetUp: tests that expect a saved file create it, and the last one puts a plain
  // file there.
  std::string State() const { return (root_ / "state").string(); }
  // Reads with a silent reporter, so looking at the file adds nothing to Said.
  std::optional<TSavedWallpaper> Saved() { return ReadSavedWallpaper(State(), platform::SilentReporter()); }

  fs::path root_;
  std::string own_;
  TChoiceDesktop desktop_;
  TTopicReporter reporter_;
};

TEST_F(UserChoiceTest, APictureOfTheUsersPausesPaintingIsKeptAndSaidOnce) {
  fs::create_directories(State());
  TUserChoice choice(own_, State(), reporter_);
  std::string previous = "/home/ann/lake.jpg";
  desktop_.Shown = previous;
  choice.Accept(previous);

  // Before the first frame the picture of before shows: not a new choice.
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
  desktop_.Shown = own_;
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
  // A frame of another size beside the main file is ours too.
  desktop_.Shown = (root_ / "Wallpaper-800x600.bmp").string();
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
  EXPECT_TRUE(reporter_.Said.empty());

  desktop_.Shown = "/home/ann/forest.png";
  EXPECT_FALSE(choice.MayPaint(desktop_, previous));
  EXPECT_TRUE(choice.Paused());
  EXPECT_EQ(previous, "/home/ann/forest.png");
  EXPECT_EQ(Saved(), (TSavedWallpaper{"double", "/home/ann/forest.png"}));
  ASSERT_EQ(reporter_.Said.size(), 1u);
  EXPECT_EQ(reporter_.Said[0].second,
            "the wallpaper was changed (to </home/ann/forest.png>); dayarc pauses; start dayarc again to resume");

  // Paused: no frame, no further reading of the desktop, nothing said again
  // even when the user picks yet another picture.
  const int reads = desktop_.Reads;
  desktop_.Shown = "/home/ann/dunes.png";
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(choice.MayPaint(desktop_, previous));
  EXPECT_EQ(desktop_.Reads, reads);
  EXPECT_EQ(reporter_.Said.size(), 1u);
}

TEST_F(UserChoiceTest, NothingWorthKeepingNeverPausesNorReplacesTheKeptPicture) {
  fs::create_directories(State());
  // Written first so that an unwanted save would be seen as a changed file.
  ASSERT_EQ(WriteSavedWallpaper(State(), {"double", "/home/ann/lake.jpg"}), "");
  TUserChoice choice(own_, State(), reporter_);
  std::string previous = "/home/ann/lake.jpg";
  choice.Accept(previous);
  for (const char* shown : {"", "double-default", "dead:/gone.jpg"}) {
    desktop_.Shown = shown;
    EXPECT_TRUE(choice.MayPaint(desktop_, previous)) << shown;
    EXPECT_FALSE(choice.Paused()) << shown;
  }
  EXPECT_EQ(previous, "/home/ann/lake.jpg");
  EXPECT_EQ(Saved(), (TSavedWallpaper{"double", "/home/ann/lake.jpg"}));
  EXPECT_TRUE(reporter_.Said.empty());
}

// The same path counts twice: while accepted it may be painted over, but once MayPaint has seen
// our own file it is a choice like any other. The value of previous is the same before and after,
// so the answer and the message have to tell the two apart.
TEST_F(UserChoiceTest, ThePictureOfBeforeIsANewChoiceOnceOurFrameShowed) {
  TUserChoice choice(own_, "", reporter_);
  std::string previous = "/home/ann/lake.jpg";
  choice.Accept(previous);
  desktop_.Shown = previous;
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
  desktop_.Shown = own_;
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
  // The user went back to the picture of before with the desktop's tool.
  desktop_.Shown = "/home/ann/lake.jpg";
  EXPECT_FALSE(choice.MayPaint(desktop_, previous));
  EXPECT_EQ(previous, "/home/ann/lake.jpg");
  EXPECT_EQ(reporter_.Said.size(), 1u);
}

TEST_F(UserChoiceTest, AResumePaintsOverTheChoiceAndAPauseLaterIsSaidAgain) {
  fs::create_directories(State());
  TUserChoice choice(own_, State(), reporter_);
  std::string previous = "/home/ann/lake.jpg";
  choice.Accept(previous);
  desktop_.Shown = own_;
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
  desktop_.Shown = "/home/ann/forest.png";
  EXPECT_FALSE(choice.MayPaint(desktop_, previous));

  // While paused the user picked another one; the resume keeps the newest.
  desktop_.Shown = "/home/ann/dunes.png";
  choice.Resume(desktop_, previous);
  EXPECT_FALSE(choice.Paused());
  EXPECT_EQ(previous, "/home/ann/dunes.png");
  EXPECT_EQ(Saved(), (TSavedWallpaper{"double", "/home/ann/dunes.png"}));
  // Asked to paint over it: the frame goes on, the picture is no new choice.
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
  // Seeing our own frame ends the allowance given by the resume, so the next foreign picture
  // pauses again.
  desktop_.Shown = own_;
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));

  desktop_.Shown = "/home/ann/forest.png";
  EXPECT_FALSE(choice.MayPaint(desktop_, previous));
  // The reporter drops a repeated text while its topic is open, so a second identical message
  // means the topic was cleared in between.
  ASSERT_EQ(reporter_.Said.size(), 2u);
  EXPECT_EQ(reporter_.Said[1].second, reporter_.Said[0].second);
  EXPECT_EQ(previous, "/home/ann/forest.png");
}

// Covers both sides of Resume: when paused, it takes over the shown picture only if that is worth
// keeping, so the default leaves forest.png; when already painting, it leaves previous alone even
// for dunes.png.
TEST_F(UserChoiceTest, AResumeOverNothingWorthKeepingLeavesTheKeptPicture) {
  TUserChoice choice(own_, "", reporter_);
  std::string previous = "/home/ann/lake.jpg";
  desktop_.Shown = own_;
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
  desktop_.Shown = "/home/ann/forest.png";
  EXPECT_FALSE(choice.MayPaint(desktop_, previous));
  desktop_.Shown = "double-default";
  choice.Resume(desktop_, previous);
  EXPECT_EQ(previous, "/home/ann/forest.png");
  // A resume while painting keeps the picture to hand back, and the one
  // shown now is painted over rather than taken for a new choice.
  desktop_.Shown = "/home/ann/dunes.png";
  choice.Resume(desktop_, previous);
  EXPECT_EQ(previous, "/home/ann/forest.png");
  EXPECT_TRUE(choice.MayPaint(desktop_, previous));
}

// Each run of line breaks becomes one "; " and one at the end vanishes: the three characters
// between a and b give "a; b".
TEST(PauseMessage, IsOneLineWhateverTheValueHolds) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"/home/ann/lake.jpg", "/home/ann/lake.jpg"},
      {"sway-background:\noutput * bg /a.png fill\noutput X bg #203040 solid_color\n",
       "sway-background:; output * bg /a.png fill; output X bg #203040 solid_color"},
      {"a\r\n\nb", "a; b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PauseMessage(c.text), std::string("the wallpaper was changed (to ") + c.shown +
                                        "); dayarc pauses; start dayarc again to resume");
  }
}

TEST_F(UserChoiceTest, AKeptPictureThatCannotBeSavedIsStillHandedBackAndTheFailureSaid) {
  // The state folder is a file: nothing can be written under it.
  { std::ofstream(root_ / "state") << "x"; }
  TUserChoice choice(own_, State(), reporter_);
  // No Accept and no frame of ours yet: a foreign picture then counts as a choice at the first
  // call.
  std::string previous;
  desktop_.Shown = "/home/ann/forest.png";
  EXPECT_FALSE(choice.MayPaint(desktop_, previous));
  EXPECT_EQ(previous, "/home/ann/forest.png");
  // The failed save is said first, the pause second; previous is set all the same, so the picture
  // can still be handed back in this run.
  ASSERT_EQ(reporter_.Said.size(), 2u);
  EXPECT_EQ(reporter_.Said[0].first, "saved-wallpaper");
  EXPECT_NE(reporter_.Said[0].second.find("state"), std::string::npos) << reporter_.Said[0].second;
}

}  // namespace
}  // namespace dayarc
