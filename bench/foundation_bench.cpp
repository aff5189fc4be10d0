// Start-up cost (decode and scale the sixteen images) and the cost of writing
// one frame as a bitmap file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/bitmap_writer.h"
#include "assets/builtin_resources.h"
#include "image/image_decoder.h"
#include "image/resample.h"
#include "render/wallpaper_generator.h"

namespace dayarc {
namespace {

void BM_Create(benchmark::State& state) {
  RegisterBuiltinResources();
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    PWallpaperGenerator generator = TWallpaperGenerator::New();
    benchmark::DoNotOptimize(generator->Create(width, height));
  }
}
BENCHMARK(BM_Create)->Args({1920, 1080})->Args({1366, 768})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_DecodeAll(benchmark::State& state) {
  RegisterBuiltinResources();
  for (auto _ : state) {
    for (std::string_view name : kBuiltinResourceNames) benchmark::DoNotOptimize(LoadPixmap(name));
  }
}
BENCHMARK(BM_DecodeAll)->Unit(benchmark::kMillisecond);

void BM_ResampleCanvas(benchmark::State& state) {
  RegisterBuiltinResources();
  const PPixmap canvas = LoadPixmap("CanvasTexture.jpg");
  for (auto _ : state) benchmark::DoNotOptimize(ResamplePixmap(*canvas, 1920, 1279));
}
BENCHMARK(BM_ResampleCanvas)->Unit(benchmark::kMillisecond);

void BM_SaveBitmap(benchmark::State& state) {
  const PPixmap frame = TPixmap::Create(1920, 1080, FORMAT_RGBA, 4);
  for (int32_t y = 0; y < frame->height; ++y) {
    for (int32_t x = 0; x < frame->width; ++x) frame->WritePixel(x, y, MakeColor(255, x, y, x ^ y));
  }
  const std::string path = (std::filesystem::temp_directory_path() / "dayarc-bench-Wallpaper.bmp").generic_string();
  for (auto _ : state) SaveBitmap(*frame, path);
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (54 + 5760 * 1080));
}
BENCHMARK(BM_SaveBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dayarc
