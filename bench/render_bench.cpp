// The cost of one frame, day and night, and of each of its layers.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "app/frame_set.h"
#include "assets/builtin_resources.h"
#include "image/simd_level.h"
#include "render/paint_threads.h"
#include "render/wallpaper_generator.h"
#include "solar/solar_clock.h"

namespace dayarc {
namespace {

// A generator prepared as the program prepares it, so that the layers are
// held, and painted, as the program holds them; a scene's images are loaded
// by its first frame, which the benchmarks paint before the timed loops.
PWallpaperGenerator GeneratorFor(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, PWallpaperGenerator> generators;
  PWallpaperGenerator& g = generators[{width, height}];
  if (!g) {
    RegisterBuiltinResources();
    g = TWallpaperGenerator::New();
    g->Prepare(width, height);
  }
  return g;
}

TDayPhase PhaseAt(double ratio) {
  TDayPhase phase;
  phase.Ratio = ratio;
  return phase;
}

constexpr double DAY_RATIO = 0.2;
constexpr double NIGHT_RATIO = 0.7;

// BM_GenerateFrame/width/height/scene/threads: scene 0 day, 1 night;
// threads 1 paints on one core, 0 with the threads the program uses.
// DAYARC_SIMD caps the instruction-set level as in the program.
void BM_GenerateFrame(benchmark::State& state) {
  const PWallpaperGenerator g =
      GeneratorFor(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  const TDayPhase phase = PhaseAt(state.range(2) ? NIGHT_RATIO : DAY_RATIO);
  SetPaintThreads(static_cast<int>(state.range(3)));
  g->GenerateFor(phase);
  for (auto _ : state) {
    g->GenerateFor(phase);
    benchmark::DoNotOptimize(g->Wallpaper->pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(state.range(2) ? "night" : "day") + ", " + SimdLevelName() + ", " +
                 std::to_string(PaintThreads()) + " threads");
  SetPaintThreads(0);
}
BENCHMARK(BM_GenerateFrame)
    ->ArgsProduct({{1920}, {1080}, {0, 1}, {1, 0}})
    ->ArgsProduct({{3840}, {2160}, {0, 1}, {1, 0}})
    ->ArgsProduct({{7680}, {4320}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

using TLayer = int (TWallpaperGenerator::*)();

// One layer at 1920 x 1080, over a frame and positions set up for its scene;
// the layer methods paint on the calling thread, row by row.
void BM_Layer(benchmark::State& state, TLayer layer, double ratio) {
  const PWallpaperGenerator g = GeneratorFor(1920, 1080);
  g->GenerateFor(PhaseAt(ratio));
  for (auto _ : state) {
    (g.get()->*layer)();
    benchmark::DoNotOptimize(g->Wallpaper->pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_Layer, DayBackground, &TWallpaperGenerator::DrawDayBackground, DAY_RATIO)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer, DaySky, &TWallpaperGenerator::DrawDaySky, DAY_RATIO)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer, DayForeground, &TWallpaperGenerator::DrawDayForeground, DAY_RATIO)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer, NightBackground, &TWallpaperGenerator::DrawNightBackground, NIGHT_RATIO)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer, NightSky, &TWallpaperGenerator::DrawNightSky, NIGHT_RATIO)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer, NightForeground, &TWallpaperGenerator::DrawNightForeground, NIGHT_RATIO)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer, CanvasEffect, &TWallpaperGenerator::ApplyCanvasEffect, DAY_RATIO)
    ->Unit(benchmark::kMillisecond);

// BM_PaintPass/monitors/scene: what the program does for every frame of a
// desktop that spans that many 1920x1080 monitors side by side: the frame
// painted once (the monitors share its size), the one picture written
// across them, the frame let go.
void BM_PaintPass(benchmark::State& state) {
  RegisterBuiltinResources();
  platform::TDesktopLayout layout;
  layout.Mode = platform::TPictureMode::Spanned;
  const auto monitors = static_cast<int32_t>(state.range(0));
  for (int32_t i = 0; i < monitors; ++i) layout.Monitors.push_back({"", {1920 * i, 0, 1920, 1080}, i == 0});
  layout.Canvas = {0, 0, 1920 * monitors, 1080};
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "dayarc-bench-pass-Wallpaper.bmp";
  TFrameSet frames(file.generic_string());
  frames.Fit(layout);
  const TDayPhase phase = PhaseAt(state.range(1) ? NIGHT_RATIO : DAY_RATIO);
  for (auto _ : state) {
    benchmark::DoNotOptimize(frames.PaintAndWrite(phase));
    frames.ReleaseFrames();
  }
  frames.DeleteOwnFiles();
  state.SetLabel(std::string(state.range(1) ? "night" : "day") + ", spanned");
}
BENCHMARK(BM_PaintPass)->ArgsProduct({{1, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dayarc
