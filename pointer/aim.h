#pragma once
// Casts a ray along its node's forward axis every frame and puts a cursor where it hits.
// In debug mode (desktop editor only) the ray goes from the main camera through the mouse
// instead, 100 m long, past layers 2 and 11. On a miss the aim point is the forward
// direction times the last hit distance, not measured from the node.

#include "platform/engine/engine.h"

namespace cr {

class Aim : public Behaviour {
  CR_TYPE_NAME(Aim)

 public:
  static constexpr float kMouseRayLength = 100.0f;
  static constexpr int32_t kGazeLayers = -2053;  // all but layers 2 and 11

  // ---- settings
  Ref<Node> cursor;   // optional
  Ref<Node> pointer;  // used by MovePointer
  bool debug = false;

  // ---- state
  Vec3 point{0, 0, 0};
  bool hitted = false;
  float distance = 0;

  void Awake() override;
  void Update() override;

  // From the main camera through the mouse: on a hit the pointer is switched on and moved
  // to the hit point; logs whether the pointer is active.
  void MovePointer();
};

}  // namespace cr
