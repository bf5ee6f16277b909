#pragma once
// The crab: a hit when ready makes it attack ("kys"), and the animation's killing frame (the
// event "KysTime") kills every enemy beside it; then it sleeps for 30 s, puffing a floating
// letter (SleepZ) every second once the attack is over, and a hit while it sleeps only
// annoys it ("bonk"). A hit during the attack (the first 5 s) waits until it is over.

#include "game/trap_common.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class Kraby : public Behaviour {
  CR_TYPE_NAME(Kraby)
 public:
  static constexpr float kCooldown = 30;
  static constexpr float kOutTime = 5;
  static constexpr float kLetterInterval = 1;

  bool Hitted = false;
  bool bonk = false;
  bool MOveout = false;
  bool kys = false;  // the killing frame was reached: enemies beside the crab die
  Ref<Node> anim;    // own node by default
  float cooldown = 0;
  float OuttTime = 0;
  Template z;  // a floating letter with SleepZ
  float zTimer = 0;

  // Animation event at the killing frame of "kys".
  void KysTime();
  const TrapTally& tally() const { return tally_; }

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerStay(ColliderBase& other) override;

 private:
  void Attack();
  void Sleep(float dt);

  KillWindow window_;
  TrapTally tally_{"crab"};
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
