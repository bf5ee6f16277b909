#pragma once
// What the shaking bridge and the crab share: a hit (`Hitted`) when ready starts the attack
// animation and a cool-down; the attack animation's killing frame (the event "KysTime")
// kills every enemy in the trap's trigger; a hit during the attack (`OuttTime`) waits until
// it is over, and a hit while cooling down plays the annoyed state instead (or attacks after
// all when `MOveout` is set). Each frame the trap's own cooling step runs after the hit.

#include <string>

#include "game/trap_common.h"
#include "platform/engine/behaviour.h"

namespace cr::game {

class StrikeTrap : public Behaviour {
 public:
  bool Hitted = false;
  bool bonk = false;
  bool MOveout = false;
  bool kys = false;  // the killing frame was reached: enemies in the trigger die
  Ref<Node> anim;    // own node by default
  float cooldown = 0;
  float OuttTime = 0;

  // Animation event at the killing frame of the attack state.
  void KysTime();
  const TrapTally& tally() const { return tally_; }

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerStay(ColliderBase& other) override;

 protected:
  struct Timing {
    std::string attackState;
    std::string annoyedState;
    float cooldown = 0;
    float outTime = 0;
  };
  StrikeTrap(std::string logName, Timing timing);

  // The trap's own step after the hit: how its cool-down runs down.
  virtual void Cool(float dt) = 0;
  virtual void OnAttack() {}

 private:
  void Attack();

  Timing timing_;
  KillWindow window_;
  TrapTally tally_;
};

}  // namespace cr::game
