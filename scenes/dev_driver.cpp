#include "scenes/dev_driver.h"

#include "game/game_logic.h"
#include "game/wave_button.h"
#include "platform/engine/engine.h"

namespace scenes {

DevOptions& CurrentDevOptions() {
  static DevOptions options;
  return options;
}

void WaveButtonDriver::Update() {
  using cr::game::ButtonPush;
  using cr::game::GameLogic;
  const bool key = cr::Input::GetKeyDown(cr::Key::W);
  GameLogic* game = GameLogic::instance.Get();
  // While the castle lies fallen the game waits for its reset, not for a wave.
  const bool waiting = game && game->WaitForButton && game->needSpawnTowers && !game->newLevel &&
                       !GameLogic::GameOver;
  if (!key && !(autoWave && waiting)) return;
  cr::Node* node = cr::Find("JustButton");
  auto* button = node ? node->GetComponent<ButtonPush>() : nullptr;
  if (!button) return;
  button->allowToPush = true;
  ++pushes;
}

}  // namespace scenes
