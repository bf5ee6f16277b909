#pragma once
// The tower carrier of one hand. Touching a shop tower for timerr (0.5 s of contact in
// sensor mode; in no-sensor mode the gaze dwell sets timerr to 0) buys it when the gold
// covers its cost: the tower then rides the hand in a fixed pose (kLeftPose / kRightPose,
// rolled -90 / +90 degrees) until the placing probe (hand_position_raycast.h) sets it down on
// open ground, or until it has been held dissapearTime (1.4 s) in the sell zone
// "stackTowers", which gives its full cost back. Any new contact restarts the purchase delay.
//
// Carrier states: free (AllowedToPickUp) -> carrying -> free again (set down, or sold).
// A carrier destroyed while it still carries a bought tower that was never set down (a
// scene reload) gives the tower's cost back to the gold, so that no gold is lost with the
// tower ("carried tower refunded: <cost>, gold <gold>").

#include "platform/engine/behaviour.h"

namespace cr::game {

class GameLogic;

class TowerUp : public Behaviour {
  CR_TYPE_NAME(TowerUp)
 public:
  static constexpr float kPurchaseDelay = 0.5f;
  static constexpr float kSellTime = 1.4f;
  static constexpr float kRemoveSold = 0.05f;
  static constexpr float kPoseBlend = 5;
  static constexpr Vec3 kLeftPose{0, 0.846f, 0.263f};
  static constexpr Vec3 kRightPose{0, 0.846f, -0.263f};
  static constexpr float kLeftRoll = -90;
  static constexpr float kRightRoll = 90;

  Ref<Node> HandRaycast;  // carries this hand's HandPositionRaycast
  bool GroundTrigger = false;
  bool AllowedToPickUp = false;
  float timerr = kPurchaseDelay;
  float startTimer = 0;
  bool HandLeft = false;
  Ref<Node> Tower;
  float dissapearTime = kSellTime;
  bool cardboard = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(ColliderBase& other) override;
  void OnTriggerStay(ColliderBase& other) override;
  void OnTriggerExit(ColliderBase& other) override;

  // The carried tower's pose in the carrier's space.
  Vec3 CarryPosition() const;
  Quat CarryRotation() const;

 private:
  bool GroundBelow() const;
  void Sell(Node& tower);

  bool carrying_ = false;  // bought and neither set down nor sold
  float carriedCost_ = 0;

  friend class HandPositionRaycast;
};

}  // namespace cr::game
