#pragma once
// The placing probe of one hand. While its hand carries a tower the probe rides
// kAbovePoint over PointForTower and casts a small sphere straight down. Over ground tagged
// "Ground" found less than kReach below, the tower already stands at the ground point,
// upright, unfolding ("StartFight") while the still timer runs; the timer restarts whenever
// the hand moves more than kStill in a frame or the tower touches another tower or an
// "ObjForTouch" object (TowerTouchingSomething). After putTimer seconds (1 by default) of
// stillness the tower is set down: placed, working and detached from the hand
// ("tower set down at <x,z>"). Over anything else (the road, the castle) the tower stays in
// the hand, and so it does while the hand is down (lost by the sensor).

#include "platform/engine/behaviour.h"

namespace cr {
class AudioSource;
}

namespace cr::game {

class HandSpeed;
class TowerUp;

class HandPositionRaycast : public Behaviour {
  CR_TYPE_NAME(HandPositionRaycast)
 public:
  static constexpr float kAbovePoint = 0.25f;
  static constexpr float kProbeRadius = 0.05f;
  static constexpr float kReach = 0.3f;
  static constexpr float kStill = 0.007f;  // per frame
  static constexpr float kUnfoldTime = 0.7f;
  static constexpr int32_t kMask = -2053;  // all but layers 2 (hands) and 11

  Ref<Node> Hand;  // the hand: its HandSpeed, and its TowerUp on it or below it
  bool HandIsMoving = false;
  bool PutTowerDown = false;
  float putTimer = 1;
  float resetTimer = 1;
  bool foundSomething = false;
  Ref<Node> PointForTower;
  Ref<AudioSource> audioSource;  // own when not set

  void Start() override;
  void Update() override;

 private:
  TowerUp* Carrier() const;
  float HandSpeedNow() const;
  void Lost();
  void SetDown(TowerUp& carrier, Node& tower, Vec3 at);
  void StopSound();
};

}  // namespace cr::game
