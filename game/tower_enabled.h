#pragma once
// The placed-tower state that enemies read and bombs lower. Towers themselves (scanning,
// aiming, firing, turning into a coin) are built on this class by the tower behaviours; the
// fields here are the ones the wave game and the enemies use.

#include "platform/engine/behaviour.h"

namespace cr::game {

class TowerEnabled : public Behaviour {
  CR_TYPE_NAME(TowerEnabled)
 public:
  static constexpr float kFullAmmunition = 25;
  bool enable = false;  // placed and working; helicopters hunt placed towers
  float bulletCount = kFullAmmunition;
  float TowerCost = 0;
  bool DontShoot = false;
};

}  // namespace cr::game
