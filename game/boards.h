#pragma once
// The boards a placed tower leaves where it clears rubbish: thrown up and spinning with a
// random velocity and torque, they shrink away and are removed once gone.

#include "platform/engine/behaviour.h"

namespace cr {
class RigidBody;
}

namespace cr::game {

class DoskaFly : public Behaviour {
  CR_TYPE_NAME(DoskaFly)
 public:
  static constexpr float kSideSpeed = 1.5f;
  static constexpr float kMinUp = 2, kMaxUp = 4;
  static constexpr float kTorque = 360;
  static constexpr float kShrink = 0.2f;  // scale per second on every axis

  Ref<RigidBody> rigid;

  void Start() override;
  void Update() override;
};

}  // namespace cr::game
