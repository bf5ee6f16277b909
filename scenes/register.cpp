#include "scenes/register.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cmath>

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "game/castle.h"
#include "game/game_logic.h"
#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/scene.h"
#include "scenes/dev_driver.h"
#include "scenes/scene_order.h"

namespace scenes {

void RegisterAll(cr::SceneList& list) {
  for (const SceneDefinition& scene : SceneOrder()) list.Add(scene.name, scene.build);
}

namespace {

// What the run did about calibration, for the log and the headless summary.
void ReportCalibration() {
  if (cr::TPoseCalibration::Instance() == nullptr) return;
  if (!cr::CalibrationInfo::Calibrated()) {
    cr::Log("Calibration: not done");
    return;
  }
  float tilt = cr::DeltaAngle(0, cr::EulerAngles(cr::CalibrationInfo::SensorOrientation()).x);
  if (std::abs(tilt) < 0.05f) tilt = 0;  // no "-0.0"
  cr::Log(fmt::format("Calibration: done; sensor tilt {:.1f} degrees, floor height {:.2f} m", tilt,
                      cr::CalibrationInfo::FloorHeight()));
}

// Where the game stood at the end of the run.
void ReportGame() {
  auto* game = cr::game::GameLogic::instance.Get();
  if (game == nullptr) return;
  const auto* castle = game->Castle();
  cr::Log(fmt::format("Game: wave {:.0f}, castle HP {:.0f}, enemies alive {:.0f}{}", game->level,
                      castle != nullptr ? castle->CastleHP : 0.0f, cr::game::GameLogic::enemysAlive,
                      cr::game::GameLogic::GameOver ? ", game over" : ""));
}

}  // namespace

void InstallAppHooks(cr::AppHooks& hooks) {
  hooks.commandLine.push_back([](CLI::App& app) {
    app.add_flag("--auto-wave", CurrentDevOptions().autoWave,
                 "with --dev: push the wave button whenever the game waits for it");
  });
  hooks.engineCreated.push_back(
      [](cr::Engine&, const cr::AppOptions& options) { CurrentDevOptions().dev = options.dev; });
  hooks.shutdown.push_back([](cr::Engine&) {
    ReportCalibration();
    ReportGame();
  });
}

}  // namespace scenes
