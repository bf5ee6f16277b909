#pragma once
// Keeps a 2D screen marker at the edge of the screen, inside 90 % of the half-screen, in
// the direction of a target that is out of view; hides it while the target is in view. A
// target behind the camera is mirrored through the screen centre first. Screen points are
// pixels with the origin at the bottom-left corner.

#include "platform/engine/engine.h"

namespace cr {

class OffScreenTarget : public Behaviour {
  CR_TYPE_NAME(OffScreenTarget)

 public:
  static constexpr float kBoundsFraction = 0.9f;

  Ref<Node> Target;
  Ref<Node> Gui;  // carries the OverlayImage marker

  void Start() override;
  void LateUpdate() override { Paint(); }

  // Places (or hides) the marker for the target's screen point.
  void Paint();
  // Where the marker's rectangle origin goes for a screen point of the target, screen
  // size w x h (without the overlay's own inset). False: the target is in view.
  static bool MarkerPosition(Vec3 screenPos, float w, float h, Vec2& out);

 private:
  Vec2 _pixelInset{0, 0};
  Vec4 _draw{0, 0, 0, 0};
};

}  // namespace cr
