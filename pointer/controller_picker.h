#pragma once
// Hangs a picking object on the headset's own hand-held remote while exactly one tracked
// remote (left or right) is connected, every frame after the updates; when disabled it
// puts the object back on its resting node. With both remotes connected the picker stays
// where it is.

#include "platform/engine/engine.h"

namespace cr {

class ControllerPicker : public Behaviour {
  CR_TYPE_NAME(ControllerPicker)

 public:
  Ref<Node> picker;
  Ref<Node> defaultPosition;
  Ref<Node> controllerPosition;

  // Exactly one of the two tracked-remote bits is set.
  static bool OnControllerConnected();

  void LateUpdate() override;
  void OnDisable() override;

 private:
  void HangOn(Node* holder);
};

}  // namespace cr
