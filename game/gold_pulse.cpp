#include "game/gold_pulse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/game_logic.h"
#include "platform/engine/node.h"
#include "platform/engine/time.h"

namespace cr::game {

// The game is looked for again only when it is gone (a reload makes a new one), not every
// frame.
float GoldPulse::Gold() {
  if (!game_) game_ = GameLogic::First();
  const GameLogic* game = game_.Get();
  return game ? game->Gold : 0;
}

void GoldPulse::Start() {
  rest_ = transform().localScale();
  shownGold_ = Gold();
}

void GoldPulse::LateUpdate() {
  const float gold = Gold();
  if (gold > shownGold_) pulse_ = kPulseTime;
  shownGold_ = gold;
  if (pulse_ <= 0) return;
  pulse_ = std::max(pulse_ - Time::deltaTime(), 0.0f);
  if (pulse_ <= 0) {
    transform().SetLocalScale(rest_);
    return;
  }
  // Up and back down in one smooth arch.
  const float arch = std::sin(std::numbers::pi_v<float> * (1.0f - pulse_ / kPulseTime));
  transform().SetLocalScale(rest_ * (1.0f + kSwell * arch));
}

}  // namespace cr::game
