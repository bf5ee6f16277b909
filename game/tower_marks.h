#pragma once
// Two marks a shop tower carries for the carrier (tower_up.h). TowerTakeDrop says the tower
// was bought once (never cleared: a bought tower is never bought again). TowerTouchingSomething
// watches the tower's own trigger, slightly larger than the tower: while an unplaced tower
// touches another tower or something tagged "ObjForTouch" it shows its blocked sign NOobj
// and cannot be set down.

#include "platform/engine/behaviour.h"

namespace cr::game {

// A carried tower lies on the hands' layer, which the placing probe and the gaze ray pass
// through; set down, it returns to the default layer.
inline constexpr int kCarriedLayer = 2;
inline constexpr int kPlacedLayer = 0;
void SetLayerBelow(Node& node, int layer);

class TowerTakeDrop : public Behaviour {
  CR_TYPE_NAME(TowerTakeDrop)
 public:
  bool taked = false;
  Ref<Node> cardboardEnv;  // removed at purchase
};

class TowerTouchingSomething : public Behaviour {
  CR_TYPE_NAME(TowerTouchingSomething)
 public:
  Ref<Node> NOobj;  // the blocked sign
  bool touching = false;

  void Update() override;
  void OnTriggerStay(ColliderBase& other) override;
  void OnTriggerExit(ColliderBase& other) override;
};

}  // namespace cr::game
