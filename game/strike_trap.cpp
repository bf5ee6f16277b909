/*
 * Runs a trap as a small state machine: Update turns a hit into an attack or an annoyed state, the
 * animation message opens the killing window, and the trigger callback kills only while kys is
 * set.
 */
#include "game/strike_trap.h"

#include <utility>

#include "game/ground_enemies.h"
#include "platform/engine/time.h"

namespace cr::game {

StrikeTrap::StrikeTrap(std::string logName, Timing timing)
    : timing_(std::move(timing)), tally_(std::move(logName)) {}

void StrikeTrap::Awake() {
  RegisterMessage("KysTime", [this] { KysTime(); });
}

void StrikeTrap::KysTime() {
  kys = true;
  window_.Open();
}

void StrikeTrap::FixedUpdate() { window_.Step(); }

void StrikeTrap::Attack() {
  cooldown = timing_.cooldown;
  OuttTime = timing_.outTime;
  OnAttack();
  PlayFromStart(anim, node(), timing_.attackState);
  MOveout = false;
  tally_.Fired();
}

void StrikeTrap::Update() {
  const float dt = Time::deltaTime();
  if (OuttTime > 0) {
    OuttTime -= dt;  // a hit waits until the attack is over
  } else if (Hitted) {
    if (cooldown <= 0) {
      Attack();
    } else {
      if (MOveout) Attack();
      PlayFromStart(anim, node(), timing_.annoyedState);
    }
    Hitted = false;
  }
  Cool(dt);
  // Comes last, so the window decides whether kys lasts into the next frame.
  kys = window_.EndOfUpdate();
}

void StrikeTrap::OnTriggerStay(ColliderBase& other) {
  if (!kys) return;
  EnemyHP* enemy = EnemyOf(other);
  if (!enemy || enemy->HP <= 0) return;
  // Zero health also makes the check above skip this enemy on later steps, so it is tallied once.
  enemy->HP = 0;
  tally_.Killed();
}

}  // namespace cr::game
