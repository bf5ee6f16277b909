/*
 * Watches the castle's hit points and jolts the listed parts when they fall. Start records the
 * rest positions, and LateUpdate compares health, runs the timer and places each part from its
 * rest position, so offsets never add up.
 */
#include "game/castle_shake.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/castle.h"
#include "platform/engine/node.h"
#include "platform/engine/time.h"

namespace cr::game {

float CastleShake::Health() const {
  const PointToGo* point = castle ? castle->GetComponent<PointToGo>() : nullptr;
  return point ? point->CastleHP : 0;
}

void CastleShake::Start() {
  shownHealth_ = Health();
  rest_.clear();
  for (const Ref<Node>& part : parts) {
    // A missing part still gets an entry, which keeps rest_ and parts matched by index.
    rest_.push_back(part ? part->transform().localPosition() : Vec3(0));
  }
}

void CastleShake::LateUpdate() {
  const float health = Health();
  // A new loss during a shake restarts it at full strength.
  if (health < shownHealth_) {
    shake_ = kShakeTime;
    phase_ = 0;
  }
  shownHealth_ = health;
  if (shake_ <= 0) return;
  const float dt = Time::deltaTime();
  shake_ = std::max(shake_ - dt, 0.0f);
  phase_ += dt;
  // Two jolts at unrelated rates, side to side and front to back, dying away.
  constexpr float kTau = 2 * std::numbers::pi_v<float>;
  // Halfway, with 0.2 of 0.4 seconds left, the size is 0.006 metres.
  const float size = kAmplitude * (shake_ / kShakeTime);
  const Vec3 offset(std::sin(kTau * kFrequency * phase_) * size, 0,
                    std::sin(kTau * kFrequency * 0.73f * phase_ + 1.0f) * size * 0.6f);
  for (size_t i = 0; i < parts.size() && i < rest_.size(); ++i) {
    if (Node* part = parts[i].Get()) {
      part->transform().SetLocalPosition(rest_[i] + (shake_ > 0 ? offset : Vec3(0)));
    }
  }
}

}  // namespace cr::game
