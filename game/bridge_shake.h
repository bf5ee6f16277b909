#pragma once
// The shaking bridge: a hit when ready shakes it hard ("HardShake"), and the animation's
// killing frame (the event "KysTime") kills every enemy on it; then it cools down for 20 s,
// during which a hit only shakes it a little ("easyShake"). A hit while the hard shake runs
// (the first 5 s) waits until it is over.

#include "game/strike_trap.h"

namespace cr::game {

class BridgeE : public StrikeTrap {
  CR_TYPE_NAME(BridgeE)
 public:
  static constexpr float kCooldown = 20;
  static constexpr float kOutTime = 5;

  BridgeE() : StrikeTrap("bridge", {"HardShake", "easyShake", kCooldown, kOutTime}) {}

 protected:
  // The bridge's cool-down always runs.
  void Cool(float dt) override { cooldown -= dt; }
};

}  // namespace cr::game
