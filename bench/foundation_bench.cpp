// Start-up cost (decode and scale the sixteen images), the cost of writing
// one frame as a bitmap file, and a yardstick for both and for the frames of
// render_bench: libjpeg decoding a 1920 x 1080 JPEG made from a frame, so
// every figure can be read as a ratio to it from runs on one machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "app/bitmap_writer.h"
#include "assets/builtin_resources.h"
#include "image/image_decoder.h"
#include "image/pixel_convert.h"
#include "image/resample.h"
#include "render/wallpaper_generator.h"
#include "solar/solar_clock.h"

namespace dayarc {
namespace {

// With the threads the program uses.
void BM_Create(benchmark::State& state) {
  RegisterBuiltinResources();
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    PWallpaperGenerator generator = TWallpaperGenerator::New();
    benchmark::DoNotOptimize(generator->Create(width, height));
  }
}
BENCHMARK(BM_Create)
    ->Args({1920, 1080})
    ->Args({1366, 768})
    ->Args({3840, 2160})
    ->Args({7680, 4320})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A day frame at 1920 x 1080 as a baseline JPEG of quality 90, 4:2:0.
std::vector<uint8_t> FrameAsJpeg() {
  RegisterBuiltinResources();
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  g->Create(1920, 1080);
  TDayPhase phase;
  phase.Ratio = 0.2;
  g->GenerateFor(phase);
  const TPixmap& frame = *g->Wallpaper;

  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = static_cast<JDIMENSION>(frame.width);
  cinfo.image_height = static_cast<JDIMENSION>(frame.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> rgb(static_cast<std::size_t>(frame.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    ConvertPixels(frame.PixelPtr(0, static_cast<int32_t>(cinfo.next_scanline)), frame.format, rgb.data(), FORMAT_RGB,
                  frame.width);
    JSAMPROW row = rgb.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + out_size);
  std::free(out);
  return bytes;
}

// Decoding that JPEG with libjpeg(-turbo) on one core, with its default
// (fastest exact) settings, into a buffer of rows.
// Each layer image decoded and scaled for 1920 x 1080 on one thread: the
// largest of them bounds how short Create can be on many threads.
void BM_LoadScaled(benchmark::State& state, const char* name, bool frame_height) {
  RegisterBuiltinResources();
  static const PWallpaperGenerator generator = [] {
    PWallpaperGenerator g = TWallpaperGenerator::New();
    g->Create(1920, 1080);
    return g;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(generator->LoadPixmapScaled(name, frame_height ? 1080 : 0));
}
BENCHMARK_CAPTURE(BM_LoadScaled, Landscape, "Day/Landscape.png", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScaled, LandscapeNight, "Night/LandscapeNight.png", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScaled, Stars, "Night/Stars.png", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScaled, DayCloud1, "Day/DayCloud1.png", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScaled, Zadovaza, "Day/Zadovaza.png", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScaled, Sun, "Day/Sun.png", false)->Unit(benchmark::kMillisecond);

void BM_DecodeFrameJpeg(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = FrameAsJpeg();
  std::vector<uint8_t> pixels(1920 * 1080 * 3);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(jpeg.size()) + " bytes");
}
BENCHMARK(BM_DecodeFrameJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// BM_SaveBitmap/0: an RGBA frame, converted on the way; /1: a frame painted
// in the file's rows (BGR), as the program writes it.
void BM_SaveBitmap(benchmark::State& state) {
  const PPixmap frame = TPixmap::Create(1920, 1080, state.range(0) ? FORMAT_BGR : FORMAT_RGBA, 4);
  for (int32_t y = 0; y < frame->height; ++y) {
    for (int32_t x = 0; x < frame->width; ++x) frame->WritePixel(x, y, MakeColor(255, x, y, x ^ y));
  }
  const std::string path = (std::filesystem::temp_directory_path() / "dayarc-bench-Wallpaper.bmp").generic_string();
  for (auto _ : state) SaveBitmap(*frame, path);
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (54 + 5760 * 1080));
}
BENCHMARK(BM_SaveBitmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dayarc
