#pragma once
// The shaking bridge: a hit when ready shakes it hard ("HardShake"), and the animation's
// killing frame (the event "KysTime") kills every enemy on it; then it cools down for 20 s,
// during which a hit only shakes it a little ("easyShake"). A hit while the hard shake runs
// (the first 5 s) waits until it is over.

#include "game/trap_common.h"
#include "platform/engine/behaviour.h"

namespace cr::game {

class BridgeE : public Behaviour {
  CR_TYPE_NAME(BridgeE)
 public:
  static constexpr float kCooldown = 20;
  static constexpr float kOutTime = 5;

  bool Hitted = false;
  bool bonk = false;
  bool MOveout = false;
  bool kys = false;  // the killing frame was reached: enemies on the bridge die
  Ref<Node> anim;    // own node by default
  float cooldown = 0;
  float OuttTime = 0;

  // Animation event at the killing frame of "HardShake".
  void KysTime();
  const TrapTally& tally() const { return tally_; }

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerStay(ColliderBase& other) override;

 private:
  void Attack();

  KillWindow window_;
  TrapTally tally_{"bridge"};
};

}  // namespace cr::game
