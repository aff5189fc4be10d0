// The cost of one frame, day and night, and of each of its layers.
#include <benchmark/benchmark.h>

#include <map>
#include <utility>

#include "assets/builtin_resources.h"
#include "render/wallpaper_generator.h"
#include "solar/solar_clock.h"

namespace dayarc {
namespace {

// Creating a generator decodes and scales every image; it is done once per
// size, outside the timed loops.
PWallpaperGenerator GeneratorFor(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, PWallpaperGenerator> generators;
  PWallpaperGenerator& g = generators[{width, height}];
  if (!g) {
    RegisterBuiltinResources();
    g = TWallpaperGenerator::New();
    g->Create(width, height);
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

void BM_GenerateFrame(benchmark::State& state) {
  const PWallpaperGenerator g =
      GeneratorFor(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  const TDayPhase phase = PhaseAt(state.range(2) ? NIGHT_RATIO : DAY_RATIO);
  for (auto _ : state) {
    g->GenerateFor(phase);
    benchmark::DoNotOptimize(g->Wallpaper->pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(2) ? "night" : "day");
}
BENCHMARK(BM_GenerateFrame)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond);

using TLayer = int (TWallpaperGenerator::*)();

// One layer at 1920 x 1080, over a frame and positions set up for its scene.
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

}  // namespace
}  // namespace dayarc
