/*
 * Takes hits from Hitted and answers with a hard or a light shake. Attack starts the timers and
 * the animation; the KysTime message later opens the killing window, and OnTriggerStay kills only
 * while kys is set.
 */
#include "game/bridge_shake.h"

#include "game/ground_enemies.h"
#include "platform/engine/time.h"

namespace cr::game {

void BridgeE::Awake() {
  RegisterMessage("KysTime", [this] { KysTime(); });
}

void BridgeE::KysTime() {
  kys = true;
  window_.Open();
}

void BridgeE::FixedUpdate() { window_.Step(); }

void BridgeE::Attack() {
  cooldown = kCooldown;
  OuttTime = kOutTime;
  PlayFromStart(anim, node(), "HardShake");
  MOveout = false;
  tally_.Fired();
}

void BridgeE::Update() {
  const float dt = Time::deltaTime();
  if (OuttTime > 0) {
    OuttTime -= dt;  // a hit waits until the shake is over
  } else if (Hitted) {
    if (cooldown <= 0) {
      Attack();
    } else {
      if (MOveout) Attack();
      PlayFromStart(anim, node(), "easyShake");
    }
    Hitted = false;
  }
  cooldown -= dt;
  kys = window_.EndOfUpdate();
}

void BridgeE::OnTriggerStay(ColliderBase& other) {
  if (!kys) return;
  EnemyHP* enemy = EnemyOf(other);
  // Skipping enemies already at zero keeps the tally at one kill for each.
  if (!enemy || enemy->HP <= 0) return;
  enemy->HP = 0;
  tally_.Killed();
}

}  // namespace cr::game
