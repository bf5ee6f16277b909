#pragma once
// A number that floats up from a hit enemy, showing the hit points it lost, and fades out.
// Purely a sight: it has no collider and touches no rule.

#include "platform/engine/behaviour.h"

namespace cr::game {

class DamageNumber : public Behaviour {
  CR_TYPE_NAME(DamageNumber)
 public:
  static constexpr float kLife = 0.9f;
  static constexpr float kRiseSpeed = 0.18f;  // metres per second
  static constexpr float kHeight = 0.045f;    // one line, metres

  float age = 0;

  void Start() override;
  void Update() override;

 private:
  void FaceViewer();
  Ref<Node> viewer_;
};

// The text a loss of `amount` hit points shows: "-7", or "-0.5" below one point.
std::string DamageText(float amount);

// Places a floating number for a loss of `amount` at `at`.
Node& SpawnDamageNumber(Vec3 at, float amount);

}  // namespace cr::game
