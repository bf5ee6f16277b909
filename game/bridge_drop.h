#pragma once
// The drop bridge: a drop request opens it for `droptime` seconds, and every enemy staying on
// it meanwhile falls into the water (EnemyHP::droppedFromBridge); then it cools down for
// `cooldownReset` seconds, during which a request only replays the drop animation.

#include "game/trap_common.h"
#include "platform/engine/behaviour.h"

namespace cr::game {

class BridgeDrop : public Behaviour {
  CR_TYPE_NAME(BridgeDrop)
 public:
  static constexpr float kOpenTime = 0.5f;

  bool Drop = false;  // drop requested (gaze dwell, hand)
  float droptime = kOpenTime;
  float cooldown = 0;  // scene value: the cool-down, moved to cooldownReset at start
  float cooldownReset = 0;
  Ref<Node> anim;  // own node by default ("BridgeDrop")
  bool animPlayed = false;

  // Open: enemies on the bridge fall.
  bool open() const { return Drop && cooldown <= 0; }
  const TrapTally& tally() const { return tally_; }

  void Start() override;
  void Update() override;
  void OnTriggerStay(ColliderBase& other) override;

 private:
  TrapTally tally_{"drop-bridge"};
};

}  // namespace cr::game
