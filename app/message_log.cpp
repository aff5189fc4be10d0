/*
 * Sends messages to the output streams and to a log file of limited size. Info, Report and Fatal
 * each write to their stream if there is one, flush it and pass the line to ToLog. Until
 * OpenLogFile first succeeds, ToLog collects lines in early_, and these then open the log. Report
 * also remembers the last text of each topic.
 */
#include "app/message_log.h"
#include "platform/process.h"
#include "platform/files.h"

#include <cstring>

namespace dayarc {

TMessageLog::~TMessageLog() {
  if (log_fd_ >= 0) platform::CloseFile(log_fd_);
}

std::string TMessageLog::OpenLogFile(const std::string& path) {
  if (log_fd_ >= 0) {
    platform::CloseFile(log_fd_);
    log_fd_ = -1;
  }
  const std::string fresh = path + ".new";
  // Removes a leftover first, since CreateNewFile does not open an existing file.
  platform::DeleteFile(fresh);
  const int fd = platform::CreateNewFile(fresh);
  if (fd < 0) return "cannot create the log " + fresh + ": " + platform::LastErrorText();
  if (!platform::ReplaceFile(fresh, path)) {
    const std::string problem = "cannot replace the log " + path + ": " + platform::LastErrorText();
    platform::CloseFile(fd);
    platform::DeleteFile(fresh);
    return problem;
  }
  log_fd_ = fd;
  log_bytes_ = 0;
  log_full_ = false;
  if (!log_opened_) {
    // Set before the loop: ToLog would otherwise append to early_ while it is being walked.
    log_opened_ = true;
    for (const std::string& line : early_) ToLog(line);
    early_.clear();
    early_.shrink_to_fit();
  }
  return std::string();
}

void TMessageLog::ToLog(std::string_view line) {
  if (!log_opened_ && early_.size() < EARLY_LINES) early_.emplace_back(line);
  if (log_fd_ < 0 || log_full_) return;
  std::string text(line);
  // The line that would pass the limit gives way to this notice, and nothing more is logged until
  // OpenLogFile starts a new file.
  if (log_bytes_ + text.size() + 1 > LOG_LIMIT) {
    text = "(the log is full; later messages are not kept)";
    log_full_ = true;
  }
#ifdef _WIN32
  text += "\r\n";
#else
  text += "\n";
#endif
  log_bytes_ += text.size();
  platform::WriteToFile(log_fd_, text.data(), text.size());
}

void TMessageLog::Info(std::string_view line) {
  if (out_) {
    // The length is passed along because a string_view need not end in a zero byte.
    std::fprintf(out_, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(out_);
  }
  ToLog(line);
}

void TMessageLog::Report(std::string_view topic, std::string_view message) {
  const auto found = last_.find(topic);
  // Only the topic's latest text counts: A, A, B, A shows A, B, A and adds three to
  // failures_shown_.
  if (found != last_.end() && found->second == message) return;
  if (found == last_.end()) {
    last_.emplace(std::string(topic), std::string(message));
  } else {
    found->second = std::string(message);
  }
  ++failures_shown_;
  if (err_) {
    std::fprintf(err_, "dayarc: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(err_);
  }
  ToLog(message);
}

void TMessageLog::Fatal(std::string_view text) {
  if (err_) {
    std::fprintf(err_, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(err_);
  }
  ToLog(text);
}

void TMessageLog::Clear(std::string_view topic) {
  const auto found = last_.find(topic);
  if (found != last_.end()) last_.erase(found);
}

}  // namespace dayarc
