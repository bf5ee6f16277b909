/*
 * Connects the scenes to the program: it fills the engine's scene list and hangs command-line
 * options, start-up steps and end-of-run reports on the app's hooks. Option handlers write to
 * shared settings while the command line is parsed; the engine-created hook then reads the
 * autoplay flag and passes the tracking choice on. The reports read the game, the calibration and
 * the tracking engine through their global access points, and each ends quietly when its subject
 * is absent.
 */
#include "scenes/register.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <string>
#include <utility>

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "game/castle.h"
#include "game/game_logic.h"
#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/scene.h"
#include "platform/headset/headset.h"
#include "scenes/autoplay_player.h"
#include "scenes/dev_driver.h"
#include "scenes/game_state_text.h"
#include "scenes/level_view.h"
#include "scenes/scene_log.h"
#include "scenes/scene_order.h"
#include "scenes/tracking_source.h"
#include "tracking/native/binding.h"

namespace scenes {

// SceneIndex() returns positions in the same SceneOrder() list, so adding in that order keeps its
// numbers valid for loads by index.
void RegisterAll(cr::SceneList& list) {
  for (const SceneDefinition& scene : SceneOrder()) list.Add(scene.name, scene.build);
}

namespace {

// What the run did about calibration, for the log and the headless summary.
void ReportCalibration() {
  // A run without a calibration object gets no line at all; "not done" is kept for runs that had
  // one but did not finish.
  if (cr::TPoseCalibration::Instance() == nullptr) return;
  if (!cr::CalibrationInfo::Calibrated()) {
    cr::Log("Calibration: not done");
    return;
  }
  float tilt = cr::DeltaAngle(0, cr::EulerAngles(cr::CalibrationInfo::SensorOrientation()).x);
  // One decimal is printed: -0.04 would come out as "-0.0", while -0.06 passes this test and
  // prints as -0.1.
  if (std::abs(tilt) < 0.05f) tilt = 0;  // no "-0.0"
  cr::Log(fmt::format("Calibration: done; sensor tilt {:.1f} degrees, floor height {:.2f} m", tilt,
                      cr::CalibrationInfo::FloorHeight()));
}

// Where the game stood at the end of the run, with the wave numbered as the caption shows it.
std::string GameState() {
  // Empty when there is no game. Both callers test for that: ReportGame() logs nothing, and the
  // summary row gets an empty label.
  auto* game = cr::game::GameLogic::instance.Get();
  if (game == nullptr) return {};
  // The game can exist without a castle; the HP is then shown as 0.
  const auto* castle = game->Castle();
  return fmt::format("wave {}, castle HP {:.0f}, enemies alive {:.0f}{}", game->WaveCaptionNumber(),
                     castle != nullptr ? castle->CastleHP : 0.0f, cr::game::GameLogic::enemysAlive,
                     cr::game::GameLogic::GameOver ? ", game over" : "");
}

void ReportGame() {
  const std::string state = GameState();
  if (!state.empty()) cr::Log("Game: " + state);
}

// What the tracking engine still holds once the run is over: its counters at debug level,
// and a warning when data items are still alive (a reference was never given back).
void ReportTrackingEngineCounters() {
  auto& library = velkora::native::EngineLibrary();
  if (!library.Available()) return;
  using Counter = int64_t (*)(const char*);
  Counter counter = nullptr;
  try {
    // The cast is unchecked, so Counter must match the exported function's signature. A failed
    // lookup throws and ends the report quietly.
    counter = reinterpret_cast<Counter>(library.Resolve("velkorasim_GetCounter"));
  } catch (const std::exception&) {
    return;  // a tracking engine without the simulator's counters
  }
  // Read once, so the debug line and the warning give the same number.
  const int64_t items = counter("liveDataItems");
  cr::LogDebug(
      "Tracking engine at the end: {} live data items, {} registered callbacks, {} live "
      "modules",
      items, counter("registeredCallbacks"), counter("liveModules"));
  if (items > 0) cr::LogWarning("Tracking engine: the run ended with {} live data items", items);
}

}  // namespace

void InstallAppHooks(cr::AppHooks& hooks) {
  hooks.commandLine.push_back([](CLI::App& app) {
    app.add_option_function<float>(
        "--head-yaw",
        [](float degrees) {
          cr::Headset::Instance().SetTrueHeadRotation(cr::Euler(0, degrees, 0));
          cr::Log(fmt::format("Head turned {:.1f} degrees from the room's forward", degrees));
        },
        "the player's head starts turned by this many degrees (positive: right)");
  });
  // Unlike the yaw, which goes straight to the headset, the pitch is only stored here for the
  // level. The range check rejects a value such as 90 before the handler runs.
  hooks.commandLine.push_back([](CLI::App& app) {
    app.add_option_function<float>(
           "--head-pitch",
           [](float degrees) {
             LevelHeadPitch() = degrees;
             cr::Log(fmt::format("Head pitched {:.1f} degrees in the level", degrees));
           },
           "in the level the player's head starts pitched by this many degrees (positive: "
           "down) instead of looking at the diorama")
        ->check(CLI::Range(-89.0f, 89.0f));
  });
  // The flag is bound by reference and written during parsing, so CurrentDevOptions() must return
  // the one lasting object, not a copy.
  hooks.commandLine.push_back([](CLI::App& app) {
    app.add_flag("--auto-wave", CurrentDevOptions().autoWave,
                 "with --dev: push the wave button whenever the game waits for it");
  });
  hooks.commandLine.push_back([](CLI::App& app) {
    app.add_flag("--auto-towers", CurrentDevOptions().autoTowers,
                 "with --dev: buy the shop's towers whenever the gold allows and set them down "
                 "beside the road");
  });
  hooks.commandLine.push_back([](CLI::App& app) {
    app.add_flag("--autoplay", CurrentAutoplayOptions().enabled,
                 "the game plays itself as a person would, through the player's inputs only: "
                 "consent, calibration, the endless game (each decision is logged)");
  });
  hooks.engineCreated.push_back([](cr::Engine& engine, const cr::AppOptions& options) {
    LogSceneChanges(engine);
    if (CurrentAutoplayOptions().enabled) InstallAutoplay(engine);
    CurrentDevOptions().dev = options.dev;
    ChooseTrackingSource(options);
  });
  hooks.shutdown.push_back([](cr::Engine&) {
    ReportCalibration();
    ReportGame();
  });
  hooks.summaryRows.push_back([](cr::Engine&) {
    const std::string state = GameState();
    return std::pair<std::string, std::string>(state.empty() ? "" : "game", state);
  });
  hooks.stateText.push_back(&GameStateText);
  hooks.finished.push_back(&ReportTrackingEngineCounters);
}

}  // namespace scenes
