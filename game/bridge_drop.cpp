/*
 * Runs the bridge's cycle from request to opening to cool-down. Update owns the timers and the
 * Drop flag, while OnTriggerStay only reads open() to decide whether an enemy falls.
 */
#include "game/bridge_drop.h"

#include "game/ground_enemies.h"
#include "platform/engine/time.h"

namespace cr::game {

void BridgeDrop::Start() {
  // The scene's cool-down is put aside so that the bridge is ready for its first request.
  cooldownReset = cooldown;
  cooldown = 0;
}

void BridgeDrop::Update() {
  const float dt = Time::deltaTime();
  // A request while cooling down only replays the animation.
  if (Drop && cooldown > 0) PlayFromStart(anim, node(), "BridgeDrop");
  if (Drop && cooldown <= 0) {
    if (!animPlayed) {
      PlayFromStart(anim, node(), "BridgeDrop");
      animPlayed = true;
      tally_.Fired();
    }
    droptime -= dt;
    if (droptime <= 0) {
      Drop = false;
      animPlayed = false;
      droptime = kOpenTime;
      cooldown = cooldownReset;
    }
  }
  if (cooldown > 0) {
    // A request made while cooling down is discarded, not queued.
    Drop = false;
    cooldown -= dt;
  }
}

void BridgeDrop::OnTriggerStay(ColliderBase& other) {
  if (!open()) return;
  EnemyHP* enemy = EnemyOf(other);
  if (!enemy || enemy->droppedFromBridge) return;
  enemy->droppedFromBridge = true;
  tally_.Killed();
}

}  // namespace cr::game
