// The game level played headless with no defence, as the scenario does: how many seconds
// of game time one second of wall time buys (the "game_seconds" rate). The castle is made
// strong enough to stand through the measured minute, so a run that starts at wave three
// measures wave three and the ones after it, not a fallen castle's restart at wave one.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/level/level_session.h"
#include "game/castle.h"
#include "game/game_logic.h"

namespace {

constexpr float kStandingCastleHP = 1.0e9f;

// Plays `gameSeconds` of the level from the given wave row at the given frame time.
void PlayLevel(benchmark::State& state, float startLevel, double frameTime) {
  constexpr double kGameSeconds = 60;
  float wavesReached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto level = std::make_unique<bench::LevelSession>(/*autoWave=*/true, frameTime);
    cr::Engine& engine = level->engine();
    cr::game::GameLogic::instance->level = startLevel;
    if (cr::Node* castle = engine.Find("PointToGo")) {
      if (auto* point = castle->GetComponent<cr::game::PointToGo>()) {
        point->CastleHP = kStandingCastleHP;
      }
    }
    state.ResumeTiming();

    for (double t = 0; t < kGameSeconds; t += frameTime) engine.RunFrame(frameTime);

    state.PauseTiming();
    wavesReached = cr::game::GameLogic::instance ? cr::game::GameLogic::instance->level : -1;
    level.reset();
    state.ResumeTiming();
  }
  state.counters["game_seconds"] = benchmark::Counter(
      kGameSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The wave row at the end of the last run: at least the start row while the castle stands.
  state.counters["wave_row_at_end"] = wavesReached;
}

// Waves 1 and 2 (ground enemies) and wave 3 (monkeys and bombing helicopters), at 60
// frames per second and at the scenario's 20.
void BM_LevelWavesOneAndTwo60Hz(benchmark::State& state) { PlayLevel(state, 0, 1.0 / 60); }
void BM_LevelWaveThree60Hz(benchmark::State& state) { PlayLevel(state, 2, 1.0 / 60); }
void BM_LevelWaveThree20Hz(benchmark::State& state) { PlayLevel(state, 2, 0.05); }

BENCHMARK(BM_LevelWavesOneAndTwo60Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelWaveThree60Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelWaveThree20Hz)->Unit(benchmark::kMillisecond);

}  // namespace
