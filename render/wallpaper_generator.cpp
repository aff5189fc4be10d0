#include "render/wallpaper_generator.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "image/resample.h"
#include "image/row_decoder.h"
#include "render/paint_threads.h"

namespace dayarc {
namespace {

// The size an image gets on the screen: targetHeight 0 scales with the
// screen width; otherwise the height is capped at targetHeight, never
// enlarged.
struct TScaledSize {
  int32_t width;
  int32_t height;
};

TScaledSize ScaledSize(int64_t w, int64_t h, int32_t screen_width, int32_t targetHeight) {
  int64_t w2;
  int64_t h2;
  if (targetHeight != 0) {
    h2 = std::min<int64_t>(targetHeight, h);
    // A strip on a frame only a few rows high would round to no columns at
    // all; one column keeps the image, and the frame, well defined.
    w2 = std::max<int64_t>(w * h2 / h, 1);
  } else {
    // size * ResW / 2048 rounded up, in integers.
    w2 = (w * screen_width - 1) / TWallpaperGenerator::RENDER_WIDTH + 1;
    h2 = (h * screen_width - 1) / TWallpaperGenerator::RENDER_WIDTH + 1;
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

// One image of Create: its field, its name and its scaling (0, the frame
// height, or -1 for the canvas, which covers the frame).
struct TImageJob {
  PPixmap* field;
  const char* name;
  int32_t target_height;
};

constexpr int32_t COVER_FRAME = -1;

}  // namespace

PWallpaperGenerator TWallpaperGenerator::New() { return std::make_shared<TWallpaperGenerator>(); }

TWallpaperGenerator* TWallpaperGenerator::Create(int32_t width, int32_t height) {
  ResW = width;
  ResH = height;

  std::vector<TImageJob> jobs = {
      {&Zadovaza, "Day/Zadovaza.png", 0},
      {&Sun, "Day/Sun.png", 0},
      {&Landscape, "Day/Landscape.png", 0},
      {&Clouds[0], "Day/DayCloud1.png", height},
      {&Clouds[1], "Day/DayCloud2.png", height},
      {&Clouds[2], "Day/DayCloud3.png", height},
      {&Doze, "Night/Doze.png", 0},
      {&Moon, "Night/Moon.png", 0},
      {&LandscapeNight, "Night/LandscapeNight.png", 0},
      {&Stars, "Night/Stars.png", 0},
      {&FallingStar, "Night/FallingStar.png", 0},
      {&NightClouds[0], "Night/NightCloud1.png", height},
      {&NightClouds[1], "Night/NightCloud2.png", height},
      {&NightClouds[2], "Night/NightCloud3.png", height},
      {&Triangle, "Night/Triangle.png", 0},
      {&CanvasTexture, "CanvasTexture.jpg", COVER_FRAME},
  };
  // The images are independent: they are decoded on the paint threads, the
  // largest first so that the last to start are the quick ones.
  auto size_of = [](const TImageJob& job) {
    const std::optional<TResourceBytes> bytes = OpenResource(job.name);
    return bytes ? bytes->size() : 0;
  };
  std::stable_sort(jobs.begin(), jobs.end(),
                   [&](const TImageJob& a, const TImageJob& b) { return size_of(a) > size_of(b); });
  std::vector<PPixmap> results(jobs.size());
  std::vector<std::exception_ptr> errors(jobs.size());
  RunBands(static_cast<int32_t>(jobs.size()), [&](int32_t index) {
    const TImageJob& job = jobs[static_cast<std::size_t>(index)];
    try {
      if (job.target_height != COVER_FRAME) {
        results[static_cast<std::size_t>(index)] = LoadPixmapScaled(job.name, job.target_height);
        return;
      }
      // The canvas covers the whole frame with its aspect kept; the canvas
      // effect uses its top-left width x height pixels, so only those are
      // kept, and the photograph's rows below them are never decoded.
      const std::unique_ptr<TRowDecoder> rows = OpenImage(job.name);
      const int32_t tw = rows->Width();
      const int32_t th = rows->Height();
      int32_t cover_width = width;
      int32_t cover_height = height;
      if (static_cast<double>(width) / tw > static_cast<double>(height) / th) {
        cover_height = static_cast<int32_t>(static_cast<int64_t>(th) * width / tw);
      } else {
        cover_width = static_cast<int32_t>(static_cast<int64_t>(tw) * height / th);
      }
      results[static_cast<std::size_t>(index)] = Scale(job.name, *rows, cover_width, cover_height,
                                                       std::min(width, cover_width), std::min(height, cover_height));
    } catch (...) {
      errors[static_cast<std::size_t>(index)] = std::current_exception();
    }
  });
  // The first failure in the order of the list above, as a serial Create
  // would have met it.
  std::exception_ptr first;
  std::size_t first_rank = jobs.size();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    *jobs[i].field = results[i];
  }
  const PPixmap* order[] = {&Zadovaza,       &Sun,   &Landscape,   &Clouds[0],      &Clouds[1],      &Clouds[2],
                            &Doze,           &Moon,  &LandscapeNight, &Stars,      &FallingStar,    &NightClouds[0],
                            &NightClouds[1], &NightClouds[2], &Triangle, &CanvasTexture};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!errors[i]) continue;
    const std::size_t rank = static_cast<std::size_t>(std::find(std::begin(order), std::end(order), jobs[i].field) - std::begin(order));
    if (rank < first_rank) {
      first_rank = rank;
      first = errors[i];
    }
  }
  if (first) std::rethrow_exception(first);

  Wallpaper = TPixmap::Create(width, height, FORMAT_RGBA, 4);
#if defined(__GLIBC__)
  // The decoders' buffers came and went on several threads' heaps; glibc
  // keeps freed memory for reuse unless asked to give it back.
  malloc_trim(0);
#endif
  return this;
}

PPixmap TWallpaperGenerator::LoadPixmapScaled(std::string_view name, int32_t targetHeight) const {
  const std::unique_ptr<TRowDecoder> rows = OpenImage(name);
  const TScaledSize size = ScaledSize(rows->Width(), rows->Height(), ResW, targetHeight);
  return Scale(name, *rows, size.width, size.height, size.width, size.height);
}

}  // namespace dayarc
