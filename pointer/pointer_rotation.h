#pragma once
// Turns its node smoothly with the orientation of the tracked hand that holds the
// controller (PointerPassing::hand: odd left, else right), after all per-frame updates.
// PointerPassing enables the holding side's rotator and disables the other.

#include <cstdint>

#include "platform/engine/engine.h"

namespace cr {

class PointerRotation : public Behaviour {
  CR_TYPE_NAME(PointerRotation)

 public:
  float speed = 0.1f;  // blend rate per second
  int32_t hand = 0;    // the last hand read

  void LateUpdate() override;
};

}  // namespace cr
