#include "game/hit_feedback.h"

#include <algorithm>

#include "game/damage_numbers.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"

namespace cr::game {

namespace {

Renderer* RendererOf(const Ref<Node>& shape) {
  return shape ? shape->GetComponent<Renderer>() : nullptr;
}

}  // namespace

float HitFeedback::Health() const {
  if (const auto* enemy = GetComponent<EnemyHP>()) return enemy->HP;
  if (const auto* heli = GetComponent<HeliHp>()) return heli->heliHp;
  return 0;
}

void HitFeedback::Start() {
  hasHealth_ = GetComponent<EnemyHP>() || GetComponent<HeliHp>();
  shownHealth_ = Health();
  if (shape) rest_ = shape->transform().localPosition();
}

// After every Update and animation of the frame, so a loss from any source this frame
// shows in this frame's picture.
void HitFeedback::LateUpdate() {
  if (!hasHealth_) return;
  const float health = Health();
  // A dead enemy's count may still fall (a fall from a bridge zeroes it): only losses
  // from a living count show.
  if (health < shownHealth_ && shownHealth_ > 0) Struck(shownHealth_ - std::max(health, 0.0f));
  shownHealth_ = health;
  const float dt = Time::deltaTime();
  ShowFlash(dt);
  ShowPush(dt);
}

void HitFeedback::Struck(float loss) {
  flash_ = kFlashTime;
  push_ = kPushTime;
  flashing_ = pushing_ = true;
  SpawnDamageNumber(transform().position() + kUp * (numberHeight + kNumberLift), loss);
}

// Full in the frame of the hit, however long that frame, then fading; the frame after it
// ran out puts the glow out.
void HitFeedback::ShowFlash(float dt) {
  Renderer* renderer = RendererOf(shape);
  if (!renderer || !flashing_) return;
  renderer->material().SetColor(Material::kEmission, flashColour * (flash_ / kFlashTime));
  flashing_ = flash_ > 0;
  flash_ = std::max(flash_ - dt, 0.0f);
}

// Knocked straight back in the frame of the hit, then springing forward to rest.
void HitFeedback::ShowPush(float dt) {
  Node* model = shape.Get();
  if (!model || !pushing_) return;
  const float t = push_ / kPushTime;
  model->transform().SetLocalPosition(rest_ + Vec3(0, 0, -kPushDistance * t * t));
  pushing_ = push_ > 0;
  push_ = std::max(push_ - dt, 0.0f);
}

}  // namespace cr::game
