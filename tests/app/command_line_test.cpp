#include "app/command_line.h"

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
    if (line.Command == TCommand::Refused) {
      EXPECT_NE(line.Problem.find("dayarc: unknown argument \"" + c.args[0] + "\""), std::string::npos);
      EXPECT_EQ(line.Problem.find('\n'), std::string::npos);
    }
  }
  EXPECT_TRUE(VersionText().starts_with("dayarc "));
  EXPECT_NE(HelpText().find("Usage: dayarc"), std::string::npos);
}

}  // namespace
}  // namespace dayarc
