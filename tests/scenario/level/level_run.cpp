#include "level_run.h"

#include "game/game_logic.h"
#include "platform/localisation/language_manager.h"
#include "scenes/dev_driver.h"
#include "scenes/register.h"
#include "shell/menu_button.h"

#if __has_include("platform/physics/app_hooks.h")
#include "platform/physics/app_hooks.h"
#define CR_HAS_PHYSICS 1
#endif
#if __has_include("platform/navigation/app_hooks.h")
#include "platform/navigation/app_hooks.h"
#define CR_HAS_NAVIGATION 1
#endif
#if __has_include("platform/animation/app_hooks.h")
#include "platform/animation/app_hooks.h"
#define CR_HAS_ANIMATION 1
#endif
#if __has_include("platform/audio/app_hooks.h")
#include "platform/audio/app_hooks.h"
#define CR_HAS_AUDIO 1
#endif

namespace scenes::testing {

LevelRun::LevelRun(unsigned long long seed, bool autoWave) {
  cr::game::GameLogic::ResetClassWide();
  cr::LanguageManager::Instance().LoadLanguage("en");
#ifdef CR_HAS_PHYSICS
  cr::physics::InstallAppHooks(hooks);
#endif
#ifdef CR_HAS_NAVIGATION
  cr::navigation::InstallAppHooks(hooks);
#endif
#ifdef CR_HAS_ANIMATION
  cr::animation::InstallAppHooks(hooks);
#endif
#ifdef CR_HAS_AUDIO
  cr::audio::InstallAppHooks(hooks);
#endif
  scenes::InstallAppHooks(hooks);
  options.headless = true;
  options.dev = true;
  options.seed = seed;
  options.scene = "level";
  CurrentDevOptions().autoWave = autoWave;
  engine = std::make_unique<cr::Engine>(cr::EngineOptions{
      .seed = seed, .host = cr::HostKind::Editor, .language = cr::SystemLanguage::English});
  for (auto& created : hooks.engineCreated) created(*engine, options);
  RegisterAll(engine->scenes());
  engine->LoadScene("level");
  // The player starts the endless game from the level's menu.
  if (auto* start = engine->FindObjectOfType<cr::EndlessGameButton>()) start->StartGame();
}

LevelRun::~LevelRun() {
  if (engine) {
    for (auto& shutdown : hooks.shutdown) shutdown(*engine);
  }
  engine.reset();
  cr::game::GameLogic::ResetClassWide();
  CurrentDevOptions() = {};
}

}  // namespace scenes::testing
