#pragma once
// Finger curl by grip pressure. Each frame the hand model's fingers bend between their
// open and closed angles by how hard the tracked hand grips, measured against the range of
// pressures this hand has shown so far: the range starts at 0.5-1 and only ever widens, so
// a player whose firmest grip reads 70 still closes the fist, and one whose open hand reads
// 30 still opens it. Without current hands (no user; the desktop editor never reads them)
// the last pressure stays and the bones keep being posed from it.

#include <vector>

#include "platform/engine/behaviour.h"
#include "tracking/model/types.h"

namespace cr::game {

// One finger bone and the local Euler angles (degrees) it takes with the hand open (t 0)
// and closed (t 1).
struct PressureBone {
  Ref<Node> bone;
  Vec3 minAngle{0, 0, 0};
  Vec3 maxAngle{1, 1, 1};
};

class HandPressure : public Behaviour {
  CR_TYPE_NAME(HandPressure)
 public:
  float pressure = 0;     // 0-1; the scene sets the start value
  float pressSpeed = 20;  // blend rate toward the tracked pressure, per second
  std::vector<PressureBone> bones;
  bool rightHand = true;      // follow the right hand, else the left
  velkora::HandContent hand;  // the last hand record read
  float minPressure = 0.5f;
  float maxPressure = 1;

  void Update() override;

  // One frame's work with the given hands (null: none): take the pressure, widen the range,
  // pose the bones. Returns the curl t (0 open, 1 closed) the bones were posed with.
  float Follow(const velkora::UserHands* hands);
};

}  // namespace cr::game
