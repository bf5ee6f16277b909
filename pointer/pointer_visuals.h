#pragma once
// Animates the controller model: the stick tilts with the thumb stick, and each button's
// highlight shows (scale 1) while the button is held and hides (scale 0) otherwise.

#include <cstdint>
#include <map>

#include "platform/engine/engine.h"

namespace cr {

class PointerVisuals : public Behaviour {
  CR_TYPE_NAME(PointerVisuals)

 public:
  Ref<Node> stick;
  float maxAngleStick = 16;  // degrees at full deflection
  float baseZStick = -90;    // rest angle about the stick's Z axis
  Ref<Node> menuButton;
  Ref<Node> homeButton;
  Ref<Node> buttonA;
  Ref<Node> buttonB;
  // Button ID -> highlight node, filled on the first enable.
  std::map<int32_t, Ref<Node>> buttons;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void ButtonPressed(int32_t buttonID, int32_t eventID);
  // The stick's local Euler angles for a stick position.
  Vec3 StickAngles(Vec2 stickPos) const;
};

}  // namespace cr
