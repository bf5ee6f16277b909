#pragma once
// The speed probes a hand carries. Hand speeds are distances moved since the previous
// update, not per second: `HandSpeed` measures per frame (read by the touch hand and the
// tower placement), `SpeedOfHand` per physics step (read by the slam hand). Each keeps the
// previous position in a node of its own, moved to the hand after every measurement; a
// probe without one starts from where the hand stands, so its first speed is 0.

#include "platform/engine/behaviour.h"

namespace cr::game {

class HandSpeed : public Behaviour {
  CR_TYPE_NAME(HandSpeed)
 public:
  Ref<Node> HandPoint;  // the hand's position at the previous frame
  float speed = 0;      // distance moved since the previous frame
  Vec3 SpeedVector{0, 0, 0};

  void Start() override;
  void Update() override;
};

class SpeedOfHand : public Behaviour {
  CR_TYPE_NAME(SpeedOfHand)
 public:
  Ref<Node> LastPoint;    // the hand's position at the previous physics step
  float speedOfHand = 0;  // distance moved since the previous physics step

  void Start() override;
  void FixedUpdate() override;
};

}  // namespace cr::game
