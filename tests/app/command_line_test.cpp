/*
 * Feeds fixed argument lists to ParseCommandLine and compares the command, the login flag and the
 * refusal message, then checks the version, help and where texts. The lists leave out the
 * program's name, so an empty list stands for a plain run. WhereText gets a structure filled in by
 * hand, so its expected paths are literal strings and need not exist on the machine.
 */
#include "app/command_line.h"

#include "app/where_report.h"

#include <gtest/gtest.h>

namespace dayarc {
namespace {

TEST(ParseCommandLine, HelpAndVersionOnlyEverythingElseRefusedInOneLine) {
  const struct {
    std::vector<std::string> args;
    TCommand expected;
  } cases[] = {
      {{}, TCommand::Run},
      {{"--help"}, TCommand::Help},
      {{"-h"}, TCommand::Help},
      {{"--version"}, TCommand::Version},
      {{"--help", "--version"}, TCommand::Refused},
      {{"--lat"}, TCommand::Refused},
      {{""}, TCommand::Refused},
  };
  for (const auto& c : cases) {
    const TCommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.Command, c.expected) << (c.args.empty() ? "(none)" : c.args[0]);
    // The message quotes the first argument of the row even where that word is accepted alone:
    // "--help" followed by "--version" must be refused with "--help" named.
    if (line.Command == TCommand::Refused) {
      EXPECT_NE(line.Problem.find("dayarc: unknown argument \"" + c.args[0] + "\""), std::string::npos);
      EXPECT_EQ(line.Problem.find('\n'), std::string::npos);
    }
  }
  EXPECT_TRUE(VersionText().starts_with("dayarc "));
  EXPECT_NE(HelpText().find("Usage: dayarc"), std::string::npos);
}

// Login is reported separately from the command, and the order of the two words does not matter.
// It survives a refusal too: "--login" with "--bogus" gives Refused with Login still true.
TEST(ParseCommandLine, WhereAndLoginTheirCombinationsAndWhatStaysRefused) {
  const struct {
    std::vector<std::string> args;
    TCommand expected;
    bool login;
  } cases[] = {
      {{"--where"}, TCommand::Where, false},
      {{"--login"}, TCommand::Run, true},
      {{"--login", "--login"}, TCommand::Run, true},
      {{"--login", "--where"}, TCommand::Where, true},
      {{"--where", "--login"}, TCommand::Where, true},
      {{"--where", "--version"}, TCommand::Refused, false},
      {{"--login", "--bogus"}, TCommand::Refused, true},
      {{"-login"}, TCommand::Refused, false},
      {{"--where=x"}, TCommand::Refused, false},
  };
  for (const auto& c : cases) {
    const TCommandLine line = ParseCommandLine(c.args);
    // The whole list is joined for the failure text, because four rows begin with "--login" and
    // the first word would not tell them apart.
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(line.Command, c.expected) << shown;
    EXPECT_EQ(line.Login, c.login) << shown;
    // The one named is the first that is not understood, never --login.
    if (line.Command == TCommand::Refused) {
      EXPECT_EQ(line.Problem.find("\"--login\""), std::string::npos) << shown;
    }
  }
  // SIGUSR1 is a signal, not an argument, but the help text has to mention it as well.
  for (const char* word : {"--where", "--login", "SIGUSR1"}) {
    EXPECT_NE(HelpText().find(word), std::string::npos) << word;
  }
}

TEST(WhereText, EveryPathOnItsOwnLabelledLineWithTheReasonWhereOneCannotBeUsed) {
  TWhereFacts facts;
  facts.ConfigFile = "/home/ann/.config/dayarc/Config.ini";
  facts.WallpaperFolder = "/run/user/1000/dayarc";
  facts.SavedWallpaper = "/home/ann/.local/state/dayarc/previous-wallpaper";
  EXPECT_EQ(WhereText(facts),
            "Config.ini: /home/ann/.config/dayarc/Config.ini\n"
            "Wallpaper folder: /run/user/1000/dayarc\n"
            "Saved wallpaper: /home/ann/.local/state/dayarc/previous-wallpaper\n"
            "Log: none (messages go to standard output and standard error)\n");

  // The same facts are changed for the second half. A folder with a problem keeps its path and
  // gets the reason in brackets, while an emptied path is shown as "none" with its reason.
  facts.WallpaperFolderProblem = "refusing the folder /tmp/dayarc-1000: it is a symbolic link";
  facts.SavedWallpaper.clear();
  facts.StateProblem = "neither XDG_STATE_HOME nor HOME is set";
  facts.LogFile = "C:/Users/ann/AppData/Local/Temp/dayarc.log";
  const std::string text = WhereText(facts);
  EXPECT_NE(text.find("Wallpaper folder: /run/user/1000/dayarc (refusing the folder /tmp/dayarc-1000: it is a "
                      "symbolic link)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Saved wallpaper: none (neither XDG_STATE_HOME nor HOME is set)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Log: C:/Users/ann/AppData/Local/Temp/dayarc.log\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace dayarc
