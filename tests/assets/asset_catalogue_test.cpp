// Checks the committed artwork in assets/ against the catalogue of built-in images:
// the renderer blends the PNG bytes directly as 8-bit RGBA and reads the canvas as
// a three-component JPEG, so a file saved in another form breaks the wallpaper.

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

const std::string kAssetDir = DAYARC_ASSET_DIR;

std::string AssetPath(const char* name) { return kAssetDir + "/" + name; }

// ------------------------------------------------------------------- PNG

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  int interlace = 0;
};

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
bool ReadPngHeader(const std::string& path, PngHeader* header) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bit_depth, &header->color_type,
               &header->interlace, nullptr, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

struct RgbaImage {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; rows packed

  int Alpha(png_uint_32 x, png_uint_32 y) const {
    return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
  }
};

bool ReadPngPixels(const std::string& path, RgbaImage* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGBA;
  image->width = png.width;
  image->height = png.height;
  image->pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

// Whether the image reaches down to its bottom corners (the landscape bands, whose
// ground meets the screen's bottom edge) or is surrounded by transparency.
enum class Bottom { kClear, kGround };

struct PngEntry {
  const char* name;
  png_uint_32 width;
  png_uint_32 height;
  Bottom bottom;
};

std::ostream& operator<<(std::ostream& os, const PngEntry& e) { return os << e.name; }

constexpr PngEntry kPngCatalogue[] = {
    {"Day/Zadovaza.png", 688, 664, Bottom::kClear},
    {"Day/Sun.png", 400, 402, Bottom::kClear},
    {"Day/Landscape.png", 2048, 773, Bottom::kGround},
    {"Day/DayCloud1.png", 390, 1189, Bottom::kClear},
    {"Day/DayCloud2.png", 381, 1193, Bottom::kClear},
    {"Day/DayCloud3.png", 317, 1206, Bottom::kClear},
    {"Night/Doze.png", 688, 664, Bottom::kClear},
    {"Night/Moon.png", 273, 273, Bottom::kClear},
    {"Night/LandscapeNight.png", 2048, 698, Bottom::kGround},
    {"Night/Stars.png", 1312, 987, Bottom::kClear},
    {"Night/FallingStar.png", 323, 144, Bottom::kClear},
    {"Night/NightCloud1.png", 377, 1177, Bottom::kClear},
    {"Night/NightCloud2.png", 383, 1181, Bottom::kClear},
    {"Night/NightCloud3.png", 326, 1193, Bottom::kClear},
    {"Night/Triangle.png", 202, 195, Bottom::kClear},
};

class PngAsset : public testing::TestWithParam<PngEntry> {};

TEST_P(PngAsset, IsEightBitRgbaOfTheCatalogueSize) {
  const PngEntry& entry = GetParam();
  PngHeader header;
  ASSERT_TRUE(ReadPngHeader(AssetPath(entry.name), &header)) << "cannot read " << AssetPath(entry.name);
  EXPECT_EQ(header.width, entry.width);
  EXPECT_EQ(header.height, entry.height);
  EXPECT_EQ(header.bit_depth, 8);
  EXPECT_EQ(header.color_type, PNG_COLOR_TYPE_RGBA);
  EXPECT_EQ(header.interlace, PNG_INTERLACE_NONE);
}

TEST_P(PngAsset, TopCornersAreTransparentAndBottomCornersMatchItsRole) {
  const PngEntry& entry = GetParam();
  RgbaImage image;
  ASSERT_TRUE(ReadPngPixels(AssetPath(entry.name), &image)) << "cannot decode " << AssetPath(entry.name);
  ASSERT_GT(image.width, 0u);
  ASSERT_GT(image.height, 0u);
  const png_uint_32 right = image.width - 1;
  const png_uint_32 bottom = image.height - 1;
  EXPECT_EQ(image.Alpha(0, 0), 0) << "top left";
  EXPECT_EQ(image.Alpha(right, 0), 0) << "top right";
  // A landscape band must be solid to its bottom corners, or the sky shows through
  // at the foot of the screen; every other layer floats on transparency.
  const int expected_bottom = entry.bottom == Bottom::kGround ? 255 : 0;
  EXPECT_EQ(image.Alpha(0, bottom), expected_bottom) << "bottom left";
  EXPECT_EQ(image.Alpha(right, bottom), expected_bottom) << "bottom right";
}

std::string EntryName(const testing::TestParamInfo<PngEntry>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0' && *c != '.'; ++c) {
    if (*c != '/') name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PngAsset, testing::ValuesIn(kPngCatalogue), EntryName);

// The cloud strips must stay airy so the sun, the moon and the stars show through.
struct CloudEntry {
  const char* name;
  double mean_alpha;
};

constexpr CloudEntry kClouds[] = {
    {"Day/DayCloud1.png", 25},   {"Day/DayCloud2.png", 26},     {"Day/DayCloud3.png", 31},
    {"Night/NightCloud1.png", 10}, {"Night/NightCloud2.png", 10}, {"Night/NightCloud3.png", 12},
};

TEST(CloudStrip, MeanAlphaIsNearTheCatalogueValue) {
  constexpr double kTolerance = 4.0;
  for (const CloudEntry& cloud : kClouds) {
    SCOPED_TRACE(cloud.name);
    RgbaImage image;
    ASSERT_TRUE(ReadPngPixels(AssetPath(cloud.name), &image));
    double sum = 0;
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) sum += image.pixels[i];
    const double mean = sum / (static_cast<double>(image.width) * image.height);
    EXPECT_NEAR(mean, cloud.mean_alpha, kTolerance);
  }
}

// ------------------------------------------------------------------ JPEG

constexpr const char* kCanvasName = "CanvasTexture.jpg";

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The marker of the first start-of-frame segment: 0xC0 for baseline, 0xC2 for
// progressive, and so on; 0 if the stream has none before its image data.
int FrameMarker(const std::vector<std::uint8_t>& jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 0;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const int marker = jpeg[at + 1];
    const bool is_frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (is_frame) return marker;
    if (marker == 0xDA) return 0;
    at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
  }
  return 0;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

struct JpegFacts {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  int precision = 0;
  int components = 0;
  J_COLOR_SPACE color_space = JCS_UNKNOWN;
  bool progressive = false;
  double mean[3] = {0, 0, 0};
};

// libjpeg reports errors by longjmp; the rows live in a buffer libjpeg owns.
bool ReadJpeg(const std::vector<std::uint8_t>& data, JpegFacts* facts) {
  jpeg_decompress_struct cinfo;
  JpegError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnError;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  facts->width = cinfo.image_width;
  facts->height = cinfo.image_height;
  facts->precision = cinfo.data_precision;
  facts->components = cinfo.num_components;
  facts->color_space = cinfo.jpeg_color_space;
  facts->progressive = cinfo.progressive_mode != 0;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int row_stride = static_cast<int>(cinfo.output_width) * cinfo.output_components;
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(row_stride), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, row, 1);
    for (int i = 0; i < row_stride; ++i) facts->mean[i % 3] += row[0][i];
  }
  const double pixels = static_cast<double>(cinfo.output_width) * cinfo.output_height;
  for (double& m : facts->mean) m /= pixels;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

TEST(CanvasTexture, IsBaselineEightBitColourJpegOfTheCatalogueSize) {
  const std::vector<std::uint8_t> data = ReadFile(AssetPath(kCanvasName));
  ASSERT_FALSE(data.empty()) << "cannot read " << AssetPath(kCanvasName);
  EXPECT_EQ(FrameMarker(data), 0xC0) << "not a baseline JPEG";
  JpegFacts facts;
  ASSERT_TRUE(ReadJpeg(data, &facts));
  EXPECT_EQ(facts.width, 2048u);
  EXPECT_EQ(facts.height, 1365u);
  EXPECT_EQ(facts.precision, 8);
  EXPECT_EQ(facts.components, 3);
  EXPECT_EQ(facts.color_space, JCS_YCbCr);
  EXPECT_FALSE(facts.progressive);
}

// The soft-light blend leaves a channel unchanged where the canvas is 128, darkens
// below and brightens above: a canvas far from the middle would tint or dim the
// whole wallpaper, and a brown one warms it.
TEST(CanvasTexture, ChannelsSitNearTheMiddleWithAWarmTint) {
  JpegFacts facts;
  ASSERT_TRUE(ReadJpeg(ReadFile(AssetPath(kCanvasName)), &facts));
  const double red = facts.mean[0], green = facts.mean[1], blue = facts.mean[2];
  for (double mean : {red, green, blue}) {
    EXPECT_GT(mean, 100.0);
    EXPECT_LT(mean, 160.0);
  }
  EXPECT_GT(red, green);
  EXPECT_GT(green, blue);
}

// FrameMarker is this file's own small parser: pin it down on tiny streams, so that
// a fault in it cannot let a progressive canvas pass as baseline.
TEST(CanvasTexture, FrameMarkerTellsBaselineFromProgressive) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int marker;
  };
  const Case cases[] = {
      {{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02}, 0xC0},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46, 0xFF, 0xC2, 0x00, 0x02}, 0xC2},
      {{0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x02}, 0xC0},
      {{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, 0},
      {{0x89, 0x50, 0x4E, 0x47}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameMarker(c.bytes), c.marker);
}

}  // namespace
