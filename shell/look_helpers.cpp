/*
 * Turns nodes every frame: one component aims its node at a target and adds a fixed yaw, the other
 * rotates its node by the mouse movement.
 */
#include "shell/look_helpers.h"

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace cr {

void LookAtCAmera::Start() {
  if (!Camera) Camera = engine().Find("HMDPivot");
}

void LookAtCAmera::Update() {
  Node* target = Camera.Get();
  if (target == nullptr) return;
  transform().LookAt(target->transform().position());
  // Has to follow LookAt, which aims the node anew each frame, so the yaw does not build up.
  transform().Rotate(Vec3(0.0f, kFacingYaw, 0.0f));
}

void TestMove::Update() {
  _h = Input::GetAxis("Mouse X");
  _v = Input::GetAxis("Mouse Y");
  transform().Rotate(Vec3(_v, _h, 0.0f));
}

}  // namespace cr
