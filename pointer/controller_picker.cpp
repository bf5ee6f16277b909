/*
 * Moves the picker between two holder nodes, polling the headset's connection bits each LateUpdate
 * rather than waiting for an event.
 */
#include "pointer/controller_picker.h"

#include "platform/headset/headset.h"

namespace cr {

bool ControllerPicker::OnControllerConnected() {
  const uint32_t bits = Headset::Instance().ConnectedControllers();
  const bool left = (bits & Headset::kLeftTrackedRemote) != 0;
  const bool right = (bits & Headset::kRightTrackedRemote) != 0;
  return left != right;
}

void ControllerPicker::LateUpdate() {
  if (OnControllerConnected()) HangOn(controllerPosition.Get());
}

void ControllerPicker::OnDisable() { HangOn(defaultPosition.Get()); }

void ControllerPicker::HangOn(Node* holder) {
  Node* p = picker.Get();
  if (p == nullptr || holder == nullptr) return;
  // The parent is set first, so the world pose written afterwards matches the holder whatever
  // reparenting did to the old one.
  p->transform().SetParent(holder);
  p->transform().SetPosition(holder->transform().position());
  p->transform().SetRotation(holder->transform().rotation());
}

}  // namespace cr
