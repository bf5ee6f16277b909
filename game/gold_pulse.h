#pragma once
// The gold display swells for a moment whenever the gold grows (a coin arriving reads at a
// glance). It reads GameLogic's gold and scales its own node only.

#include "platform/engine/behaviour.h"

namespace cr::game {

class GameLogic;

class GoldPulse : public Behaviour {
  CR_TYPE_NAME(GoldPulse)
 public:
  static constexpr float kPulseTime = 0.35f;
  static constexpr float kSwell = 0.35f;  // extra size at the peak

  void Start() override;
  void LateUpdate() override;

  float pulseLeft() const { return pulse_; }

 private:
  float Gold();

  Ref<GameLogic> game_;
  Vec3 rest_{1};
  float shownGold_ = 0;
  float pulse_ = 0;
};

}  // namespace cr::game
