#include "game/hand_followers.h"

#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace cr::game {
namespace {

// Moves `self` toward the target pose by the factor rate x frame time (clamped to 1):
// linear for the position, normalised linear for the rotation.
void BlendToward(Transform& self, Vec3 position, Quat rotation, float rate) {
  const float factor = Clamp01(rate * Time::deltaTime());
  self.SetPositionAndRotation(Lerp(self.position(), position, factor),
                              Lerp(self.rotation(), rotation, factor));
}

}  // namespace

void HandFollow::Update() {
  const Node* target = HandBone.Get();
  if (target == nullptr) return;
  BlendToward(transform(), target->transform().position(), target->transform().rotation(),
              LerpValue);
}

void HandPosition::Update() {
  const Node* target = handTrandform.Get();
  if (target == nullptr) return;
  BlendToward(transform(), target->transform().position() + Vec3(0, up, 0),
              target->transform().rotation(), lerp);
}

void Sixensehands::Update() {
  const Node* target = HandPosition.Get();
  if (target == nullptr) return;
  transform().SetPositionAndRotation(target->transform().position(),
                                     target->transform().rotation());
}

}  // namespace cr::game
