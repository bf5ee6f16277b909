/*
 * Construction goes from cleared class-wide state to a loaded level, and destruction takes it down
 * in turn, so that runs can follow one another in one process.
 */
#include "level_run.h"

#include "app/castle-reach/modules.h"
#include "game/game_logic.h"
#include "platform/localisation/language_manager.h"
#include "scenes/dev_driver.h"
#include "shell/menu_button.h"

namespace scenes::testing {

LevelRun::LevelRun(unsigned long long seed, bool autoWave, bool autoTowers) {
  cr::game::GameLogic::ResetClassWide();
  cr::LanguageManager::Instance().LoadLanguage("en");
  cr::app::InstallModules(hooks);
  options.headless = true;
  options.dev = true;
  options.seed = seed;
  options.scene = "level";
  // These options live outside the run, so the destructor sets them back to their defaults.
  CurrentDevOptions().autoWave = autoWave;
  CurrentDevOptions().autoTowers = autoTowers;
  engine = std::make_unique<cr::Engine>(cr::EngineOptions{
      .seed = seed, .host = cr::HostKind::Editor, .language = cr::SystemLanguage::English});
  for (auto& created : hooks.engineCreated) created(*engine, options);
  // The scenes must be registered before LoadScene can find "level" by name.
  for (auto& add : hooks.registerScenes) add(engine->scenes());
  engine->LoadScene("level");
  // The player starts the endless game from the level's menu.
  if (auto* start = engine->FindObjectOfType<cr::EndlessGameButton>()) start->StartGame();
}

LevelRun::~LevelRun() {
  if (engine) {
    // The hooks take the engine by reference, so they run while it still exists.
    for (auto& shutdown : hooks.shutdown) shutdown(*engine);
  }
  // Members are destroyed only after this body, so without the explicit reset the engine would end
  // after the two resets below.
  engine.reset();
  cr::game::GameLogic::ResetClassWide();
  CurrentDevOptions() = {};
}

}  // namespace scenes::testing
