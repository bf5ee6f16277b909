#pragma once
// The slam hand: a hand moving faster than kSlamSpeed per physics step into or through an
// enemy (the step it enters counts: the hand is inside from then on) deals it kSlamDamage,
// at most once every GameLogic::CoolDownForHitMobs seconds (kCooldown, counted down by the
// game); any touch leaves the enemy in its crawl pose while it stays.
// It takes coins, pushes the wave button's inner part "JustButton 1 (1)", provokes the
// traps tagged "ObjForTouch" with a slam, and buys a shop tower held in the hand for
// about 3.3 s (takeTower 0 -> 100 at kTakeRate per second) when the gold is more than its
// cost; "NoMoney" is logged otherwise. A tower bought this way stays in the hand.
//
// A tower already bought by any hand (TowerTakeDrop::taked) is never bought again.

#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class GameLogic;
class SpeedOfHand;

class HandTriggerHit : public Behaviour {
  CR_TYPE_NAME(HandTriggerHit)
 public:
  static constexpr float kSlamSpeed = 0.5f;
  static constexpr float kSlamDamage = 60;
  static constexpr float kCooldown = 10;
  static constexpr float kTakeRate = 30;  // percent per second
  static constexpr float kTaken = 100;
  static constexpr Vec3 kHeldPosition{-1.0f, -1.2f, 15.0f};
  static constexpr float kHoldBlend = 10;
  static constexpr Vec3 kBoomEuler{270, 0, 0};

  Ref<SpeedOfHand> speedObj;  // the one on the same node when not set
  Ref<GameLogic> GameLogicc;  // the node "GameLogic"'s when not set
  Template boomTemplate;
  bool TowerTakedInHand = false;
  Ref<Node> TowerToTake;
  float takeTower = 0;      // percent
  Ref<Node> towerTakeProc;  // 3D text

  void Start() override;
  void Update() override;
  void OnTriggerEnter(ColliderBase& other) override;
  void OnTriggerStay(ColliderBase& other) override;
  void OnTriggerExit(ColliderBase& other) override;

 private:
  GameLogic* Game();
  float Speed() const;
  void HoldOnTower(Node& tower);
  void OnEnemyInside(Node& enemy);
  void Slam(Node& enemy);
};

}  // namespace cr::game
