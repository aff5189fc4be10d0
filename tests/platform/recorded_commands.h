// A command runner that records each command line and answers from a
// table, for the bindings that drive desktop programs; and a folder of the
// test's own for the frame files and their links.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/command_runner.h"

namespace dayarc::platform::linux_desktop {

struct TAnswer {
  int Status = 0;
  std::string Output;
};

class TRecordedCommands {
 public:
  // Commands whose words joined by spaces begin with prefix get answer;
  // the longest prefix wins, and anything else exits 0 without output.
  void Answer(const std::string& prefix, TAnswer answer) { answers_[prefix] = std::move(answer); }

  TCommandRunner Runner() {
    return [this](const std::vector<std::string>& argv, std::string* output) {
      Calls.push_back(argv);
      const std::string line = Joined(argv);
      const TAnswer* best = nullptr;
      std::size_t best_size = 0;
      for (const auto& [prefix, answer] : answers_) {
        if (line.starts_with(prefix) && prefix.size() >= best_size) {
          best = &answer;
          best_size = prefix.size();
        }
      }
      if (output) *output = best ? best->Output : std::string();
      return best ? best->Status : 0;
    };
  }

  // The calls since the last Take, each joined by spaces.
  std::vector<std::string> Take() {
    std::vector<std::string> lines;
    for (const auto& argv : Calls) lines.push_back(Joined(argv));
    Calls.clear();
    return lines;
  }

  static std::string Joined(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& word : argv) line += (line.empty() ? "" : " ") + word;
    return line;
  }

  std::vector<std::vector<std::string>> Calls;

 private:
  std::map<std::string, TAnswer> answers_;
};

// Keeps the reports.
class TRecordedReporter final : public TReporter {
 public:
  void Report(std::string_view topic, std::string_view message) override {
    Reports.push_back(std::string(topic) + ": " + std::string(message));
  }
  void Clear(std::string_view topic) override { Cleared.push_back(std::string(topic)); }
  std::vector<std::string> Reports;
  std::vector<std::string> Cleared;
};

class TFrameFolder {
 public:
  TFrameFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dayarc-binding-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    Path = pattern;
  }
  ~TFrameFolder() { std::filesystem::remove_all(Path); }

  std::string Write(const std::string& name) {
    const std::string file = (Path / name).string();
    std::ofstream(file, std::ios::binary) << "BM frame";
    return file;
  }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
  bool Has(const std::string& name) const { return std::filesystem::exists(Path / name); }

  std::filesystem::path Path;
};

}  // namespace dayarc::platform::linux_desktop
