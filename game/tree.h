#pragma once
// The tree: an attack request when ready sets the tree attacking for 1 s; every enemy that
// comes into its reach meanwhile is seized by a root (KornRoot) that rises under it, and
// each seizure extends the attack by 1 s. Then the tree cools down for 30 s; it starts
// cooling down, so it cannot attack in the first 30 s of a scene.

#include "game/trap_common.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class DerevoActivate : public Behaviour {
  CR_TYPE_NAME(DerevoActivate)
 public:
  static constexpr float kAttackTime = 1;
  static constexpr float kCooldown = 30;

  bool TriggerCheck = false;  // attack requested (gaze dwell, hand)
  Template KornRoot;
  float TimerToCheck = kAttackTime;
  float TimerCooldown = kCooldown;
  Ref<Node> Derevo;  // the tree's animation controller ("cooldown", "attack"); own node by default

  bool attacking() const { return attacking_; }
  const TrapTally& tally() const { return tally_; }
  // A root this tree raised killed the enemy it held.
  void RootKilled() { tally_.Killed(); }

  void Update() override;
  void OnTriggerStay(ColliderBase& other) override;

 private:
  void SetParameter(std::string_view name, bool value);

  bool attacking_ = false;
  TrapTally tally_{"tree"};
};

// A root: it rises under a seized enemy and, from the frame its animation marks
// ("GrabKornRoot"), takes the first enemy in its reach: the enemy stops walking and is
// carried by `bone`. At the end ("EndKornRoot") the enemy dies, the root takes nothing
// more, sinks into the ground and is removed 3 s later.
class KornRoot : public Behaviour {
  CR_TYPE_NAME(KornRoot)
 public:
  static constexpr float kRemoveAfterEnd = 3;
  static constexpr float kSinkSpeed = 0.07f;

  Ref<Node> bone;  // carries the seized enemy
  bool gotIt = true;
  bool startDestroy = false;
  Ref<Node> enemy;
  Ref<Node> tree;  // the tree that raised it (counts its kills)

  // Animation events.
  void GrabKornRoot() { gotIt = false; }
  void EndKornRoot();

  void Awake() override;
  void Update() override;
  void OnTriggerStay(ColliderBase& other) override;
};

}  // namespace cr::game
