#include "render/wallpaper_generator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/resample.h"
#include "image/row_decoder.h"
#include "platform/memory.h"
#include "render/paint_threads.h"
#include "render/wide_frame.h"

namespace dayarc {
namespace {

// The size an image gets on the screen: targetHeight 0 scales with the
// scale width; otherwise the height is capped at targetHeight, never
// enlarged.
struct TScaledSize {
  int32_t width;
  int32_t height;
};

TScaledSize ScaledSize(int64_t w, int64_t h, int32_t scale_width, int32_t targetHeight) {
  int64_t w2;
  int64_t h2;
  if (targetHeight != 0) {
    h2 = std::min<int64_t>(targetHeight, h);
    // A strip on a frame only a few rows high would round to no columns at
    // all; one column keeps the image, and the frame, well defined.
    w2 = std::max<int64_t>(w * h2 / h, 1);
  } else {
    // size * scale width / 2048 rounded up, in integers.
    w2 = (w * scale_width - 1) / TWallpaperGenerator::RENDER_WIDTH + 1;
    h2 = (h * scale_width - 1) / TWallpaperGenerator::RENDER_WIDTH + 1;
  }
  return {static_cast<int32_t>(w2), static_cast<int32_t>(h2)};
}

std::unique_ptr<TRowDecoder> OpenImage(std::string_view name) {
  const std::optional<TResourceBytes> bytes = OpenResource(name);
  if (!bytes) throw std::runtime_error("Resource not found: " + std::string(name));
  try {
    return OpenRowDecoder(*bytes);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(name) + ": " + e.what());
  }
}

// Decoding and scaling go together row by row; a damaged file says which.
PPixmap Scale(std::string_view name, TRowDecoder& rows, int32_t width, int32_t height, int32_t crop_width,
              int32_t crop_height) {
  try {
    return ResampleRows(rows, width, height, crop_width, crop_height);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(name) + ": " + e.what());
  }
}

// The star lattice has ten columns 143 pixels apart at the drawing width.
constexpr int64_t STAR_LATTICE_PERIOD = 10 * 143;

constexpr int32_t COVER_FRAME = -1;
constexpr int32_t FRAME_HEIGHT = -2;

// The images of Create, in its order: the field (an index for ImageField),
// the name, the scaling (0, the frame height, or the canvas, which covers
// the frame) and the scene that shows it.
struct TImageJob {
  int field;
  const char* name;
  int32_t scaling;
  int scene;  // 0 day, 1 night, 2 both
};

constexpr TImageJob IMAGE_JOBS[] = {
    {0, "Day/Zadovaza.png", 0, 0},
    {1, "Day/Sun.png", 0, 0},
    {2, "Day/Landscape.png", 0, 0},
    {3, "Day/DayCloud1.png", FRAME_HEIGHT, 0},
    {4, "Day/DayCloud2.png", FRAME_HEIGHT, 0},
    {5, "Day/DayCloud3.png", FRAME_HEIGHT, 0},
    {6, "Night/Doze.png", 0, 1},
    {7, "Night/Moon.png", 0, 1},
    {8, "Night/LandscapeNight.png", 0, 1},
    {9, "Night/Stars.png", 0, 1},
    {10, "Night/FallingStar.png", 0, 1},
    {11, "Night/NightCloud1.png", FRAME_HEIGHT, 1},
    {12, "Night/NightCloud2.png", FRAME_HEIGHT, 1},
    {13, "Night/NightCloud3.png", FRAME_HEIGHT, 1},
    {14, "Night/Triangle.png", 0, 1},
    {15, "CanvasTexture.jpg", COVER_FRAME, 2},
};
constexpr int IMAGE_COUNT = static_cast<int>(std::size(IMAGE_JOBS));

}  // namespace

PWallpaperGenerator TWallpaperGenerator::New() { return std::make_shared<TWallpaperGenerator>(); }

PPixmap& TWallpaperGenerator::ImageField(int field) {
  switch (field) {
    case 0:
      return Zadovaza;
    case 1:
      return Sun;
    case 2:
      return Landscape;
    case 3:
      return Clouds[0];
    case 4:
      return Clouds[1];
    case 5:
      return Clouds[2];
    case 6:
      return Doze;
    case 7:
      return Moon;
    case 8:
      return LandscapeNight;
    case 9:
      return Stars;
    case 10:
      return FallingStar;
    case 11:
      return NightClouds[0];
    case 12:
      return NightClouds[1];
    case 13:
      return NightClouds[2];
    case 14:
      return Triangle;
    default:
      return CanvasTexture;
  }
}

void TWallpaperGenerator::LoadImages(bool day, bool night, bool only_released) {
  std::vector<TImageJob> jobs;
  for (const TImageJob& job : IMAGE_JOBS) {
    if ((job.scene == 0 && !day) || (job.scene == 1 && !night)) continue;
    if (only_released) {
      const TLoadedImage& held = loaded_[static_cast<std::size_t>(job.field)];
      if (held.image != nullptr || ImageField(job.field) != nullptr) continue;
    }
    jobs.push_back(job);
  }
  if (jobs.empty()) return;
  // The images are independent: they are decoded on the paint threads, the
  // largest first so that the last to start are the quick ones.
  auto size_of = [](const TImageJob& job) {
    const std::optional<TResourceBytes> bytes = OpenResource(job.name);
    return bytes ? bytes->size() : 0;
  };
  std::stable_sort(jobs.begin(), jobs.end(),
                   [&](const TImageJob& a, const TImageJob& b) { return size_of(a) > size_of(b); });
  const int32_t width = ResW;
  const int32_t height = ResH;
  const int32_t scene_width = ScaleW;
  std::vector<PPixmap> results(jobs.size());
  std::vector<std::exception_ptr> errors(jobs.size());
  RunBands(static_cast<int32_t>(jobs.size()), [&](int32_t index) {
    const TImageJob& job = jobs[static_cast<std::size_t>(index)];
    PPixmap& result = results[static_cast<std::size_t>(index)];
    try {
      if (job.scaling != COVER_FRAME) {
        result = LoadPixmapScaled(job.name, job.scaling == FRAME_HEIGHT ? height : job.scaling);
      } else {
        // The canvas covers the whole frame (beyond 2.4:1 the scene's part
        // of it) with its aspect kept; the canvas effect uses its top-left
        // width x height pixels, so only those are kept, and the
        // photograph's rows below them are never decoded.
        const std::unique_ptr<TRowDecoder> rows = OpenImage(job.name);
        const int32_t tw = rows->Width();
        const int32_t th = rows->Height();
        int32_t cover_width = scene_width;
        int32_t cover_height = height;
        if (static_cast<double>(scene_width) / tw > static_cast<double>(height) / th) {
          cover_height = static_cast<int32_t>(static_cast<int64_t>(th) * scene_width / tw);
        } else {
          cover_width = static_cast<int32_t>(static_cast<int64_t>(tw) * height / th);
        }
        result = Scale(job.name, *rows, cover_width, cover_height, std::min(width, cover_width),
                       std::min(height, cover_height));
      }
      if (scene_width < width) {
        if (PPixmap wide = ComposeWide(job.field, *result)) result = std::move(wide);
      }
    } catch (...) {
      errors[static_cast<std::size_t>(index)] = std::current_exception();
    }
  });
  // The first failure in Create's order, as loading one image after the
  // other would have met it.
  int first_failed = IMAGE_COUNT;
  std::exception_ptr first;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (errors[i] && jobs[i].field < first_failed) {
      first_failed = jobs[i].field;
      first = errors[i];
    }
  }
  if (first) std::rethrow_exception(first);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    ImageField(jobs[i].field) = results[i];
    loaded_[static_cast<std::size_t>(jobs[i].field)] = {jobs[i].field, results[i].get()};
  }
}

// Beyond 2.4:1: the 2.4:1 scene in the middle of the frame, the landscapes
// and the canvas continued in mirrored copies to both edges, the star
// lattice repeated at its own spacing. Each image then covers the frame in
// one piece, so the layers blend it as on any other frame, and what Create
// keeps grows with the frame's area: every image is scaled by the frame's
// height. Other images are kept as they are.
PPixmap TWallpaperGenerator::ComposeWide(int field, const TPixmap& image) const {
  switch (field) {
    case 2:  // Landscape
    case 8:  // LandscapeNight
      return MirrorTiled(image, ResW, image.height, SceneX);
    case 9: {  // Stars
      const auto period = static_cast<int32_t>((STAR_LATTICE_PERIOD * ScaleW + RENDER_WIDTH / 2) / RENDER_WIDTH);
      return RepeatedLattice(image, ResW, ScaleW, period, ResH - 10);
    }
    case 15:  // CanvasTexture; only its top ResH rows are ever read
      return MirrorTiled(image, ResW, ResH, SceneX);
    default:
      return nullptr;
  }
}

void TWallpaperGenerator::SetUpFor(int32_t width, int32_t height) {
  ResW = width;
  ResH = height;
  ScaleW = SceneWidthFor(width, height);
  SceneX = SceneLeftFor(width, height);
  loaded_.assign(IMAGE_COUNT, TLoadedImage{0, nullptr});
  for (int i = 0; i < IMAGE_COUNT; ++i) loaded_[static_cast<std::size_t>(i)].field = i;
}

TWallpaperGenerator* TWallpaperGenerator::Create(int32_t width, int32_t height) {
  SetUpFor(width, height);
  LoadImages(true, true, false);
  Wallpaper = TPixmap::Create(width, height, FORMAT_RGBA, 4);
  own_frame_ = Wallpaper.get();
  frame_released_ = false;
  // The decoders' buffers came and went on several threads' heaps; the C
  // library keeps freed memory for reuse unless asked to give it back.
  platform::GiveBackFreedMemory();
  return this;
}

TWallpaperGenerator* TWallpaperGenerator::Prepare(int32_t width, int32_t height) {
  SetUpFor(width, height);
  Wallpaper.reset();
  own_frame_ = nullptr;
  frame_released_ = true;
  return this;
}

void TWallpaperGenerator::ReleaseFrame() {
  if (Wallpaper == nullptr || Wallpaper.get() != own_frame_) return;
  Wallpaper.reset();
  own_frame_ = nullptr;
  frame_released_ = true;
  platform::GiveBackFreedMemory();
}

void TWallpaperGenerator::RestoreImages(bool night) {
  if (loaded_.empty()) return;
  bool released = false;
  for (const TImageJob& job : IMAGE_JOBS) {
    if (job.scene == 2 || (job.scene == 1) == night) continue;
    TLoadedImage& held = loaded_[static_cast<std::size_t>(job.field)];
    PPixmap& field = ImageField(job.field);
    // An image set by hand stays.
    if (held.image == nullptr || field.get() != held.image) continue;
    field.reset();
    held.image = nullptr;
    released = true;
  }
  if (released) platform::GiveBackFreedMemory();
  LoadImages(!night, night, true);
  // The frame last, after the decoders' buffers are gone again.
  if (frame_released_ && Wallpaper == nullptr) {
    Wallpaper = TPixmap::Create(ResW, ResH, FORMAT_RGBA, 4);
    own_frame_ = Wallpaper.get();
    frame_released_ = false;
  }
}

int32_t TWallpaperGenerator::HeldImageCount() const {
  int32_t count = 0;
  for (const TLoadedImage& held : loaded_) count += held.image != nullptr;
  return count;
}

PPixmap TWallpaperGenerator::LoadPixmapScaled(std::string_view name, int32_t targetHeight) const {
  const std::unique_ptr<TRowDecoder> rows = OpenImage(name);
  const TScaledSize size = ScaledSize(rows->Width(), rows->Height(), ScaleW, targetHeight);
  return Scale(name, *rows, size.width, size.height, size.width, size.height);
}

}  // namespace dayarc
