// The head's orientation fusion over five minutes of a virtual player's head (turns, nods,
// tilts and still phases) read by the phone's sensors with their noise and bias. Counters:
// the RMS and the worst error of yaw, pitch and roll in degrees after the compass has
// settled (10 s), and whether they keep to yaw 2 and pitch and roll 1 degree.

#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "tools/head_fusion/fusion_run.h"

namespace {

constexpr double kSettleSeconds = 10.0;
constexpr float kYawLimit = 2.0f;
constexpr float kTiltLimit = 1.0f;

void BM_HeadFusionFiveMinutes(benchmark::State& state) {
  cr::ConfigureLog({.level = cr::LogLevel::Warning});
  cr::tools::FusionSettings settings;
  settings.seed = static_cast<uint32_t>(state.range(0));
  cr::tools::FusionSummary summary;
  for (auto _ : state) {
    const auto run = cr::tools::RunHeadFusion(settings);
    summary = cr::tools::Summarise(run, kSettleSeconds);
    benchmark::DoNotOptimize(summary);
  }
  state.counters["frames"] = static_cast<double>(summary.samples);
  state.counters["yaw_rms_deg"] = summary.rms.y;
  state.counters["yaw_worst_deg"] = summary.worst.y;
  state.counters["pitch_rms_deg"] = summary.rms.x;
  state.counters["pitch_worst_deg"] = summary.worst.x;
  state.counters["roll_rms_deg"] = summary.rms.z;
  state.counters["roll_worst_deg"] = summary.worst.z;
  state.counters["within_limits"] = summary.worst.y <= kYawLimit && summary.worst.x <= kTiltLimit &&
                                    summary.worst.z <= kTiltLimit;
}
BENCHMARK(BM_HeadFusionFiveMinutes)
    ->Arg(7)
    ->Arg(11)
    ->Arg(23)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
