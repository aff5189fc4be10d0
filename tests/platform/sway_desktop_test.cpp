// The sway and wlroots bindings against a recording double of the helper
// programs: what they send, what they read of the answers, and when.
#include "platform/linux/sway_desktop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/child_processes.h"
#include "platform/linux/sway_ipc.h"
#include "platform/linux/wlr_randr.h"
#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// Two headless outputs as sway 1.7 answered `swaymsg -t get_outputs -r`
// here, shortened to the members that matter and one that does not.
constexpr const char* kTwoOutputs = R"([
  {"id": 3, "type": "output", "name": "HEADLESS-1", "active": true, "scale": 1.0, "transform": "normal",
   "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080},
   "current_mode": {"width": 1920, "height": 1080, "refresh": 60000}, "focused": false},
  {"id": 5, "type": "output", "name": "HEADLESS-2", "active": true, "scale": 1.0, "transform": "normal",
   "rect": {"x": 1920, "y": 0, "width": 1280, "height": 1024},
   "current_mode": {"width": 1280, "height": 1024, "refresh": 60000}, "focused": true}
])";

// The " | " keeps argument borders visible: {"a b"} gives "a b" while {"a", "b"} gives "a | b".
// The same text serves as the key of the answer table and as the logged line, so both must be
// written in this form.
std::string Join(const std::vector<std::string>& argv) {
  std::string joined;
  for (const std::string& arg : argv) joined += (joined.empty() ? "" : " | ") + arg;
  return joined;
}

// Answers Run from a table keyed by the joined arguments (unknown: -1) and
// logs every call; started programs get pids from 100 and, when asked, a
// pipe whose other end the test holds.
class TRecordingProcesses final : public TChildProcesses {
 public:
  // Closes the write ends still in the map. A test that closes one itself must erase its entry as
  // well, or the descriptor would be closed a second time here.
  ~TRecordingProcesses() override {
    for (auto& [pid, fd] : writers) close(fd);
  }

  // The call is logged before the lookup, so a command without an answer still shows up in Take.
  // In that case output is left untouched and -1 is returned.
  int Run(const std::vector<std::string>& argv, std::string* output, int) override {
    log.push_back("run " + Join(argv));
    const auto answer = answers.find(Join(argv));
    if (answer == answers.end()) return -1;
    if (output) *output = answer->second.second;
    return answer->second.first;
  }
  // The pids run upwards from 100 in the order of the calls, which lets tests name a program in
  // advance: the first started is 100, the second 101.
  int Start(const std::vector<std::string>& argv, int* output_fd) override {
    log.push_back("start " + Join(argv));
    const int pid = next_pid++;
    if (output_fd) {
      int fds[2];
      // O_NONBLOCK holds for both ends, so a read with no event waiting returns at once instead of
      // hanging the test.
      if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
      *output_fd = fds[0];
      // The write end stays with the test: writing to it plays the program's output, and closing
      // it is the end of the stream for the reader. The read end belongs to whoever called Start.
      writers[pid] = fds[1];
    }
    running.insert(pid);
    return pid;
  }
  bool Running(int pid) override { return running.count(pid) > 0; }
  // Forgets the pid but leaves its pipe open, so a program ended here does not by itself produce
  // an end of stream.
  void End(int pid) override {
    log.push_back("end " + std::to_string(pid));
    running.erase(pid);
  }

  // The calls logged since the last look.
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  // Joined arguments to exit status and output. Erasing an entry makes that command fail with -1
  // from then on.
  std::map<std::string, std::pair<int, std::string>> answers;
  std::vector<std::string> log;
  // The pids Running says yes to. Clearing the set plays programs that ended of their own accord,
  // without an "end" line in the log.
  std::set<int> running;
  std::map<int, int> writers;
  int next_pid = 100;
};

// Holds the messages still standing, one per topic: a new report replaces the earlier one and
// Clear removes it. An empty map therefore means that nothing was reported or that every report
// has since been cleared.
class TRecordingReporter final : public TReporter {
 public:
  void Report(std::string_view topic, std::string_view message) override {
    messages[std::string(topic)] = std::string(message);
  }
  void Clear(std::string_view topic) override { messages.erase(std::string(topic)); }
  std::map<std::string, std::string> messages;
};

TEST(SwayOutputs, ActiveOutputsWithTheirModeSizesTheOneAtTheOriginFirst) {
  std::string problem;
  std::optional<std::vector<TMonitor>> monitors = ParseSwayOutputs(kTwoOutputs, &problem);
  ASSERT_TRUE(monitors) << problem;
  // HEADLESS-2 has the focus in the answer, yet the flag is set for HEADLESS-1: it goes with the
  // place at 0,0 and not with the focus.
  EXPECT_EQ(*monitors, (std::vector<TMonitor>{{"HEADLESS-1", {0, 0, 1920, 1080}, true},
                                              {"HEADLESS-2", {1920, 0, 1280, 1024}, false}}));

  // Logical rect at scale 2 and a portrait panel: the mode counts, turned;
  // a disabled output is no monitor; the origin comes first.
  monitors = ParseSwayOutputs(R"([
    {"name": "DP-1", "active": true, "scale": 2.0, "transform": "270",
     "rect": {"x": -1080, "y": 0, "width": 540, "height": 960}, "current_mode": {"width": 1920, "height": 1080}},
    {"name": "DP-2", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}},
    {"name": "eDP-1", "active": true, "scale": 2.0, "transform": "normal",
     "rect": {"x": 0, "y": 0, "width": 1280, "height": 800}, "current_mode": {"width": 2560, "height": 1600}}
  ])",
                              &problem);
  ASSERT_TRUE(monitors) << problem;
  // DP-1 has a 1920x1080 mode turned by 270 degrees, so width and height swap to 1080x1920, which
  // is also its 540x960 rect times the scale of 2. The position -1080,0 is taken from the rect as
  // it stands. eDP-1 is listed last but moves to the front.
  EXPECT_EQ(*monitors,
            (std::vector<TMonitor>{{"eDP-1", {0, 0, 2560, 1600}, true}, {"DP-1", {-1080, 0, 1080, 1920}, false}}));
}

// The width must be a positive plain integer that fits. The string "1920", 0, the exponent form
// 1e3 and 99999999999, which is beyond 32 bits, are refused alike. One bad active output spoils
// the whole answer, so no partial list comes back.
TEST(SwayOutputs, AnAnswerThatIsNoListOfActiveOutputsIsRefusedWithItsReason) {
  const struct {
    const char* json;
    const char* problem;
  } cases[] = {
      {"", "an empty answer"},
      {"[{\"name\": \"A\",", "not JSON"},
      {R"({"name": "HEADLESS-1"})", "not a list of outputs"},
      {"[]", "no active output"},
      {R"([{"name": "A", "active": false}])", "no active output"},
      {R"([{"active": true}])", "an output without a name"},
      {R"([{"name": "A", "active": true, "rect": {"x": 0, "y": 0}}])", "output A has no usable current_mode and rect"},
      {R"([{"name": "A", "active": true, "rect": {"x": 0, "y": 0}, "current_mode": {"width": "1920", "height": 1080}}])",
       "output A has no usable current_mode and rect"},
      {R"([{"name": "A", "active": true, "rect": {"x": 0, "y": 0}, "current_mode": {"width": 0, "height": 1080}}])",
       "output A has no usable current_mode and rect"},
      {R"([{"name": "A", "active": true, "rect": {"x": 0, "y": 0}, "current_mode": {"width": 1e3, "height": 1080}}])",
       "output A has no usable current_mode and rect"},
      {R"([{"name": "A", "active": true, "rect": {"x": 0, "y": 0},
            "current_mode": {"width": 99999999999, "height": 1080}}])",
       "output A has no usable current_mode and rect"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(ParseSwayOutputs(c.json, &problem)) << c.json;
    // Compared as a prefix, so the parser may add detail after the fixed words.
    EXPECT_TRUE(problem.starts_with(c.problem)) << c.json << ": " << problem;
  }
}

// Each command is cut down to the output and its bg part: mode, pos and scale settings vanish,
// "background" becomes "bg", and a block in braces is flattened into one line. Variables such as
// $wallpaper stay unexpanded. A line with a further command after ";" or "," is dropped whole and
// not trimmed, because these commands are later sent to sway again.
TEST(SwayConfig, TheBackgroundCommandsInTheOrderSwayAppliesThem) {
  const struct {
    const char* config;
    std::vector<std::string> commands;
  } cases[] = {
      // Debian's default configuration.
      {"set $mod Mod4\n# output * bg ~/old.png fill\noutput * bg "
       "/usr/share/backgrounds/sway/Sway_Wallpaper_Blue_1920x1080.png fill\n",
       {"output * bg /usr/share/backgrounds/sway/Sway_Wallpaper_Blue_1920x1080.png fill"}},
      {"output HDMI-A-1 mode 1920x1080 pos 1920 0 bg ~/wallpaper.png stretch\n"
       "  output eDP-1 background #203040 solid_color\n",
       {"output HDMI-A-1 bg ~/wallpaper.png stretch", "output eDP-1 bg #203040 solid_color"}},
      // A file with blanks, a fallback colour, settings after the bg.
      {"output \"Dell Inc. U2415 7MT0\" bg \"~/My Pictures/a b.jpg\" fit #000000 scale 2\n",
       {"output \"Dell Inc. U2415 7MT0\" bg \"~/My Pictures/a b.jpg\" fit #000000"}},
      {"output * {\n  mode 2560x1440\n  bg $wallpaper fill\n}\noutput DP-1 bg #101010 solid_color\n",
       {"output * bg $wallpaper fill", "output DP-1 bg #101010 solid_color"}},
      // A bg without a mode, and anything chaining further commands.
      {"output * bg ~/a.png\noutput * bg ~/b.png fill; exec rm -rf ~\noutput * bg ~/c.png fill, exec x\n", {}},
      {"bindsym $mod+b output * bg ~/b.png fill\nexec swaybg -i x\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SwayBackgroundCommands(c.config), c.commands) << c.config;

  // The raw string passes the backslashes on to the parser, which has to turn \/ into / and \n
  // into a real line break before the configuration can be split into lines.
  EXPECT_EQ(ParseSwayConfig(R"({"config": "output * bg \/x.png fill\n"})"), "output * bg /x.png fill\n");
  // A list, or a config member that is no string, gives no value, which is different from an empty
  // configuration.
  EXPECT_FALSE(ParseSwayConfig(R"(["output * bg /x.png fill"])"));
  EXPECT_FALSE(ParseSwayConfig(R"({"config": 3})"));
}

// Inside the single quotes the blank and the characters *, [, ] and ? go through unescaped. A
// quote of either kind, a dollar sign, a backslash or a line break could end or change the
// quoting, so such a path yields no command, and neither does an empty one.
TEST(SwayCommand, AFileGoesInSingleQuotesInsideDoubleQuotesOrNotAtAll) {
  EXPECT_EQ(SwayBackgroundCommand("HEADLESS-1", "/run/user/1000/dayarc/Wallpaper.bmp"),
            "output \"HEADLESS-1\" bg \"'/run/user/1000/dayarc/Wallpaper.bmp'\" fill");
  // The star meaning all outputs is written bare, while a real output name is put in double
  // quotes.
  EXPECT_EQ(SwayBackgroundCommand("*", "/tmp/my pictures/*[1]?.bmp"),
            "output * bg \"'/tmp/my pictures/*[1]?.bmp'\" fill");
  for (const char* file : {"/tmp/it's/Wallpaper.bmp", "/tmp/\"a\"/Wallpaper.bmp", "/tmp/$HOME/Wallpaper.bmp",
                           "/tmp/a\\b/Wallpaper.bmp", "/tmp/a\nb/Wallpaper.bmp", ""}) {
    EXPECT_FALSE(SwayBackgroundCommand("HEADLESS-1", file)) << file;
  }
  // Output names are checked too: the double quote in this one would close the quoting and leave
  // "; exec x" as a command of its own.
  EXPECT_FALSE(SwayBackgroundCommand("A\"; exec x", "/tmp/Wallpaper.bmp"));
}

// Successful entries are skipped, and a failure without a text becomes "failed". An unreadable
// reply also gives an empty string, so an empty result alone does not prove success; the exit
// status has to be looked at as well.
TEST(SwayCommand, TheErrorsOfAFailedCommand) {
  EXPECT_EQ(SwayCommandError(R"([{"success": true}, {"success": false, "error": "Unknown output"}])"),
            "Unknown output");
  EXPECT_EQ(SwayCommandError(R"([{"success": false, "parse_error": true}])"), "failed");
  EXPECT_EQ(SwayCommandError(R"([{"success": true}])"), "");
  EXPECT_EQ(SwayCommandError("garbage"), "");
}

class SwayDesktopTest : public ::testing::Test {
 protected:
  // The answers must be in the table before the desktop is made, since making it without an output
  // list returns null. The last Take throws away the calls made on the way, so each test starts
  // with an empty log.
  void SetUp() override {
    processes_.answers["swaymsg | -t | get_outputs | -r"] = {0, kTwoOutputs};
    processes_.answers["swaymsg | -t | get_version"] = {0, R"({"human_readable": "1.7"})"};
    desktop_ = MakeSwayDesktop(processes_, reporter_, "SWAYSOCK is set");
    ASSERT_NE(desktop_, nullptr);
    processes_.Take();
  }

  // The command is given in joined form: a bg command is a single argument, whereas "-t |
  // get_config | -r" stands for three. The default reply is sway's own for one successful command.
  void Answer(const std::string& command, int status, std::string reply = "[{\"success\": true}]") {
    processes_.answers["swaymsg | " + command] = {status, std::move(reply)};
  }

  // Declared before desktop_, because members are destroyed in reverse order: the desktop goes
  // first, while the processes and the reporter it was given still exist.
  TRecordingProcesses processes_;
  TRecordingReporter reporter_;
  std::unique_ptr<TDesktop> desktop_;
};

TEST_F(SwayDesktopTest, EachOutputGetsItsOwnFile) {
  const TDesktopLayout layout = desktop_->Layout();
  EXPECT_EQ(layout.Mode, TPictureMode::PerMonitor);
  // The canvas is the box around both outputs: 1920 + 1280 = 3200 wide, and as high as the taller
  // one, 1080 against 1024.
  EXPECT_EQ(layout.Canvas, (TRect{0, 0, 3200, 1080}));
  ASSERT_EQ(layout.Monitors.size(), 2u);
  const std::string one = "output \"HEADLESS-1\" bg \"'/t/Wallpaper.bmp'\" fill";
  const std::string two = "output \"HEADLESS-2\" bg \"'/t/Wallpaper-1280x1024.bmp'\" fill";
  Answer(one, 0);
  Answer(two, 0);
  // Drops whatever Layout ran, so that the comparison below sees the two bg commands and nothing
  // else.
  processes_.Take();
  desktop_->SetWallpapers(layout, {"/t/Wallpaper.bmp", "/t/Wallpaper-1280x1024.bmp"});
  EXPECT_EQ(processes_.Take(), (std::vector<std::string>{"run swaymsg | " + one, "run swaymsg | " + two}));
  EXPECT_TRUE(reporter_.messages.empty());

  // A refusal is said with sway's own words.
  Answer(two, 2, R"([{"success": false, "error": "Unable to access background file"}])");
  desktop_->SetWallpapers(layout, {"/t/Wallpaper.bmp", "/t/Wallpaper-1280x1024.bmp"});
  // The topic carries the output's name, which lets each output be reported and cleared on its
  // own. HEADLESS-1 succeeded in the same call and leaves no message.
  EXPECT_EQ(reporter_.messages,
            (std::map<std::string, std::string>{
                {"sway:HEADLESS-2", "swaymsg " + two + " failed: Unable to access background file"}}));

  // One output's success does not hide another's failure.
  Answer(two, 0);
  // The quote in "it's" makes the first path impossible to send, so HEADLESS-1 is now reported.
  // HEADLESS-2 succeeds and its earlier message is cleared, which leaves exactly one.
  desktop_->SetWallpapers(layout, {"/t/it's/Wallpaper.bmp", "/t/Wallpaper-1280x1024.bmp"});
  EXPECT_EQ(reporter_.messages.size(), 1u);
  EXPECT_TRUE(reporter_.messages["sway:HEADLESS-1"].starts_with(
      "sway cannot be given /t/it's/Wallpaper.bmp for output HEADLESS-1"))
      << reporter_.messages["sway:HEADLESS-1"];
}

TEST_F(SwayDesktopTest, TheConfiguredBackgroundIsHandedBackAndOnlyBgCommandsEverRun) {
  Answer("-t | get_config | -r", 0,
         R"({"config": "set $wp /usr/share/a.png\noutput * bg $wp fill\noutput DP-1 bg #102030 solid_color\n"})");
  const std::string saved = desktop_->GetDesktopWallpaper();
  // The saved form is a marker line followed by one bg command per line. The "set $wp" line is not
  // part of it, and $wp is kept as a name for sway to resolve on the way back.
  EXPECT_EQ(saved, "sway-background:\noutput * bg $wp fill\noutput DP-1 bg #102030 solid_color\n");
  processes_.Take();
  // Every output is reset first: the configuration may name only some.
  desktop_->SetDesktopWallpaper(saved);
  // None of these three has an answer in the table, so each Run returns -1, and still the later
  // ones must be sent.
  EXPECT_EQ(processes_.Take(), (std::vector<std::string>{"run swaymsg | output * bg #3f3f3f solid_color",
                                                         "run swaymsg | output * bg $wp fill",
                                                         "run swaymsg | output DP-1 bg #102030 solid_color"}));

  // A state file someone changed carries no other command.
  desktop_->SetDesktopWallpaper("sway-background:\nexec rm -rf ~\noutput * bg ~/x fill; exec y\n");
  // The exec line is no bg command and the other one chains a second command after ";", so both
  // are left out and just the reset remains.
  EXPECT_EQ(processes_.Take(), (std::vector<std::string>{"run swaymsg | output * bg #3f3f3f solid_color"}));

  // An empty state and the neutral one mean the same: the plain reset with nothing after it.
  for (const std::string& neutral : {std::string(), desktop_->NeutralWallpaper()}) {
    desktop_->SetDesktopWallpaper(neutral);
    EXPECT_EQ(processes_.Take(), (std::vector<std::string>{"run swaymsg | output * bg #3f3f3f solid_color"}));
  }

  Answer("-t | get_config | -r", 0, R"({"config": "set $mod Mod4\n"})");
  EXPECT_EQ(desktop_->GetDesktopWallpaper(), desktop_->NeutralWallpaper());
  processes_.answers.erase("swaymsg | -t | get_config | -r");
  // A configuration without a bg and a failed query both fall back to the neutral state, so there
  // is something to hand back in either case. The failed query is reported besides.
  EXPECT_EQ(desktop_->GetDesktopWallpaper(), desktop_->NeutralWallpaper());
  EXPECT_EQ(reporter_.messages.count("sway-config"), 1u);
}

TEST_F(SwayDesktopTest, OutputEventsWakeOnlyForAChangedLayoutAndTheStreamsEndIsSwaysEnd) {
  EXPECT_EQ(desktop_->Layout().Monitors.size(), 2u);
  processes_.Take();
  // A function and not a fixed time, so every wait gets its full 300 ms from the moment it begins.
  const auto soon = [] { return system_clock::now() + milliseconds(300); };
  EXPECT_EQ(desktop_->WaitUntil(soon()), TWake::Due);
  const std::vector<std::string> started = processes_.Take();
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.front(), R"(start swaymsg | -t | subscribe | -m | ["output","shutdown"])");
  // The subscription is the first program started, hence pid 100. It is started by the first wait
  // and not by Layout, whose calls were taken before.
  const int events = processes_.writers.at(100);

  // An event with the same outputs (our own bg command) keeps waiting.
  ASSERT_EQ(write(events, "{\"change\": \"unspecified\"}\n", 26), 26);
  EXPECT_EQ(desktop_->WaitUntil(soon()), TWake::Due);

  processes_.answers["swaymsg | -t | get_outputs | -r"] = {
      0, R"([{"name": "HEADLESS-1", "active": true, "rect": {"x": 0, "y": 0},
              "current_mode": {"width": 1366, "height": 768}}])"};
  // The event text is the same as before; what differs is the answer to get_outputs. The event is
  // merely a reason to ask again, and the comparison of the layouts decides whether to wake.
  ASSERT_EQ(write(events, "{\"change\": \"unspecified\"}\n", 26), 26);
  // The far deadline makes the result telling: LayoutChanged can come from the event, whereas
  // reaching the deadline would give Due.
  EXPECT_EQ(desktop_->WaitUntil(system_clock::now() + std::chrono::seconds(30)), TWake::LayoutChanged);
  EXPECT_EQ(desktop_->Layout().Monitors, (std::vector<TMonitor>{{"HEADLESS-1", {0, 0, 1366, 768}, true}}));
  EXPECT_FALSE(desktop_->Lost());

  // The stream ends and sway no longer answers.
  close(events);
  // Erased because the descriptor is already closed and the destructor closes whatever is left in
  // the map.
  processes_.writers.erase(100);
  // Without this entry the version query returns -1. Both signs are needed for Stop: in the next
  // test the stream ends too, but sway still answers and is not taken for lost.
  processes_.answers.erase("swaymsg | -t | get_version");
  EXPECT_EQ(desktop_->WaitUntil(system_clock::now() + std::chrono::seconds(30)), TWake::Stop);
  EXPECT_TRUE(desktop_->Lost());
}

TEST_F(SwayDesktopTest, ASwayWithoutOutputEventsIsPolled) {
  EXPECT_EQ(desktop_->WaitUntil(system_clock::now() + milliseconds(100)), TWake::Due);
  // sway 1.7 refuses the subscription and swaymsg ends.
  ASSERT_EQ(write(processes_.writers.at(100), "{\"success\": false}\n", 19), 19);
  close(processes_.writers.at(100));
  // The refused subscription has ended, but get_version still has its answer, so the desktop goes
  // on and subscribes again, this time to "shutdown" alone.
  processes_.writers.erase(100);
  EXPECT_EQ(desktop_->WaitUntil(system_clock::now() + milliseconds(100)), TWake::Due);
  std::vector<std::string> calls = processes_.Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), R"(start swaymsg | -t | subscribe | -m | ["shutdown"])"),
            calls.end());
  EXPECT_FALSE(desktop_->Lost());

  processes_.answers["swaymsg | -t | get_outputs | -r"] = {
      0, R"([{"name": "HEADLESS-1", "active": true, "rect": {"x": 0, "y": 0},
              "current_mode": {"width": 1366, "height": 768}}])"};
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop_->WaitUntil(system_clock::now() + std::chrono::seconds(30)), TWake::LayoutChanged);
  // No event is written for this change, so it has to be found by asking for the outputs again.
  // The bound of 20 s lies below the 30 s deadline, and the steady clock keeps a change of the
  // system time out of the measurement.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// The table is empty, so get_outputs returns -1. The caller gets null and the reason stands in the
// reporter.
TEST(SwayDesktop, NoAnswerMeansNoBinding) {
  TRecordingProcesses processes;
  TRecordingReporter reporter;
  EXPECT_EQ(MakeSwayDesktop(processes, reporter, "the session names sway"), nullptr);
  EXPECT_EQ(reporter.messages["sway-outputs"], "sway does not answer (swaymsg -t get_outputs failed)");
}

// wlr-randr 0.2 on two monitors, the second turned and left of the first.
constexpr const char* kWlrRandr = R"randr(eDP-1 "Sharp Corporation 0x1515 (eDP-1)"
  Physical size: 290x190 mm
  Enabled: yes
  Modes:
    2560x1600 px, 59.972000 Hz (preferred, current)
    1920x1200 px, 59.950001 Hz
  Position: 0,0
  Transform: normal
  Scale: 2.000000
HDMI-A-1 "Dell Inc. DELL U2415 7MT0 (HDMI-A-1)"
  Physical size: 520x320 mm
  Enabled: yes
  Modes:
    1920x1200 px, 59.950001 Hz (preferred, current)
  Position: -1200,0
  Transform: 90
  Scale: 1.000000
DP-1 "Unknown (DP-1)"
  Enabled: no
  Modes:
    1920x1080 px, 60.000000 Hz (preferred)
)randr";

TEST(WlrRandr, EnabledOutputsWithTheirCurrentModes) {
  // The size is that of the mode marked current, without regard to the scale of 2. HDMI-A-1 is
  // turned by 90 degrees, so 1920x1200 becomes 1200x1920. DP-1 is not enabled and is left out.
  EXPECT_EQ(ParseWlrRandr(kWlrRandr),
            (std::vector<TMonitor>{{"eDP-1", {0, 0, 2560, 1600}, true}, {"HDMI-A-1", {-1200, 0, 1200, 1920}, false}}));
  // Headless outputs of wlroots 0.15 have no mode wlr-randr can name.
  EXPECT_FALSE(ParseWlrRandr("HEADLESS-1 \"Headless output 1\"\n  Enabled: no\n  Modes:\n    0x0 px\n"));
  // A property line before any output heading, a size with a stray "x" and an empty text all give
  // no value rather than an empty or guessed list.
  EXPECT_FALSE(ParseWlrRandr("  Enabled: yes\n"));
  EXPECT_FALSE(ParseWlrRandr("A \"a\"\n  Enabled: yes\n  Modes:\n    19x20x px, 60 Hz (current)\n"));
  EXPECT_FALSE(ParseWlrRandr(""));
}

class WlrootsDesktopTest : public ::testing::Test {
 protected:
  // The default of -1 is no descriptor at all; the test about the compositor's end passes a real
  // socket to watch.
  std::unique_ptr<TDesktop> Make(int socket = -1) {
    return MakeWlrootsDesktop(processes_, reporter_, "WAYLAND_DISPLAY is set", socket);
  }
  TRecordingProcesses processes_;
  TRecordingReporter reporter_;
};

TEST_F(WlrootsDesktopTest, ANewSwaybgPerOutputTheOldOnesEndOnlyAfterTheNewOnesDrew) {
  processes_.answers["wlr-randr"] = {0, kWlrRandr};
  std::unique_ptr<TDesktop> desktop = Make();
  const TDesktopLayout layout = desktop->Layout();
  ASSERT_EQ(layout.Monitors.size(), 2u);
  // The canvas starts at the leftmost output, so its x is negative: from -1200 to 2560 is 3760
  // wide, and the turned output makes it 1920 high.
  EXPECT_EQ(layout.Canvas, (TRect{-1200, 0, 3760, 1920}));
  processes_.Take();

  const std::vector<std::string> files = {"/t/Wallpaper.bmp", "/t/Wallpaper-1200x1920.bmp"};
  desktop->SetWallpapers(layout, files);
  EXPECT_EQ(processes_.Take(),
            (std::vector<std::string>{"start swaybg | -o | eDP-1 | -i | /t/Wallpaper.bmp | -m | fill",
                                      "start swaybg | -o | HDMI-A-1 | -i | /t/Wallpaper-1200x1920.bmp | -m | fill"}));
  // The same files again still start a new pair, 102 and 103, beside 100 and 101. Ending the old
  // pair first would leave the outputs bare until the new one has drawn.
  desktop->SetWallpapers(layout, files);
  std::vector<std::string> calls = processes_.Take();
  ASSERT_EQ(calls.size(), 2u);  // started, nothing ended yet
  EXPECT_TRUE(calls[0].starts_with("start swaybg") && calls[1].starts_with("start swaybg"));

  // The old pair is ended during the wait, not by SetWallpapers, so the wait has to follow for the
  // change to be completed. The 1500 ms must be longer than the time the binding lets both pairs
  // overlap.
  EXPECT_EQ(desktop->WaitUntil(system_clock::now() + milliseconds(1500)), TWake::Due);
  calls = processes_.Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "end 100"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "end 101"), calls.end());
  EXPECT_EQ(processes_.running, (std::set<int>{102, 103}));
  EXPECT_TRUE(reporter_.messages.empty());

  // Handing back: no swaybg of ours.
  desktop->SetDesktopWallpaper(desktop->GetDesktopWallpaper());
  // Without a swaybg of its own the binding leaves nothing on the outputs, so handing back means
  // ending the pair that was still running.
  EXPECT_TRUE(processes_.running.empty());
}

TEST_F(WlrootsDesktopTest, WithoutAnOutputListOnePictureForAllAndTheCompositorsEndIsSeen) {
  // With DISPLAY unset, the result cannot depend on an X display of the machine the test runs on.
  unsetenv("DISPLAY");
  int fds[2];
  // The pair plays the connection to the compositor: the desktop watches one end, and closing the
  // other looks like the compositor going away.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  std::unique_ptr<TDesktop> desktop = Make(fds[0]);
  const TDesktopLayout layout = desktop->Layout();
  // wlr-randr has no answer here, so Run returns -1 and the layout falls back to a single
  // 1920x1080 monitor named "*", which swaybg takes as all outputs.
  EXPECT_EQ(layout.Monitors, (std::vector<TMonitor>{{"*", {0, 0, 1920, 1080}, true}}));
  processes_.Take();
  desktop->SetWallpapers(layout, {"/t/Wallpaper.bmp"});
  EXPECT_EQ(processes_.Take(), (std::vector<std::string>{"start swaybg | -o | * | -i | /t/Wallpaper.bmp | -m | fill"}));

  // A swaybg that ends at once (no layer shell) is said.
  processes_.running.clear();
  // The early end is noticed while waiting and does not cut the wait short: the result is still
  // Due, and the failure is told through the reporter.
  EXPECT_EQ(desktop->WaitUntil(system_clock::now() + milliseconds(1500)), TWake::Due);
  EXPECT_TRUE(reporter_.messages["swaybg"].starts_with("swaybg ended at once on output *"))
      << reporter_.messages["swaybg"];

  close(fds[1]);
  // The closed socket has to end the wait with Stop; running into the deadline would give Due and
  // fail the test.
  EXPECT_EQ(desktop->WaitUntil(system_clock::now() + std::chrono::seconds(30)), TWake::Stop);
  EXPECT_TRUE(desktop->Lost());
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
