#include "app/bitmap_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace dayarc {
namespace {

namespace fs = std::filesystem;

class BitmapWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("dayarc-bmp-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).generic_string(); }

  static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST_F(BitmapWriterTest, OnePixelImageIsFiftyEightKnownBytes) {
  PPixmap image = TPixmap::Create(1, 1, FORMAT_RGBA, 4);
  image->WritePixel(0, 0, 0x80112233);
  SaveBitmap(*image, PathOf("one.bmp"));
  const std::vector<uint8_t> expected = {
      'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                      // file header
      40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,        // info header
      4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x33, 0x22, 0x11, 0,  // blue, green, red, one byte of padding
  };
  EXPECT_EQ(ReadAll(PathOf("one.bmp")), expected);
}

TEST_F(BitmapWriterTest, HeaderFieldsAndRowPadding) {
  struct Case {
    int32_t width, height;
    uint32_t stride, file_size;
  };
  const Case cases[] = {
      {1920, 1080, 5760, 6220854},
      {1366, 768, 4100, 3148854},
      {2, 3, 8, 54 + 24},
      {3, 1, 12, 66},
      {4, 2, 12, 78},
  };
  for (const Case& c : cases) {
    PPixmap image = TPixmap::Create(c.width, c.height, FORMAT_RGBA, 4);
    image->ClearPixels(0xFFFFFFFF);
    const std::string path = PathOf("frame.bmp");
    SaveBitmap(*image, path);
    const std::vector<uint8_t> b = ReadAll(path);
    ASSERT_EQ(b.size(), c.file_size) << c.width << "x" << c.height;
    EXPECT_EQ(Le32(b, 2), c.file_size);
    EXPECT_EQ(Le32(b, 18), static_cast<uint32_t>(c.width));
    EXPECT_EQ(Le32(b, 22), static_cast<uint32_t>(c.height));
    EXPECT_EQ(Le32(b, 34), c.stride * static_cast<uint32_t>(c.height));
    EXPECT_EQ(BitmapStride(c.width), c.stride);
    // Each row: 3 * width bytes of white, then zeros up to the stride.
    for (int32_t row = 0; row < c.height; ++row) {
      const std::size_t start = 54 + static_cast<std::size_t>(row) * c.stride;
      for (uint32_t i = 0; i < c.stride; ++i) {
        const uint8_t expected = i < static_cast<uint32_t>(3 * c.width) ? 0xFF : 0x00;
        if (b[start + i] != expected) {
          ADD_FAILURE() << c.width << "x" << c.height << " row " << row << " byte " << i;
          break;
        }
      }
    }
  }
}

TEST_F(BitmapWriterTest, BottomRowComesFirstInBlueGreenRed) {
  PPixmap image = TPixmap::Create(2, 4, FORMAT_RGBA, 4);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 2; ++x) image->WritePixel(x, y, y < 2 ? 0xFFFF0000 : 0xFF0000FF);
  }
  image->WritePixel(1, 3, 0xFF010203);
  SaveBitmap(*image, PathOf("halves.bmp"));
  const std::vector<uint8_t> b = ReadAll(PathOf("halves.bmp"));
  ASSERT_EQ(b.size(), 54u + 4 * 8);
  const std::vector<uint8_t> first_row(b.begin() + 54, b.begin() + 62);
  EXPECT_EQ(first_row, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0x03, 0x02, 0x01, 0, 0}));
  const std::vector<uint8_t> last_row(b.begin() + 54 + 24, b.end());
  EXPECT_EQ(last_row, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0, 0}));
}

TEST_F(BitmapWriterTest, AlphaPitchAndFormatDoNotChangeTheFile) {
  // The same colours as RGBA with two alphas, as RGBA with a wide pitch, as
  // RGB, and as BGR, whose rows are written from where they are.
  PPixmap opaque = TPixmap::Create(5, 3, FORMAT_RGBA, 4);
  PPixmap clear = TPixmap::Create(5, 3, FORMAT_RGBA, 4);
  PPixmap wide = TPixmap::Create(5, 3, FORMAT_RGBA, 64);
  PPixmap rgb = TPixmap::Create(5, 3, FORMAT_RGB, 4);
  PPixmap bgr = TPixmap::Create(5, 3, FORMAT_BGR, 4);
  PPixmap bgr_wide = TPixmap::Create(5, 3, FORMAT_BGR, 64);
  // Junk past each row must not leak.
  for (const PPixmap& image : {wide, bgr, bgr_wide}) std::memset(image->pixels, 0x5A, image->capacity);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      const TColor c = MakeColor(255, x * 50, y * 80, x * y * 10);
      opaque->WritePixel(x, y, c);
      clear->WritePixel(x, y, c & 0x00FFFFFFu);
      wide->WritePixel(x, y, c);
      rgb->WritePixel(x, y, c);
      bgr->WritePixel(x, y, c);
      bgr_wide->WritePixel(x, y, c);
    }
  }
  SaveBitmap(*opaque, PathOf("a.bmp"));
  const std::vector<uint8_t> reference = ReadAll(PathOf("a.bmp"));
  ASSERT_EQ(reference.size(), 54u + 3 * 16);
  for (const TPixmap* image : {clear.get(), wide.get(), rgb.get(), bgr.get(), bgr_wide.get()}) {
    SaveBitmap(*image, PathOf("b.bmp"));
    EXPECT_EQ(ReadAll(PathOf("b.bmp")), reference) << "pitch " << image->pitch << " format "
                                                   << PixelFormatName(image->format);
  }
}

TEST_F(BitmapWriterTest, ReplacesALongerFileWholeAndLeavesNothingElse) {
  const std::string path = PathOf("Wallpaper.bmp");
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(100000, 'x');
  }
  PPixmap image = TPixmap::Create(2, 2, FORMAT_RGBA, 4);
  image->ClearPixels(0xFF000000);
  SaveBitmap(*image, path);
  EXPECT_EQ(fs::file_size(path), 54u + 16);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Wallpaper.bmp"});
}

TEST_F(BitmapWriterTest, MissingDirectoryWritesNothingAndReportsNothing) {
  PPixmap image = TPixmap::Create(2, 2, FORMAT_RGBA, 4);
  image->ClearPixels(0);
  EXPECT_NO_THROW(SaveBitmap(*image, PathOf("missing/Wallpaper.bmp")));
  EXPECT_FALSE(fs::exists(PathOf("missing")));
  EXPECT_TRUE(Entries().empty());
}

#if !defined(_WIN32)
TEST_F(BitmapWriterTest, LinkPlantedAtThePathIsReplacedNotFollowed) {
  const std::string victim = PathOf("victim.txt");
  {
    std::ofstream out(victim, std::ios::binary);
    out << "precious";
  }
  const std::string path = PathOf("Wallpaper.bmp");
  fs::create_symlink(victim, path);
  PPixmap image = TPixmap::Create(1, 1, FORMAT_RGBA, 4);
  image->ClearPixels(0xFF000000);
  SaveBitmap(*image, path);
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(fs::file_size(path), 58u);
  const std::vector<uint8_t> left = ReadAll(victim);
  EXPECT_EQ(std::string(left.begin(), left.end()), "precious");
}

// A file-size limit makes the disk "full" after a few bytes without needing
// privileges: the write that stores nothing must be reported, and nothing of
// the attempt may be left behind. The frame before goes too: it was removed
// to make room for a second try, and the program ends on this error anyway.
TEST_F(BitmapWriterTest, WriteThatStoresNothingRaisesAndLeavesNoPartialFile) {
  const std::string path = PathOf("Wallpaper.bmp");
  PPixmap small = TPixmap::Create(1, 1, FORMAT_RGBA, 4);
  small->ClearPixels(0xFF000000);
  SaveBitmap(*small, path);
  ASSERT_TRUE(fs::exists(path));

  // Both ways of writing rows: converted through a buffer, and from where
  // they are held.
  for (const TPixelFormat format : {FORMAT_RGBA, FORMAT_BGR}) {
    PPixmap big = TPixmap::Create(64, 64, format, 4);
    big->ClearPixels(0xFF808080);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::string message;
    try {
      SaveBitmap(*big, path);
    } catch (const TStreamWriteError& e) {
      message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  // The first line as it always was; the file and the system's reason after.
  EXPECT_EQ(message, "Error writing to stream\n" + path + ": File too large") << PixelFormatName(format);
  EXPECT_TRUE(Entries().empty()) << PixelFormatName(format);
  }
}

// A disk with room for one frame but not for two: the new frame is written
// beside the old one, so the writer must make room rather than give up.
TEST_F(BitmapWriterTest, DiskWithRoomForOneFrameKeepsWorking) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path mount_point = dir_ / "small";
  fs::create_directories(mount_point);
  // 128 x 128 frames are 49206 bytes; 80 KiB holds one and a half.
  const std::string mount = "mount -t tmpfs -o size=80k tmpfs '" + mount_point.string() + "' 2>/dev/null";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
  const std::string path = (mount_point / "Wallpaper.bmp").generic_string();
  PPixmap frame = TPixmap::Create(128, 128, FORMAT_RGBA, 4);
  bool written = true;
  for (uint32_t pass = 0; pass < 3 && written; ++pass) {
    frame->ClearPixels(MakeColor(255, pass * 40, 0, 0));
    try {
      SaveBitmap(*frame, path);
    } catch (const TStreamWriteError&) {
      written = false;
    }
    const std::vector<uint8_t> bytes = ReadAll(path);
    written = written && bytes.size() == 54u + 384 * 128 && bytes[56] == pass * 40;
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(mount_point)) left.push_back(entry.path().filename().string());
  const std::string unmount = "umount '" + mount_point.string() + "'";
  EXPECT_EQ(std::system(unmount.c_str()), 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(left, std::vector<std::string>{"Wallpaper.bmp"});
}
#endif

}  // namespace
}  // namespace dayarc
