#pragma once
// Runs the game level headless as the program does: the program's table of modules, the
// scene list, the development drivers with --auto-wave and --auto-towers.

#include <memory>

#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"

namespace scenes::testing {

struct LevelRun {
  explicit LevelRun(unsigned long long seed, bool autoWave = true, bool autoTowers = false);
  ~LevelRun();
  LevelRun(const LevelRun&) = delete;
  LevelRun& operator=(const LevelRun&) = delete;

  cr::AppHooks hooks;
  cr::AppOptions options;
  std::unique_ptr<cr::Engine> engine;
};

}  // namespace scenes::testing
