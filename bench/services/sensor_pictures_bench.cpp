// The calibration screen's pictures from one sensor frame of 640 x 480: the mirrored,
// upright colour picture and the red-player picture, each built into its reused buffer and
// texture. The counter frame_share_pct is the pair's cost as a share of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "services/back_texture_creator.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kCols = 640, kRows = 480;

void BM_SensorPicturesOneFrame(benchmark::State& state) {
  cr::ConfigureLog({.level = cr::LogLevel::Warning});
  cr::Engine engine;
  auto& creator = engine.CreateNode("Pictures").AddComponent<cr::BackTextureCreator>();
  creator.userColorizeEnable = true;
  engine.RunFrame(kFrameSeconds);
  std::vector<velkora::Color3> colours(kCols * kRows);
  std::vector<uint16_t> labels(kCols * kRows);
  for (int i = 0; i < kCols * kRows; ++i) {
    colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7};
    labels[i] = static_cast<uint16_t>((i / 97) % 3);
  }
  auto colour = std::make_shared<velkora::ColorFrame>(kRows, kCols, 1, 0, colours);
  auto user = std::make_shared<velkora::UserFrame>(kRows, kCols, 1, 0, labels);
  for (auto _ : state) {
    creator.OnUserFrame(user);
    creator.OnColorFrame(colour);
    benchmark::DoNotOptimize(creator.GetRGBTexture()->version());
  }
  state.counters["frame_share_pct"] =
      benchmark::Counter(kFrameSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_SensorPicturesOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
