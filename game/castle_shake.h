#pragma once
// The castle shakes when it loses hit points: the visible parts listed in `parts` jolt
// about their rest positions for kShakeTime seconds, shrinking to nothing. It reads the
// castle's hit points (PointToGo on `castle`) and moves only those parts, never the
// castle's node or a collider, so no rule changes.

#include <vector>

#include "platform/engine/behaviour.h"

namespace cr::game {

class CastleShake : public Behaviour {
  CR_TYPE_NAME(CastleShake)
 public:
  static constexpr float kShakeTime = 0.4f;
  static constexpr float kAmplitude = 0.012f;  // metres, at the start of a shake
  static constexpr float kFrequency = 23.0f;   // jolts per second

  Ref<Node> castle;  // the node with PointToGo
  std::vector<Ref<Node>> parts;

  void Start() override;
  void LateUpdate() override;

  float shakeLeft() const { return shake_; }

 private:
  float Health() const;

  std::vector<Vec3> rest_;
  float shownHealth_ = 0;
  float shake_ = 0;
  float phase_ = 0;
};

}  // namespace cr::game
