#pragma once
// The development driver that defends the level by itself (only in runs started with --dev
// and --auto-towers): it buys the shop's towers in a fixed mix of kinds (standard, freezing,
// standard, heavy, and again), each as soon as the gold allows, and sets it down on free placeable
// ground (nodes tagged "Ground") near the road, as a placed tower starts: switched on, its price
// taken from the gold. Placements are logged as "tower <kind> placed at <x,z>: cost <cost>, gold
// <gold left>".

#include <optional>
#include <vector>

#include "platform/engine/behaviour.h"

namespace scenes {

class AutoTowerDriver : public cr::Behaviour {
  CR_TYPE_NAME(AutoTowerDriver)
 public:
  static constexpr float kSpotSpacing = 0.17f;  // between towers on one piece of ground
  static constexpr float kTaken = 0.08f;        // a tower this near (across) takes a spot
  static constexpr float kCheckInterval = 0.25f;

  int placed = 0;
  float spent = 0;  // gold paid for towers

  void Update() override;

  // The free spots on placeable ground, nearest to the road's last stretch first.
  static std::vector<cr::Vec3> FreeSpots();

 private:
  float untilCheck_ = 0;
  size_t next_ = 0;  // the kind to buy next, in the mix
};

}  // namespace scenes
