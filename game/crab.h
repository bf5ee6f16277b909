#pragma once
// The crab: a hit when ready makes it attack ("kys"), and the animation's killing frame (the
// event "KysTime") kills every enemy beside it; then it sleeps for 30 s, puffing a floating
// letter (SleepZ) every second once the attack is over, and a hit while it sleeps only
// annoys it ("bonk"). A hit during the attack (the first 5 s) waits until it is over.

#include "game/strike_trap.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class Kraby : public StrikeTrap {
  CR_TYPE_NAME(Kraby)
 public:
  static constexpr float kCooldown = 30;
  static constexpr float kOutTime = 5;
  static constexpr float kLetterInterval = 1;

  Template z;  // a floating letter with SleepZ
  float zTimer = 0;

  Kraby() : StrikeTrap("crab", {"kys", "bonk", kCooldown, kOutTime}) {}

 protected:
  // While it sleeps: the cool-down runs, and once the attack is over a letter every second.
  void Cool(float dt) override;
  void OnAttack() override { zTimer = 0; }
};

// A letter that floats up from the sleeping crab, grows, then shrinks away and is removed.
class SleepZ : public Behaviour {
  CR_TYPE_NAME(SleepZ)
 public:
  static constexpr float kGrowth = 0.02f;    // x per second
  static constexpr float kSink = 0.01f;      // per frame, times x
  static constexpr float kFullSize = 0.07f;  // x beyond which it shrinks
  static constexpr float kScale = 0.2f;      // scale per x while growing
  static constexpr float kShrink = 0.1f;     // scale per second once full

  float x = 0;
  float y = 0;

  void Update() override;
};

}  // namespace cr::game
