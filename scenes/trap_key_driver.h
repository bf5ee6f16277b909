#pragma once
// The development keys of the traps (only in runs started with --dev): 1 drops the drop
// bridge, 2 hits the shaking bridge, 3 the crab, 4 the rock, 5 sets the tree attacking,
// each as a hand's touch would, without the gaze's readiness checks.

#include "platform/engine/behaviour.h"

namespace scenes {

class TrapKeyDriver : public cr::Behaviour {
  CR_TYPE_NAME(TrapKeyDriver)
 public:
  int presses = 0;  // keys that reached a trap

  void Update() override;
};

}  // namespace scenes
