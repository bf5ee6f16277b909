/*
 * Turns a pending push into a request for a new level. The push is dropped at the end of each
 * Update whether or not it counted, so one made too early is not remembered.
 */
#include "game/wave_button.h"

#include "game/game_logic.h"
#include "platform/animation/animation.h"

namespace cr::game {

void ButtonPush::Start() {
  if (!anim) anim = &node();
  transformPosYDef = transform().position().y;
}

void ButtonPush::Update() {
  if (allowToPush) {
    GameLogic* first = GameLogic::First();
    if (first && first->WaitForButton) {
      if (auto* controller = anim ? anim->GetComponent<AnimationController>() : nullptr) {
        controller->Play("Push", 0.0f);
      }
      if (GameLogic* named = GameLogic::OnNamedNode()) named->newLevel = true;
    }
  }
  allowToPush = false;
}

}  // namespace cr::game
