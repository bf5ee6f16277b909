// The game level played headless with no defence, as the scenario does: how many seconds
// of game time one second of wall time buys (the "game_seconds" rate).

#include <benchmark/benchmark.h>

#include <memory>

#include "game/game_logic.h"
#include "platform/animation/app_hooks.h"
#include "platform/audio/app_hooks.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/navigation/app_hooks.h"
#include "platform/physics/app_hooks.h"
#include "scenes/dev_driver.h"
#include "scenes/register.h"

namespace {

// Plays `gameSeconds` of the level from the given wave row at the given frame time.
void PlayLevel(benchmark::State& state, float startLevel, double frameTime) {
  constexpr double kGameSeconds = 60;
  cr::LanguageManager::Instance().LoadLanguage("en");
  for (auto _ : state) {
    state.PauseTiming();
    cr::game::GameLogic::ResetClassWide();
    cr::AppHooks hooks;
    cr::physics::InstallAppHooks(hooks);
    cr::navigation::InstallAppHooks(hooks);
    cr::animation::InstallAppHooks(hooks);
    cr::audio::InstallAppHooks(hooks);
    scenes::InstallAppHooks(hooks);
    cr::AppOptions options;
    options.headless = true;
    options.dev = true;
    scenes::CurrentDevOptions().autoWave = true;
    auto engine =
        std::make_unique<cr::Engine>(cr::EngineOptions{.seed = 3, .host = cr::HostKind::Editor});
    for (auto& created : hooks.engineCreated) created(*engine, options);
    scenes::RegisterAll(engine->scenes());
    engine->LoadScene("level");
    engine->RunFrame(frameTime);
    cr::game::GameLogic::instance->level = startLevel;
    state.ResumeTiming();

    for (double t = 0; t < kGameSeconds; t += frameTime) engine->RunFrame(frameTime);

    state.PauseTiming();
    for (auto& shutdown : hooks.shutdown) shutdown(*engine);
    engine.reset();
    cr::game::GameLogic::ResetClassWide();
    scenes::CurrentDevOptions() = {};
    state.ResumeTiming();
  }
  state.counters["game_seconds"] = benchmark::Counter(
      kGameSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
