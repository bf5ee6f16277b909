#pragma once
// Orientation helpers: a label that keeps facing the viewer, and a development aid that turns
// a node with the mouse.

#include "platform/engine/behaviour.h"

namespace cr {

class LookAtCAmera : public Behaviour {
  CR_TYPE_NAME(LookAtCAmera)

 public:
  // The node looked at; the node named "HMDPivot" when not set.
  Ref<Node> Camera;

  void Start() override;
  void Update() override;

  // The label faces the viewer with its back turned by this yaw (not quite half a turn).
  static constexpr float kFacingYaw = -179.0f;
};

class TestMove : public Behaviour {
  CR_TYPE_NAME(TestMove)

 public:
  float _h = 0.0f;  // "Mouse X" of this frame
  float _v = 0.0f;  // "Mouse Y" of this frame

  void Update() override;
};

}  // namespace cr
