// The built-in images the generator holds, one row each: the field it fills,
// the resource it is decoded from, how it is scaled, which scene shows it
// and what becomes of it on a frame wider than 2.4:1. Rows stand in the
// order Create loads them, which is the order of the enum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/builtin_resources.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

enum class TGeneratorImage : uint8_t {
  Zadovaza,
  Sun,
  Landscape,
  DayCloud1,
  DayCloud2,
  DayCloud3,
  Doze,
  Moon,
  LandscapeNight,
  Stars,
  FallingStar,
  NightCloud1,
  NightCloud2,
  NightCloud3,
  Triangle,
  CanvasTexture,
};
inline constexpr std::size_t GENERATOR_IMAGE_COUNT = 16;

enum class TImageScaling : uint8_t {
  WithWidth,         // with the scale width: size * ScaleW / 2048, rounded up
  CapAtFrameHeight,  // height at most the frame's, never enlarged
  CoverFrame,        // the whole frame covered, aspect kept
};

enum class TImageScene : uint8_t { Day, Night, Both };

// Beyond 2.4:1 the scene stands in the middle of the frame at its 2.4:1
// width; these images are made to cover the frame in one piece.
enum class TWideRule : uint8_t {
  AsIs,         // placed within the scene's part, as on any frame
  MirrorBand,   // continued in mirrored copies to both edges, its own height
  MirrorCover,  // the same, cut to the frame's height
  StarLattice,  // the star lattice repeated at its own spacing
};

// How a prepared generator holds the image between frames; Create keeps
// every image's pixels. Every layer is transparent in part, from a quarter
// (the landscapes) to 97 % (the stars), and smaller as runs than as pixels
// at 1920x1080.
enum class TImageHold : uint8_t {
  Pixels,  // as a TPixmap in its field
  Runs,    // as pixel runs only, its field left empty
};

struct TGeneratorImageRow {
  TGeneratorImage image;
  PPixmap& (*field)(TWallpaperGenerator&);
  std::string_view name;
  TImageScaling scaling;
  TImageScene scene;
  TWideRule wide;
  TImageHold hold;
};

inline constexpr std::array<TGeneratorImageRow, GENERATOR_IMAGE_COUNT> GENERATOR_IMAGES{{
    {TGeneratorImage::Zadovaza, [](TWallpaperGenerator& g) -> PPixmap& { return g.Zadovaza; }, "Day/Zadovaza.png",
     TImageScaling::WithWidth, TImageScene::Day, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::Sun, [](TWallpaperGenerator& g) -> PPixmap& { return g.Sun; }, "Day/Sun.png",
     TImageScaling::WithWidth, TImageScene::Day, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::Landscape, [](TWallpaperGenerator& g) -> PPixmap& { return g.Landscape; },
     "Day/Landscape.png", TImageScaling::WithWidth, TImageScene::Day, TWideRule::MirrorBand, TImageHold::Runs},
    {TGeneratorImage::DayCloud1, [](TWallpaperGenerator& g) -> PPixmap& { return g.Clouds[0]; },
     "Day/DayCloud1.png", TImageScaling::CapAtFrameHeight, TImageScene::Day, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::DayCloud2, [](TWallpaperGenerator& g) -> PPixmap& { return g.Clouds[1]; },
     "Day/DayCloud2.png", TImageScaling::CapAtFrameHeight, TImageScene::Day, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::DayCloud3, [](TWallpaperGenerator& g) -> PPixmap& { return g.Clouds[2]; },
     "Day/DayCloud3.png", TImageScaling::CapAtFrameHeight, TImageScene::Day, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::Doze, [](TWallpaperGenerator& g) -> PPixmap& { return g.Doze; }, "Night/Doze.png",
     TImageScaling::WithWidth, TImageScene::Night, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::Moon, [](TWallpaperGenerator& g) -> PPixmap& { return g.Moon; }, "Night/Moon.png",
     TImageScaling::WithWidth, TImageScene::Night, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::LandscapeNight, [](TWallpaperGenerator& g) -> PPixmap& { return g.LandscapeNight; },
     "Night/LandscapeNight.png", TImageScaling::WithWidth, TImageScene::Night, TWideRule::MirrorBand, TImageHold::Runs},
    {TGeneratorImage::Stars, [](TWallpaperGenerator& g) -> PPixmap& { return g.Stars; }, "Night/Stars.png",
     TImageScaling::WithWidth, TImageScene::Night, TWideRule::StarLattice, TImageHold::Runs},
    {TGeneratorImage::FallingStar, [](TWallpaperGenerator& g) -> PPixmap& { return g.FallingStar; },
     "Night/FallingStar.png", TImageScaling::WithWidth, TImageScene::Night, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::NightCloud1, [](TWallpaperGenerator& g) -> PPixmap& { return g.NightClouds[0]; },
     "Night/NightCloud1.png", TImageScaling::CapAtFrameHeight, TImageScene::Night, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::NightCloud2, [](TWallpaperGenerator& g) -> PPixmap& { return g.NightClouds[1]; },
     "Night/NightCloud2.png", TImageScaling::CapAtFrameHeight, TImageScene::Night, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::NightCloud3, [](TWallpaperGenerator& g) -> PPixmap& { return g.NightClouds[2]; },
     "Night/NightCloud3.png", TImageScaling::CapAtFrameHeight, TImageScene::Night, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::Triangle, [](TWallpaperGenerator& g) -> PPixmap& { return g.Triangle; },
     "Night/Triangle.png", TImageScaling::WithWidth, TImageScene::Night, TWideRule::AsIs, TImageHold::Runs},
    {TGeneratorImage::CanvasTexture, [](TWallpaperGenerator& g) -> PPixmap& { return g.CanvasTexture; },
     "CanvasTexture.jpg", TImageScaling::CoverFrame, TImageScene::Both, TWideRule::MirrorCover, TImageHold::Pixels},
}};

constexpr const TGeneratorImageRow& GeneratorImageRow(TGeneratorImage image) {
  return GENERATOR_IMAGES[static_cast<std::size_t>(image)];
}

namespace generator_image_checks {

constexpr bool RowsInEnumOrder() {
  for (std::size_t i = 0; i < GENERATOR_IMAGES.size(); ++i) {
    if (static_cast<std::size_t>(GENERATOR_IMAGES[i].image) != i) return false;
  }
  return true;
}

// Each built-in image is in exactly one row, and no row names anything else.
constexpr bool EveryBuiltinImageOnce() {
  if (GENERATOR_IMAGES.size() != kBuiltinResourceNames.size()) return false;
  for (const TGeneratorImageRow& row : GENERATOR_IMAGES) {
    if (!IsBuiltinResourceName(row.name)) return false;
    int seen = 0;
    for (const TGeneratorImageRow& other : GENERATOR_IMAGES) seen += other.name == row.name;
    if (seen != 1) return false;
  }
  return true;
}

// The rules that need a frame-sized image go with the scalings that give one.
constexpr bool RulesFitScalings() {
  for (const TGeneratorImageRow& row : GENERATOR_IMAGES) {
    if ((row.wide == TWideRule::MirrorCover) != (row.scaling == TImageScaling::CoverFrame)) return false;
    if (row.scaling == TImageScaling::CoverFrame && row.scene != TImageScene::Both) return false;
    // The canvas effect reads the texture's pixels, not a layer's runs.
    if (row.scaling == TImageScaling::CoverFrame && row.hold != TImageHold::Pixels) return false;
  }
  return true;
}

}  // namespace generator_image_checks

static_assert(static_cast<std::size_t>(TGeneratorImage::CanvasTexture) + 1 == GENERATOR_IMAGE_COUNT,
              "a new image needs its row");
static_assert(generator_image_checks::RowsInEnumOrder(), "the rows stand in the order of TGeneratorImage");
static_assert(generator_image_checks::EveryBuiltinImageOnce(),
              "every built-in image has one row, and every row names a built-in image");
static_assert(generator_image_checks::RulesFitScalings(),
              "only the image that covers the frame is cut to it, both scenes use it and it keeps its pixels");

}  // namespace dayarc
