#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"

namespace dayarc::platform {
namespace {

namespace fs = std::filesystem;

// Paths read by the program may lie in a shared folder; what someone plants
// there must neither block a read nor be taken for a file.
TEST(LinuxOpenFile, ReadsRegularFilesOnly) {
  const fs::path dir = fs::temp_directory_path() / ("dayarc-open-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "plain.txt");
    out << "abc";
  }
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "plain.txt", dir / "link");

  std::FILE* plain = OpenFile((dir / "plain.txt").string(), "rb");
  ASSERT_NE(plain, nullptr);
  char text[4] = {};
  EXPECT_EQ(std::fread(text, 1, 3, plain), 3u);
  EXPECT_STREQ(text, "abc");
  std::fclose(plain);

  // A link to a regular file is read like the file.
  std::FILE* link = OpenFile((dir / "link").string(), "rb");
  EXPECT_NE(link, nullptr);
  if (link) std::fclose(link);

  // With no writer on the FIFO a blocking open would never return.
  EXPECT_EQ(OpenFile((dir / "fifo").string(), "rb"), nullptr);
  EXPECT_EQ(OpenFile(dir.string(), "rb"), nullptr);
  EXPECT_EQ(OpenFile((dir / "missing").string(), "rb"), nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dayarc::platform
