// Where the program says what it does and what went wrong: the start-up
// report on standard output, failures on standard error, and, where a
// program has no console (Windows), the same lines in a small log file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reporter.h"

namespace dayarc {

inline constexpr std::string_view LOG_FILE_NAME = "dayarc.log";

class TMessageLog final : public platform::TReporter {
 public:
  // The log stops taking lines past this many bytes, so a failure that
  // changes every frame cannot fill the disk.
  static constexpr std::size_t LOG_LIMIT = 64 * 1024;

  TMessageLog(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
  ~TMessageLog() override;
  TMessageLog(const TMessageLog&) = delete;
  TMessageLog& operator=(const TMessageLog&) = delete;

  // Starts the log file at path afresh (a new file put in place, never one
  // written through a link); "" when it could be made, else why not. The
  // lines said before the first log file opened come first in it, so that
  // the log begins with the banner as the console does.
  std::string OpenLogFile(const std::string& path);
  bool HasLogFile() const { return log_fd_ >= 0; }

  // A line of the start-up report.
  void Info(std::string_view line);
  // A failure, shown when it differs from the last one of its topic.
  void Report(std::string_view topic, std::string_view message) override;
  // The text of an error that ends the program, as it stands.
  void Fatal(std::string_view text);
  // The topic is fine again: its next failure is shown, even if the same.
  void Clear(std::string_view topic) override;

  // How many failure lines were shown so far (for the tests).
  int FailuresShown() const { return failures_shown_; }

 private:
  void ToLog(std::string_view line);

  std::FILE* out_;
  std::FILE* err_;
  int log_fd_ = -1;
  std::size_t log_bytes_ = 0;
  bool log_full_ = false;
  std::map<std::string, std::string, std::less<>> last_;
  // Said before any log file opened: what the start-up report said until the
  // folder of the log was known. Bounded: a program without a log file keeps
  // only the first few.
  static constexpr std::size_t EARLY_LINES = 32;
  std::vector<std::string> early_;
  bool log_opened_ = false;
  int failures_shown_ = 0;
};

}  // namespace dayarc
