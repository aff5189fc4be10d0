/*
 * Checks what the message log shows on its two console streams and what it puts in its log file.
 * Info goes to the first stream and Report to the second, where a topic's repeated message is
 * dropped until it changes or Clear is called. Temporary files stand in for the console, and each
 * log lives in an inner block, so it has ended before its output is read and its streams are
 * closed.
 */
#include "app/message_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dayarc {
namespace {

namespace fs = std::filesystem;

// Reads a stream from its start, whatever was written to it before. The flush and the rewind have
// to come before the first fread, as the position is otherwise at the end of the text. The stream
// stays open and belongs to the caller.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
  return text;
}

TEST(MessageLog, AFailureIsSaidOnceAndAgainOnlyWhenItChangesOrComesBack) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  {
    TMessageLog log(out, err);
    log.Info("dayarc 1.0");
    for (int frame = 0; frame < 5; ++frame) log.Report("file", "cannot create X: No space left on device");
    log.Report("desktop", "the desktop refused the picture");
    log.Report("file", "cannot create X: Permission denied");
    log.Clear("file");
    log.Clear("file");
    log.Report("file", "cannot create X: Permission denied");
    // The five equal reports count as 1, the desktop's as 2, the changed reason as 3, and the same
    // reason after Clear as 4. The second Clear finds nothing open and changes nothing.
    EXPECT_EQ(log.FailuresShown(), 4);
  }
  EXPECT_EQ(Contents(out), "dayarc 1.0\n");
  EXPECT_EQ(Contents(err),
            "dayarc: cannot create X: No space left on device\n"
            "dayarc: the desktop refused the picture\n"
            "dayarc: cannot create X: Permission denied\n"
            "dayarc: cannot create X: Permission denied\n");
  std::fclose(out);
  std::fclose(err);
}

TEST(MessageLog, TheLogFileStartsAfreshIsNeverWrittenThroughALinkAndStaysSmall) {
  std::string pattern = (fs::temp_directory_path() / "dayarc-log-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "keep me";
  fs::create_symlink(victim, dir / "dayarc.log");
  {
    // Without console streams the log still has to work, with the file as its only output.
    TMessageLog log(nullptr, nullptr);
    ASSERT_EQ(log.OpenLogFile((dir / "dayarc.log").string()), "");
    log.Info("Place: 47.3667N 8.5500E");
    log.Report("file", "cannot create X");
    log.Fatal("Error writing to stream\nX: No space left on device");
    // Each text differs from the one before, so none is dropped as a repeat and the file is driven
    // to its limit.
    for (int i = 0; i < 10000; ++i) log.Report("spam", "message " + std::to_string(i));
  }
  // The link itself was replaced by a regular file, which is why its target below still has its
  // old text.
  EXPECT_FALSE(fs::is_symlink(dir / "dayarc.log"));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  std::ifstream log_in(dir / "dayarc.log", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(log_in), {});
  EXPECT_TRUE(text.starts_with("Place: 47.3667N 8.5500E")) << text.substr(0, 80);
  EXPECT_NE(text.find("Error writing to stream"), std::string::npos);
  // The 64 bytes above the limit leave room for the closing note that the log is full.
  EXPECT_LE(text.size(), TMessageLog::LOG_LIMIT + 64);
  EXPECT_NE(text.find("the log is full"), std::string::npos);
  fs::remove_all(dir);
}

TEST(MessageLog, WhatWasSaidBeforeTheLogFileOpenedComesFirstInIt) {
  std::string pattern = (fs::temp_directory_path() / "dayarc-log-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  {
    TMessageLog log(out, err);
    log.Info("dayarc 1.0");
    log.Report("lock", "Running without the one-copy lock: Permission denied");
    ASSERT_EQ(log.OpenLogFile((dir / "dayarc.log").string()), "");
    log.Info("Place: 47.3667N 8.5500E");
    // A second log file (a new folder) starts without the early lines.
    ASSERT_EQ(log.OpenLogFile((dir / "second.log").string()), "");
    log.Info("Pace: a new frame every 10 minutes");
  }
  // Binary mode keeps the line ends as they are on disk, so the check covers them too.
  const auto read = [&](const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
#ifdef _WIN32
  const std::string nl = "\r\n";
#else
  const std::string nl = "\n";
#endif
  // The reported line stands here without the "dayarc: " prefix that the error stream gets.
  EXPECT_EQ(read("dayarc.log"), "dayarc 1.0" + nl + "Running without the one-copy lock: Permission denied" + nl +
                                    "Place: 47.3667N 8.5500E" + nl);
  EXPECT_EQ(read("second.log"), "Pace: a new frame every 10 minutes" + nl);
  // The console shows each line once.
  EXPECT_EQ(Contents(out), "dayarc 1.0\nPlace: 47.3667N 8.5500E\nPace: a new frame every 10 minutes\n");
  std::fclose(out);
  std::fclose(err);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dayarc
