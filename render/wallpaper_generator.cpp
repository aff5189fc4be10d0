#include "render/wallpaper_generator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/image_decoder.h"
#include "image/resample.h"
#include "image/row_decoder.h"
#include "platform/memory.h"
#include "render/generator_images.h"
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
    return OpenRowDecoder(*bytes, ResourceFromBuild(name) ? TStreamCheck::TrustBuild : TStreamCheck::Verify);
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

PPixelRuns ScaleToRuns(std::string_view name, TRowDecoder& rows, int32_t width, int32_t height) {
  try {
    return ResampleRowsToRuns(rows, width, height);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(name) + ": " + e.what());
  }
}

// From this many times the photograph's area on, the canvas is filtered in
// bands: a 3840x2160 frame and larger.
constexpr int32_t COVER_BANDS_FROM = 2;

// The star lattice has ten columns 143 pixels apart at the drawing width.
constexpr int64_t STAR_LATTICE_PERIOD = 10 * 143;

std::size_t IndexOf(const TGeneratorImageRow& row) { return static_cast<std::size_t>(row.image); }

}  // namespace

PWallpaperGenerator TWallpaperGenerator::New() { return std::make_shared<TWallpaperGenerator>(); }

void TWallpaperGenerator::LoadImages(bool day, bool night, bool only_released) {
  std::vector<const TGeneratorImageRow*> jobs;
  for (const TGeneratorImageRow& row : GENERATOR_IMAGES) {
    if ((row.scene == TImageScene::Day && !day) || (row.scene == TImageScene::Night && !night)) continue;
    if (only_released && (loaded_[IndexOf(row)] != nullptr || runs_[IndexOf(row)] || row.field(*this) != nullptr)) {
      continue;
    }
    jobs.push_back(&row);
  }
  if (jobs.empty()) return;
  // The images are independent: they are decoded on the paint threads, the
  // largest first so that the last to start are the quick ones.
  auto size_of = [](const TGeneratorImageRow* job) {
    const std::optional<TResourceBytes> bytes = OpenResource(job->name);
    return bytes ? bytes->size() : 0;
  };
  std::stable_sort(jobs.begin(), jobs.end(),
                   [&](const TGeneratorImageRow* a, const TGeneratorImageRow* b) { return size_of(a) > size_of(b); });
  const int32_t width = ResW;
  const int32_t height = ResH;
  const int32_t scene_width = ScaleW;
  std::vector<PPixmap> results(jobs.size());
  std::vector<PPixelRuns> run_results(jobs.size());
  std::vector<std::exception_ptr> errors(jobs.size());
  // The canvas photograph when it is filtered after the other images.
  struct TCoverLater {
    PPixmap source;
    const TGeneratorImageRow* job = nullptr;
    int32_t index = 0;
    int32_t width = 0, height = 0, kept_width = 0, kept_height = 0;
  } cover;
  RunBands(static_cast<int32_t>(jobs.size()), [&](int32_t index) {
    const TGeneratorImageRow& job = *jobs[static_cast<std::size_t>(index)];
    PPixmap& result = results[static_cast<std::size_t>(index)];
    PPixelRuns& runs = run_results[static_cast<std::size_t>(index)];
    try {
      const bool as_runs = job.hold == TImageHold::Runs;
      const bool composed = scene_width < width && job.wide != TWideRule::AsIs;
      if (job.scaling != TImageScaling::CoverFrame) {
        const int32_t target_height = job.scaling == TImageScaling::CapAtFrameHeight ? height : 0;
        if (as_runs && !keep_pixels_ && !composed) {
          // Straight from the filter, never held as a whole image; rows
          // that are not RGBA are kept as they come, as any image.
          const std::unique_ptr<TRowDecoder> rows = OpenImage(job.name);
          const TScaledSize size = ScaledSize(rows->Width(), rows->Height(), scene_width, target_height);
          if (rows->Format() == FORMAT_RGBA) {
            runs = ScaleToRuns(job.name, *rows, size.width, size.height);
          } else {
            result = Scale(job.name, *rows, size.width, size.height, size.width, size.height);
          }
          return;
        }
        result = LoadPixmapScaled(job.name, target_height);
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
        const int32_t kept_width = std::min(width, cover_width);
        const int32_t kept_height = std::min(height, cover_height);
        if (int64_t{kept_width} * kept_height >= int64_t{COVER_BANDS_FROM} * tw * th) {
          // Filtering a result many times the photograph's size is most of
          // Create's time: the photograph is decoded whole here, beside the
          // other images, and filtered in bands on every thread once they
          // are done.
          cover = {LoadPixmap(job.name), &job, index, cover_width, cover_height, kept_width, kept_height};
          return;
        }
        result = Scale(job.name, *rows, cover_width, cover_height, kept_width, kept_height);
      }
      if (scene_width < width) {
        if (PPixmap wide = ComposeWide(job, *result)) result = std::move(wide);
      }
      // A composed wide image is needed whole; its runs are made of it.
      if (as_runs && !keep_pixels_ && result->format == FORMAT_RGBA) {
        runs = PixelRunsOf(*result);
        result.reset();
      }
    } catch (...) {
      errors[static_cast<std::size_t>(index)] = std::current_exception();
    }
  });
  // The first failure in Create's order, as loading one image after the
  // other would have met it.
  std::size_t first_failed = GENERATOR_IMAGES.size();
  std::exception_ptr first;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (errors[i] && IndexOf(*jobs[i]) < first_failed) {
      first_failed = IndexOf(*jobs[i]);
      first = errors[i];
    }
  }
  if (first) std::rethrow_exception(first);
  if (cover.source) {
    PPixmap& result = results[static_cast<std::size_t>(cover.index)];
    result = ResampleBands(
        *cover.source, cover.width, cover.height, cover.kept_width, cover.kept_height,
        [](const void*, int32_t bands, const std::function<void(int32_t)>& work) { RunBands(bands, work); }, nullptr);
    cover.source.reset();
    if (scene_width < width) {
      if (PPixmap wide = ComposeWide(*cover.job, *result)) result = std::move(wide);
    }
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i]->field(*this) = results[i];
    loaded_[IndexOf(*jobs[i])] = results[i].get();
    runs_[IndexOf(*jobs[i])] = std::move(run_results[i]);
  }
}

// Beyond 2.4:1: the 2.4:1 scene in the middle of the frame, the landscapes
// and the canvas continued in mirrored copies to both edges, the star
// lattice repeated at its own spacing. Each image then covers the frame in
// one piece, so the layers blend it as on any other frame, and what Create
// keeps grows with the frame's area: every image is scaled by the frame's
// height. Other images are kept as they are.
PPixmap TWallpaperGenerator::ComposeWide(const TGeneratorImageRow& row, const TPixmap& image) const {
  switch (row.wide) {
    case TWideRule::MirrorBand:
      return MirrorTiled(image, ResW, image.height, SceneX);
    case TWideRule::StarLattice: {
      const auto period = static_cast<int32_t>((STAR_LATTICE_PERIOD * ScaleW + RENDER_WIDTH / 2) / RENDER_WIDTH);
      return RepeatedLattice(image, ResW, ScaleW, period, ResH - 10);
    }
    case TWideRule::MirrorCover:  // only the top ResH rows are ever read
      return MirrorTiled(image, ResW, ResH, SceneX);
    case TWideRule::AsIs:
      return nullptr;
  }
  return nullptr;
}

void TWallpaperGenerator::SetUpFor(int32_t width, int32_t height) {
  ResW = width;
  ResH = height;
  ScaleW = SceneWidthFor(width, height);
  SceneX = SceneLeftFor(width, height);
  loaded_.assign(GENERATOR_IMAGES.size(), nullptr);
  runs_.assign(GENERATOR_IMAGES.size(), nullptr);
}

TWallpaperGenerator* TWallpaperGenerator::Create(int32_t width, int32_t height) {
  SetUpFor(width, height);
  keep_pixels_ = true;
  LoadImages(true, true, false);
  Wallpaper = TPixmap::Create(width, height, FrameFormat, 4);
  own_frame_ = Wallpaper.get();
  frame_released_ = false;
  // The decoders' buffers came and went on several threads' heaps; the C
  // library keeps freed memory for reuse unless asked to give it back.
  platform::GiveBackFreedMemory();
  return this;
}

TWallpaperGenerator* TWallpaperGenerator::Prepare(int32_t width, int32_t height) {
  SetUpFor(width, height);
  keep_pixels_ = false;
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
  for (const TGeneratorImageRow& row : GENERATOR_IMAGES) {
    if (row.scene == TImageScene::Both || (row.scene == TImageScene::Night) == night) continue;
    const TPixmap*& held = loaded_[IndexOf(row)];
    PPixelRuns& runs = runs_[IndexOf(row)];
    PPixmap& field = row.field(*this);
    // An image set by hand stays.
    if ((held == nullptr && !runs) || field.get() != held) continue;
    field.reset();
    held = nullptr;
    runs.reset();
    released = true;
  }
  if (released) platform::GiveBackFreedMemory();
  LoadImages(!night, night, true);
  // The frame last, after the decoders' buffers are gone again.
  if (frame_released_ && Wallpaper == nullptr) {
    Wallpaper = TPixmap::Create(ResW, ResH, FrameFormat, 4);
    own_frame_ = Wallpaper.get();
    frame_released_ = false;
  }
}

int32_t TWallpaperGenerator::HeldImageCount() const {
  int32_t count = 0;
  for (std::size_t i = 0; i < loaded_.size(); ++i) count += loaded_[i] != nullptr || runs_[i] != nullptr;
  return count;
}

TLayerImage TWallpaperGenerator::LayerImage(TGeneratorImage which) const {
  const auto i = static_cast<std::size_t>(which);
  // The table's fields are reached through a generator that may be
  // written; this one is only read.
  const PPixmap& field = GeneratorImageRow(which).field(const_cast<TWallpaperGenerator&>(*this));
  TLayerImage layer;
  if (i < runs_.size() && runs_[i] && field.get() == loaded_[i]) {
    layer.runs = runs_[i].get();
    layer.width = layer.runs->width;
    layer.height = layer.runs->height;
  } else if (field) {
    layer.image = field.get();
    layer.width = field->width;
    layer.height = field->height;
  }
  return layer;
}

PPixmap TWallpaperGenerator::LoadPixmapScaled(std::string_view name, int32_t targetHeight) const {
  const std::unique_ptr<TRowDecoder> rows = OpenImage(name);
  const TScaledSize size = ScaledSize(rows->Width(), rows->Height(), ScaleW, targetHeight);
  return Scale(name, *rows, size.width, size.height, size.width, size.height);
}

}  // namespace dayarc
