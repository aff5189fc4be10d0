/*
 * Checks the bitmap loader against the bitmap saver: an image written by SaveBitmap must come back
 * pixel for pixel, and bytes that stray from that one layout must give a null pointer. The fixture
 * makes a temporary directory for each test; SavedBytes turns an image into file bytes there, and
 * WriteFile turns bytes back into a file for LoadBitmap. The refusal test saves one valid image,
 * changes a copy of its bytes per case and hands the result to both DecodeBitmap and LoadBitmap.
 */
#include "image/bitmap_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/bitmap_writer.h"

namespace dayarc {
namespace {

namespace fs = std::filesystem;

class BitmapReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // The Windows C library has no mkdtemp.
    dir_ = fs::temp_directory_path() / ("dayarc-bitmap-reader-" + std::to_string(std::random_device{}()));
    // create_directory returns false when the directory already exists, so a clash of names stops
    // the test instead of sharing files.
    ASSERT_TRUE(fs::create_directory(dir_));
#else
    std::string pattern = (fs::temp_directory_path() / "dayarc-bitmap-reader-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real directory name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
#endif
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An image whose every pixel differs from its neighbours in every channel.
  static PPixmap Pattern(int32_t width, int32_t height) {
    PPixmap image = TPixmap::Create(width, height, FORMAT_RGBA, 4);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const auto r = static_cast<uint32_t>(17 * x + 3 * y + 1) & 0xFF;
        const auto g = static_cast<uint32_t>(29 * y + 5 * x + 2) & 0xFF;
        const auto b = static_cast<uint32_t>(41 * (x + y) + 7) & 0xFF;
        // The alpha is 0x80 rather than 0xFF, so a test can tell a kept alpha from one read as
        // opaque. Pixel (1, 0) becomes 0x80120730: red 18, green 7, blue 48.
        image->WritePixel(x, y, 0x80000000u | r << 16 | g << 8 | b);
      }
    }
    return image;
  }

  std::vector<uint8_t> SavedBytes(const TPixmap& image) {
    const std::string path = (dir_ / "saved.bmp").string();
    SaveBitmap(image, path);
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterator takes raw bytes without skipping white space; the empty braces
    // make the end iterator.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  std::string WriteFile(const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / "file.bmp").string();
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path dir_;
};

TEST_F(BitmapReaderTest, ReadsBackWhatSaveBitmapWrote) {
  // The widths cover rows with and without padding: 5 pixels take 15 bytes and are padded to 16, 4
  // pixels take 12 and need none, 1366 take 4098 and are padded to 4100.
  const struct {
    int32_t width;
    int32_t height;
  } sizes[] = {{1, 1}, {2, 2}, {5, 3}, {4, 1}, {3, 7}, {1366, 2}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const PPixmap original = Pattern(size.width, size.height);
    const std::string path = WriteFile(SavedBytes(*original));
    const PPixmap loaded = LoadBitmap(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->format, FORMAT_BGR);
    ASSERT_EQ(loaded->width, size.width);
    ASSERT_EQ(loaded->height, size.height);
    for (int32_t y = 0; y < size.height; ++y) {
      for (int32_t x = 0; x < size.width; ++x) {
        // The file keeps no alpha; the loaded pixels read as opaque.
        ASSERT_EQ(loaded->ReadPixel(x, y), original->ReadPixel(x, y) | 0xFF000000u) << x << "," << y;
      }
    }
  }
}

// Stores the value little-endian, lowest byte first, as BMP headers keep it: 103 becomes 67 00 00
// 00 in hexadecimal.
void Put32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Put16(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

TEST_F(BitmapReaderTest, RefusesEverythingButItsOwnFormat) {
  // A 5 x 3 file: stride 16, 48 bytes of rows, 102 bytes in all.
  const std::vector<uint8_t> valid = SavedBytes(*Pattern(5, 3));
  // 54 bytes of headers and 3 rows of 16 bytes. The offsets and sizes in the cases below rest on
  // this layout.
  ASSERT_EQ(valid.size(), 102u);
  // The unchanged bytes must decode, or the refusals below would prove nothing about the single
  // change each case makes.
  ASSERT_NE(DecodeBitmap(valid), nullptr);

  // Each change works on a fresh copy of the valid file. Width 6, for example, needs a stride of
  // 20 and 60 bytes of rows, while the file still has 48.
  const struct {
    const char* what;
    void (*change)(std::vector<uint8_t>&);
  } cases[] = {
      {"another signature", [](std::vector<uint8_t>& b) { b[1] = 'A'; }},
      {"file size one too big", [](std::vector<uint8_t>& b) { Put32(b, 2, 103); }},
      {"rows at another offset", [](std::vector<uint8_t>& b) { Put32(b, 10, 58); }},
      {"a version 4 information header", [](std::vector<uint8_t>& b) { Put32(b, 14, 108); }},
      {"width 0", [](std::vector<uint8_t>& b) { Put32(b, 18, 0); }},
      {"negative width", [](std::vector<uint8_t>& b) { Put32(b, 18, 0xFFFFFFFBu); }},
      {"top-down rows", [](std::vector<uint8_t>& b) { Put32(b, 22, 0xFFFFFFFDu); }},
      {"height 0", [](std::vector<uint8_t>& b) { Put32(b, 22, 0); }},
      {"two planes", [](std::vector<uint8_t>& b) { Put16(b, 26, 2); }},
      {"32 bits per pixel", [](std::vector<uint8_t>& b) { Put16(b, 28, 32); }},
      {"8 bits per pixel", [](std::vector<uint8_t>& b) { Put16(b, 28, 8); }},
      {"run-length compression", [](std::vector<uint8_t>& b) { Put32(b, 30, 1); }},
      {"bit fields", [](std::vector<uint8_t>& b) { Put32(b, 30, 3); }},
      {"row size left at 0", [](std::vector<uint8_t>& b) { Put32(b, 34, 0); }},
      {"a palette", [](std::vector<uint8_t>& b) { Put32(b, 46, 1); }},
      {"one byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"one byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"headers only", [](std::vector<uint8_t>& b) { b.resize(54); }},
      {"shorter than the headers", [](std::vector<uint8_t>& b) { b.resize(53); }},
      {"width that would need rows of another stride",
       [](std::vector<uint8_t>& b) { Put32(b, 18, 6); }},
      {"sides beyond the limit, sizes consistent",
       [](std::vector<uint8_t>& b) {
         // With a height of 1, the row size, the file size and the real length are all set to
         // match the new width, so the side limit is what is left to refuse it.
         Put32(b, 18, BITMAP_MAX_SIDE + 1);
         Put32(b, 22, 1);
         const auto rows = static_cast<uint32_t>(BitmapStride(BITMAP_MAX_SIDE + 1));
         Put32(b, 34, rows);
         Put32(b, 2, 54 + rows);
         b.resize(54 + rows);
       }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = valid;
    c.change(bytes);
    EXPECT_EQ(DecodeBitmap(bytes), nullptr) << c.what;
    // WriteFile reuses one name and truncates it on opening, so no bytes of a longer earlier case
    // stay behind.
    EXPECT_EQ(LoadBitmap(WriteFile(bytes)), nullptr) << c.what << " (from a file)";
  }
}

TEST_F(BitmapReaderTest, AFileThatCannotBeReadGivesNothing) {
  EXPECT_EQ(LoadBitmap((dir_ / "missing.bmp").string()), nullptr);
  // On POSIX systems a directory may open for reading and fail at the first read, which is another
  // path than a missing file.
  EXPECT_EQ(LoadBitmap(dir_.string()), nullptr);
}

}  // namespace
}  // namespace dayarc
