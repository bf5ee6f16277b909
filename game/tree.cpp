/*
 * The tree runs on two timers in Update, first the cooldown and then the attack, and its trigger
 * callback raises a root under each enemy it marks while attacking_ is set. A root is driven by
 * its animation events: one lets it take an enemy, the other kills that enemy, reports the kill to
 * the tree and starts the removal.
 */
#include "game/tree.h"

#include "game/ground_enemies.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace cr::game {

// ---------------------------------------------------------------- DerevoActivate

void DerevoActivate::SetParameter(std::string_view name, bool value) {
  Node* node = Derevo ? Derevo.Get() : &this->node();
  auto* controller = node->GetComponent<AnimationController>();
  if (controller && controller->HasParameter(name)) controller->SetBool(name, value);
}

void DerevoActivate::Update() {
  const float dt = Time::deltaTime();
  if (TimerCooldown > 0) {
    SetParameter("cooldown", true);
    TriggerCheck = false;  // ignored while cooling down
    TimerCooldown -= dt;
  } else {
    SetParameter("cooldown", false);
  }
  // A request made during the cooldown was cleared above, so even in the frame where the timer
  // runs out an attack can't start; it needs a new request.
  if (!TriggerCheck || TimerCooldown > 0) return;
  if (TimerToCheck > 0) {
    // attacking_ is still false only in the first frame of an attack, so one attack counts as one
    // firing.
    if (!attacking_) tally_.Fired();
    attacking_ = true;
    SetParameter("attack", true);
    TimerToCheck -= dt;
  } else {
    attacking_ = false;
    SetParameter("attack", false);
    TriggerCheck = false;
    TimerToCheck = kAttackTime;
    TimerCooldown = kCooldown;
  }
}

void DerevoActivate::OnTriggerStay(ColliderBase& other) {
  if (!attacking_) return;
  EnemyHP* enemy = EnemyOf(other);
  // The flag is set before any root has hold of the enemy, so later physics steps don't raise a
  // second root under it.
  if (!enemy || enemy->GrabbedFromGround) return;
  enemy->GrabbedFromGround = true;
  // Refills the timer rather than adding to it: with 0.3 s left it goes to 1 s, not 1.3 s.
  TimerToCheck = kAttackTime;  // each seizure extends the attack
  if (!KornRoot) return;
  Node& root = Instantiate(KornRoot, enemy->transform().position(), transform().rotation());
  if (auto* korn = root.GetComponent<cr::game::KornRoot>()) korn->tree = &node();
}

// ---------------------------------------------------------------- KornRoot

void KornRoot::Awake() {
  RegisterMessage("GrabKornRoot", [this] { GrabKornRoot(); });
  RegisterMessage("EndKornRoot", [this] { EndKornRoot(); });
}

void KornRoot::EndKornRoot() {
  if (enemy) {
    if (auto* hp = enemy->GetComponent<EnemyHP>()) {
      // Read before HP is zeroed, so an enemy that was already dead when the root ended is not
      // counted as the tree's kill.
      const bool alive = hp->HP > 0;
      hp->HP = 0;
      auto* raiser = tree ? tree->GetComponent<DerevoActivate>() : nullptr;
      if (alive && raiser) raiser->RootKilled();
    }
  }
  // A root that ends empty-handed must not take an enemy while it sinks: that enemy would be
  // removed with the root without ever being counted out.
  gotIt = true;
  if (startDestroy) return;
  startDestroy = true;
  Destroy(node(), kRemoveAfterEnd);
}

void KornRoot::Update() {
  // At 0.07 units per second for 3 s, a root sinks about 0.21 units before it is removed.
  if (startDestroy)
    transform().Translate(Vec3(0, -kSinkSpeed * Time::deltaTime(), 0), Space::World);
}

void KornRoot::OnTriggerStay(ColliderBase& other) {
  // gotIt starts out true, so contacts are ignored until GrabKornRoot clears it.
  if (gotIt) return;
  EnemyHP* hp = EnemyOf(other);
  if (!hp) return;
  Node& seized = hp->node();
  if (hp->zombie) {
    if (auto* walker = seized.GetComponent<ZombieDest>()) walker->SetEnabled(false);
  } else if (auto* walker = seized.GetComponent<MonsterMobDest>()) {
    walker->SetEnabled(false);
  }
  // The walker, the body and the agent could each move the enemy by themselves; all three are
  // stilled before it is hung on the bone.
  if (auto* body = seized.GetComponent<RigidBody>()) body->isKinematic = true;
  if (auto* agent = seized.GetComponent<NavAgent>()) agent->SetStopped(true);
  if (bone) seized.transform().SetParent(bone.Get());
  hp->coinhigh = true;
  enemy = &seized;
  gotIt = true;
}

}  // namespace cr::game
