// Frames wider than 2.4:1 keep the scene of a 2.4:1 frame of their height;
// frames up to 2.4:1 come out exactly as before that rule existed.
#include "render/wide_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assets/builtin_resources.h"
#include "frame_digest.h"
#include "image/resource_store.h"
#include "render/wallpaper_generator.h"
#include "scene_fixtures.h"
#include "solar/solar_clock.h"

namespace dayarc {
namespace {

struct TSize {
  int32_t w, h;
  bool operator==(const TSize&) const = default;
  bool operator<(const TSize& o) const { return std::pair(w, h) < std::pair(o.w, o.h); }
};

void PrintTo(const TSize& s, std::ostream* os) { *os << s.w << "x" << s.h; }

TSize SizeOf(const PPixmap& image) { return {image->width, image->height}; }

TEST(WideFrameRuleTest, ScaleWidthAndSceneLeft) {
  struct Case {
    TSize frame;
    int32_t scale_width, scene_left;
  };
  const Case cases[] = {
      {{1920, 1080}, 1920, 0},
      {{2560, 1080}, 2560, 0},
      {{3440, 1440}, 3440, 0},
      {{1080, 1920}, 1080, 0},
      {{7, 5}, 7, 0},
      // Exactly 2.4:1 is still an ordinary frame; one column more is not.
      {{2592, 1080}, 2592, 0},
      {{2593, 1080}, 2592, 0},
      {{2594, 1080}, 2592, 1},
      {{12, 5}, 12, 0},
      {{13, 5}, 12, 0},
      // 12 x 1081 / 5 = 2594.4: 2594 columns still fit within 2.4:1.
      {{2594, 1081}, 2594, 0},
      {{2595, 1081}, 2594, 0},
      {{3840, 1080}, 2592, 624},
      {{5120, 1440}, 3456, 832},
      {{7680, 2160}, 5184, 1248},
      {{16384, 1}, 2, 8191},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SceneWidthFor(c.frame.w, c.frame.h), c.scale_width) << c.frame.w << "x" << c.frame.h;
    EXPECT_EQ(SceneLeftFor(c.frame.w, c.frame.h), c.scene_left) << c.frame.w << "x" << c.frame.h;
  }
}

TEST(WideFrameRuleTest, TheBackgroundsNeedTheScaleWidthCreateSets) {
  const PWallpaperGenerator g = test::FixtureGenerator(8, 2);
  for (const int32_t scale_width : {0, 9}) {
    g->ScaleW = scale_width;
    EXPECT_THROW(g->DrawDayBackground(), std::logic_error) << scale_width;
    EXPECT_THROW(g->DrawNightBackground(), std::logic_error) << scale_width;
  }
}

// The red byte of a marker image tells the tile's column: 1 + column.
std::vector<int> ColumnsOf(const TPixmap& image, int32_t row) {
  std::vector<int> columns;
  for (int32_t x = 0; x < image.width; ++x) columns.push_back(image.PixelPtr(x, row)[1] - 1);
  return columns;
}

TEST(WideFrameRuleTest, MirroredCopiesMeetEdgeToEdge) {
  // A 3-column tile whose column 0 is at frame column 1: the copy left of it
  // is flipped, then plain, flipped, plain.
  EXPECT_EQ(ColumnsOf(*MirrorTiled(*test::MarkerImage(3, 4, 9), 10, 2, 1), 1),
            (std::vector<int>{0, 0, 1, 2, 2, 1, 0, 0, 1, 2}));
  // Far left of the origin, several copies away.
  EXPECT_EQ(ColumnsOf(*MirrorTiled(*test::MarkerImage(3, 1, 9), 8, 1, 7), 0),
            (std::vector<int>{0, 0, 1, 2, 2, 1, 0, 0}));
  // A one-column tile repeats that column; the rows kept are the top ones.
  const PPixmap one = MirrorTiled(*test::MarkerImage(1, 3, 9), 4, 2, 2);
  EXPECT_EQ(SizeOf(one), (TSize{4, 2}));
  EXPECT_EQ(ColumnsOf(*one, 1), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(one->PixelPtr(3, 1)[0], 2);
  // Any pixel format: the canvas is RGB.
  PPixmap rgb = TPixmap::Create(2, 1, FORMAT_RGB, 1);
  rgb->WritePixel(0, 0, 0xFF102030);
  rgb->WritePixel(1, 0, 0xFF405060);
  const PPixmap tiled = MirrorTiled(*rgb, 5, 1, 0);
  EXPECT_EQ(tiled->format, FORMAT_RGB);
  const TColor expected[] = {0xFF102030, 0xFF405060, 0xFF405060, 0xFF102030, 0xFF102030};
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(tiled->ReadPixel(x, 0), expected[x]) << x;
  EXPECT_THROW(MirrorTiled(*rgb, 5, 2, 0), std::invalid_argument);
}

TEST(WideFrameRuleTest, StarLatticeRepeatsAtItsSpacingFromTheRight) {
  // Frame 12 wide, scene 5 wide, lattice 3x2 every 4 columns: the image
  // covers frame columns 50 on, 12 - 5 + 3 columns, copies at 7, 3 and -1.
  const PPixmap stars = RepeatedLattice(*test::MarkerImage(3, 2, 9), 12, 5, 4, 30);
  ASSERT_EQ(SizeOf(stars), (TSize{10, 2}));
  EXPECT_EQ(ColumnsOf(*stars, 0), (std::vector<int>{1, 2, -1, 0, 1, 2, -1, 0, 1, 2}));
  EXPECT_EQ(stars->PixelPtr(2, 1)[3], 0);  // between the copies: transparent
  EXPECT_EQ(stars->PixelPtr(9, 1)[0], 2);  // the lattice's own row 1
  // Capped to the rows a frame can show; a spacing below the lattice's width
  // never lets copies overlap.
  EXPECT_EQ(SizeOf(RepeatedLattice(*test::MarkerImage(3, 5, 9), 12, 5, 4, 2)), (TSize{10, 2}));
  EXPECT_EQ(ColumnsOf(*RepeatedLattice(*test::MarkerImage(3, 1, 9), 9, 5, 1, 1), 0),
            (std::vector<int>{2, 0, 1, 2, 0, 1, 2}));
}

class WideSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ClearResources();
    RegisterBuiltinResources();
    generators_ = new std::map<TSize, PWallpaperGenerator>;
  }
  static void TearDownTestSuite() {
    delete generators_;
    generators_ = nullptr;
    ClearResources();
  }

  static PWallpaperGenerator For(TSize size) {
    PWallpaperGenerator& g = (*generators_)[size];
    if (!g) {
      g = TWallpaperGenerator::New();
      g->Create(size.w, size.h);
    }
    return g;
  }

 private:
  static inline std::map<TSize, PWallpaperGenerator>* generators_ = nullptr;
};

bool SameBytes(const TPixmap& a, int32_t ax, const TPixmap& b, int32_t bx, int32_t y, int32_t columns = 1) {
  const auto bytes = static_cast<std::size_t>(columns * a.BytesPerPixel());
  return a.format == b.format && std::memcmp(a.PixelPtr(ax, y), b.PixelPtr(bx, y), bytes) == 0;
}

bool SameImage(const TPixmap& a, const TPixmap& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int32_t y = 0; y < a.height; ++y) {
    if (!SameBytes(a, 0, b, 0, y, a.width)) return false;
  }
  return true;
}

// Every column of the wide band is the 2.4:1 band's column the mirror rule
// names, and the two columns at each join of copies are equal: no seam.
void ExpectMirroredBand(const TPixmap& wide, const TPixmap& band, int32_t left, int32_t rows, const char* name) {
  ASSERT_EQ(wide.format, band.format) << name;
  ASSERT_EQ(wide.height, rows) << name;
  bool mapped = true;
  for (int32_t y = 0; y < rows && mapped; ++y) {
    for (int32_t x = 0; x < wide.width && mapped; ++x) {
      mapped = SameBytes(wide, x, band, MirroredColumn(x, left, band.width), y);
      if (!mapped) ADD_FAILURE() << name << " column " << x << " row " << y;
    }
  }
  int joins = 0;
  for (int64_t join = left - int64_t{band.width} * (left / band.width + 1); join < wide.width; join += band.width) {
    if (join <= 0) continue;
    ++joins;
    for (int32_t y = 0; y < rows; ++y) {
      if (!SameBytes(wide, static_cast<int32_t>(join) - 1, wide, static_cast<int32_t>(join), y)) {
        ADD_FAILURE() << name << " seam at column " << join << " row " << y;
        break;
      }
    }
  }
  EXPECT_GT(joins, 0) << name;
}

TEST_F(WideSceneTest, ImagesKeepTheSizeOfA2_4To1FrameAndTheBandsContinueMirrored) {
  for (const TSize frame : {TSize{2593, 1080}, TSize{3840, 1080}, TSize{5120, 1440}, TSize{9000, 1080},
                            TSize{16384, 1}}) {
    SCOPED_TRACE(testing::PrintToString(frame));
    const PWallpaperGenerator g = For(frame);
    const PWallpaperGenerator scene = For({g->ScaleW, frame.h});
    ASSERT_EQ(scene->ScaleW, scene->ResW);

    const std::pair<PPixmap, PPixmap> kept[] = {
        {g->Zadovaza, scene->Zadovaza},       {g->Doze, scene->Doze},           {g->Sun, scene->Sun},
        {g->Moon, scene->Moon},               {g->FallingStar, scene->FallingStar}, {g->Triangle, scene->Triangle},
        {g->Clouds[0], scene->Clouds[0]},     {g->NightClouds[2], scene->NightClouds[2]},
    };
    for (const auto& [wide, narrow] : kept) EXPECT_TRUE(SameImage(*wide, *narrow));

    ExpectMirroredBand(*g->Landscape, *scene->Landscape, g->SceneX, scene->Landscape->height, "Landscape");
    ExpectMirroredBand(*g->LandscapeNight, *scene->LandscapeNight, g->SceneX, scene->LandscapeNight->height,
                       "LandscapeNight");
    // The canvas keeps only the rows the frame shows.
    ExpectMirroredBand(*g->CanvasTexture, *scene->CanvasTexture, g->SceneX, frame.h, "CanvasTexture");
    EXPECT_EQ(SizeOf(g->Wallpaper), frame);
  }
}

TEST_F(WideSceneTest, StarsCoverTheSkyAtTheirOwnSpacing) {
  const PWallpaperGenerator g = For({3840, 1080});
  const PWallpaperGenerator scene = For({2592, 1080});
  const TPixmap& lattice = *scene->Stars;
  const TPixmap& stars = *g->Stars;
  // The right end as on the 2.4:1 frame: its lattice ends as far from the
  // right edge; the copy before it keeps the lattice's spacing (1430 pixels
  // at 2048, 1810 here).
  ASSERT_EQ(stars.width, 3840 - 2592 + lattice.width);
  ASSERT_EQ(stars.height, 1070);
  const int32_t last = 3840 - 2592;
  const int32_t before = last - 1810;
  for (int32_t y = 0; y < stars.height; y += 7) {
    ASSERT_TRUE(SameBytes(stars, last, lattice, 0, y, lattice.width)) << y;
    ASSERT_TRUE(SameBytes(stars, 0, lattice, -before, y, lattice.width + before)) << y;
    for (int32_t x = before + lattice.width; x < last; ++x) ASSERT_EQ(stars.PixelPtr(x, y)[3], 0);
  }
}

// The first row of the band at that column that is more than half opaque:
// the skyline.
int32_t SkylineRow(const TPixmap& band, int32_t x) {
  for (int32_t y = 0; y < band.height; ++y) {
    if (band.PixelPtr(x, y)[3] > 128) return y;
  }
  return band.height;
}

TEST_F(WideSceneTest, NoonSunAndMidnightMoonInOpenSkyAndTheFigureWhole) {
  for (const TSize frame : {TSize{2593, 1080}, TSize{3840, 1080}, TSize{5120, 1440}, TSize{9000, 1080}}) {
    for (const double ratio : {0.25, 0.75}) {
      SCOPED_TRACE(testing::PrintToString(frame) + " at " + std::to_string(ratio));
      const PWallpaperGenerator g = For(frame);
      TDayPhase phase;
      phase.Ratio = ratio;
      g->GenerateFor(phase);
      const bool night = ratio > 0.5;
      const int32_t x = night ? g->MoonX : g->SunX;
      const int32_t y = night ? g->MoonY : g->SunY;
      const TPixmap& body = night ? *g->Moon : *g->Sun;
      const TPixmap& band = night ? *g->LandscapeNight : *g->Landscape;
      const TPixmap& figure = night ? *g->Doze : *g->Zadovaza;

      // The middle of the sky arc, the whole body inside the frame.
      EXPECT_LE(std::abs(x - frame.w / 2), 1);
      EXPECT_EQ(y, frame.h / 4);
      EXPECT_GE(y - body.height / 2, 0);
      // The band is transparent at the body's centre, and the skyline below
      // it lies more than a quarter of the body's height further down.
      const int32_t band_top = frame.h - band.height;
      EXPECT_EQ(band.PixelPtr(x, y - band_top)[3], 0);
      EXPECT_GT(band_top + SkylineRow(band, x), y + body.height / 4);

      // The figure 10 pixels in from the left and bottom edges, its whole
      // box inside the frame and shorter than it, as at 2.4:1.
      EXPECT_GE(frame.h - figure.height - 10, 0);
      EXPECT_LE(10 + figure.width, frame.w);
      EXPECT_LT(figure.height, frame.h * 4 / 5);
    }
  }
}

// Everything Create keeps, in bytes.
std::size_t PreparedBytes(const TWallpaperGenerator& g) {
  std::size_t bytes = 0;
  for (const PPixmap& image : {g.Doze, g.Moon, g.LandscapeNight, g.Stars, g.FallingStar, g.NightClouds[0],
                               g.NightClouds[1], g.NightClouds[2], g.Triangle, g.Zadovaza, g.Sun, g.Landscape,
                               g.Clouds[0], g.Clouds[1], g.Clouds[2], g.CanvasTexture, g.Wallpaper}) {
    bytes += image->capacity;
  }
  return bytes;
}

// Scaled with the width alone, a frame three screens wide took six times
// the memory of one screen, and 16384x1 took 2.6 GB.
TEST_F(WideSceneTest, WhatCreateKeepsGrowsWithTheAreaOfAWideFrame) {
  for (const TSize frame : {TSize{1920, 1080}, TSize{3840, 1080}, TSize{5760, 1080}, TSize{16384, 1}}) {
    const PWallpaperGenerator g = TWallpaperGenerator::New();
    g->Create(frame.w, frame.h);
    const std::size_t area = static_cast<std::size_t>(frame.w) * static_cast<std::size_t>(frame.h);
    EXPECT_LE(PreparedBytes(*g), 32 * area) << testing::PrintToString(frame);
  }
}

struct TDigestCase {
  TSize frame;
  double ratio;
  uint32_t digest;
};

void PrintTo(const TDigestCase& c, std::ostream* os) { *os << c.frame.w << "x" << c.frame.h << " at " << c.ratio; }

class FrameDigestTest : public WideSceneTest, public ::testing::WithParamInterface<TDigestCase> {};

TEST_P(FrameDigestTest, FrameBytesAsPainted) {
  const TDigestCase& c = GetParam();
  const PWallpaperGenerator g = For(c.frame);
  TDayPhase phase;
  phase.Ratio = c.ratio;
  g->GenerateFor(phase);
  EXPECT_EQ(test::FrameDigest(*g->Wallpaper), c.digest);
}

// Digests of the frames painted before frames wider than 2.4:1 had a rule of
// their own: every frame up to 2.4:1 must stay exactly as it was.
INSTANTIATE_TEST_SUITE_P(UpTo2_4To1, FrameDigestTest,
                         ::testing::Values(TDigestCase{{1920, 1080}, 0.10, 0x7FECE0B1},
                                           TDigestCase{{1920, 1080}, 0.25, 0x5595840B},
                                           TDigestCase{{1920, 1080}, 0.60, 0x0F7A8A66},
                                           TDigestCase{{1920, 1080}, 0.75, 0x70EB7210},
                                           TDigestCase{{2560, 1080}, 0.25, 0x1B2F3354},
                                           TDigestCase{{2560, 1080}, 0.75, 0x94D00D12},
                                           TDigestCase{{3440, 1440}, 0.25, 0x4444B8A4},
                                           TDigestCase{{3440, 1440}, 0.75, 0xD7461051},
                                           TDigestCase{{1366, 768}, 0.10, 0xF7C49A07},
                                           TDigestCase{{1366, 768}, 0.25, 0xA5B54182},
                                           TDigestCase{{1366, 768}, 0.60, 0x1ABD45AA},
                                           TDigestCase{{1366, 768}, 0.75, 0x99200D3A},
                                           TDigestCase{{7, 5}, 0.10, 0xBE676957},
                                           TDigestCase{{7, 5}, 0.25, 0x5F1F377B},
                                           TDigestCase{{7, 5}, 0.60, 0x46B0988B},
                                           TDigestCase{{7, 5}, 0.75, 0x7A05CEB0},
                                           TDigestCase{{2592, 1080}, 0.25, 0x4190A7DA},
                                           TDigestCase{{2592, 1080}, 0.75, 0x6FF7CBE5},
                                           TDigestCase{{3456, 1440}, 0.25, 0xF346991F},
                                           TDigestCase{{3456, 1440}, 0.75, 0x26A027A1},
                                           TDigestCase{{1080, 1920}, 0.25, 0xB6EBDE71},
                                           TDigestCase{{1080, 1920}, 0.75, 0xCBBC4790},
                                           TDigestCase{{12, 5}, 0.10, 0x7487485F},
                                           TDigestCase{{12, 5}, 0.60, 0x62D6805D}));

// Wide frames as this composition paints them, so that a faster form of any
// layer is held to the same bytes on them too.
INSTANTIATE_TEST_SUITE_P(Wider, FrameDigestTest,
                         ::testing::Values(TDigestCase{{2593, 1080}, 0.25, 0xF68677B0},
                                           TDigestCase{{2593, 1080}, 0.75, 0x8F840D92},
                                           TDigestCase{{3840, 1080}, 0.10, 0x9C5121D0},
                                           TDigestCase{{3840, 1080}, 0.25, 0xAF508C88},
                                           TDigestCase{{3840, 1080}, 0.60, 0x8FE10BBD},
                                           TDigestCase{{3840, 1080}, 0.75, 0x0A431BCC},
                                           TDigestCase{{5120, 1440}, 0.25, 0x76F39ADF},
                                           TDigestCase{{5120, 1440}, 0.75, 0xD4178DE8},
                                           TDigestCase{{13, 5}, 0.10, 0xB90ECCC6},
                                           TDigestCase{{13, 5}, 0.60, 0xDB4A3639}));

}  // namespace
}  // namespace dayarc
