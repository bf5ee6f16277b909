#pragma once
// The falling rock: a hit when ready, with an enemy somewhere in its fall zone, drops it
// ("fall"): at the floor (the event "onTheFloor") it raises dust and its resting part
// (`Plane`) vanishes, and at the killing frame ("FallKill") every enemy under it is crushed
// (EnemyHP::deadBySplt). It lies 10 s, then returns ("touch"), and cools down for 20 s from
// the fall. A hit while it is not ready only wobbles it ("touch"); a hit while it lies is
// lost.

#include "game/trap_common.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class rock : public Behaviour {
  CR_TYPE_NAME(rock)
 public:
  static constexpr float kOutTime = 10;
  static constexpr float kCooldown = 20;
  static constexpr float kDustBack = 0.07f;  // along world -Z from the rock
  // The fall zone in world coordinates: the stretch of road the rock watches.
  static constexpr Vec3 kZoneCentre{0.01827812f, 0.2540003f, 2.04139f};
  static constexpr Vec3 kZoneHalfExtents{1.924801f, 1.508f, 4.212306f};

  bool Hitted = false;
  bool touch = false;
  bool fall = false;
  bool kill = false;     // the killing frame was reached: enemies under the rock are crushed
  bool somebody = true;  // an enemy is in the fall zone
  float OuttTime = 0;
  float cooldown = 0;
  Template Effects;  // dust
  Ref<Node> Plane;   // the rock's visible part at rest (a skinned mesh at or below it)
  Ref<Node> anim;    // own node by default
  Vec3 zoneCentre = kZoneCentre;
  Vec3 zoneHalfExtents = kZoneHalfExtents;

  // Animation events of "fall".
  void onTheFloor();
  void FallKill();
  const TrapTally& tally() const { return tally_; }

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerStay(ColliderBase& other) override;

 private:
  void ShowPlane(bool shown);
  bool PlaneShown() const;
  bool EnemyInZone() const;

  KillWindow window_;
  TrapTally tally_{"rock"};
};

}  // namespace cr::game
