#pragma once
// The game level as the program runs it headless in development mode: an engine with the
// program's systems and the "level" scene loaded. Shared by the level benchmarks.

#include <memory>

#include "app/castle-reach/modules.h"
#include "game/game_logic.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "scenes/dev_driver.h"

namespace bench {

class LevelSession {
 public:
  // autoWave: the development driver pushes the wave button whenever the game waits.
  explicit LevelSession(bool autoWave, double firstFrame = 1.0 / 60) {
    cr::LanguageManager::Instance().LoadLanguage("en");
    cr::game::GameLogic::ResetClassWide();
    cr::app::InstallModules(hooks_);
    cr::AppOptions options;
    options.headless = true;
    options.dev = true;
    scenes::CurrentDevOptions().autoWave = autoWave;
    engine_ =
        std::make_unique<cr::Engine>(cr::EngineOptions{.seed = 3, .host = cr::HostKind::Editor});
    for (auto& created : hooks_.engineCreated) created(*engine_, options);
    for (auto& add : hooks_.registerScenes) add(engine_->scenes());
    engine_->LoadScene("level");
    engine_->RunFrame(firstFrame);
  }
  ~LevelSession() {
    for (auto& shutdown : hooks_.shutdown) shutdown(*engine_);
    engine_.reset();
    cr::game::GameLogic::ResetClassWide();
    scenes::CurrentDevOptions() = {};
  }
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  cr::Engine& engine() { return *engine_; }

 private:
  cr::AppHooks hooks_;
  std::unique_ptr<cr::Engine> engine_;
};

}  // namespace bench
