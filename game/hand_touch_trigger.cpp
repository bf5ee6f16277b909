/*
 * Turns the trigger contacts of a hand into damage, knocks and flags on the objects touched, told
 * apart by tag or node name. Update refreshes speedAllowed and the crawl cooldown once per frame,
 * and the contact handlers read both. Enemies and helicopters are handled in methods of their own;
 * for the rest OnTriggerEnter raises a flag on the object's component and leaves the reaction to
 * it.
 */
#include "game/hand_touch_trigger.h"

#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/coin.h"
#include "game/crab.h"
#include "game/ground_enemies.h"
#include "game/hand_contact.h"
#include "game/hand_speed.h"
#include "game/hand_touch_relay.h"
#include "game/helicopter.h"
#include "game/rock.h"
#include "game/rules.h"
#include "game/tree.h"
#include "game/wave_button.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "shell/game_version.h"

namespace cr::game {

void HandTouchTrigger::Start() {
  if (!handspeed) handspeed = Ref<HandSpeed>(GetComponent<HandSpeed>());
}

float HandTouchTrigger::Speed() const {
  const HandSpeed* probe = handspeed.Get();
  return probe ? probe->speed : 0.0f;
}

void HandTouchTrigger::Update() {
  // Runs on below zero without harm, since it is only ever compared with 0.
  enemyHitCooldown -= Time::deltaTime();
  speedAllowed = Speed() > speedToReact;
  if (auto* mesh = GetComponent<MeshRenderer>()) mesh->SetEnabled(speedAllowed);
}

void HandTouchTrigger::OnTriggerEnter(ColliderBase& other) {
  // A relay's touch is its target's, as of a solid part of it.
  Node& touched = TouchTarget(other.node());
  const bool relayed = &touched != &other.node();
  const bool sensor = GameVersion::usedSensaro;
  const bool play = sensor && !HandsHeldByGameOver();
  const float speed = Speed();
  // The relay's own collider may be a trigger, so a relayed touch counts as solid without asking
  // it.
  const bool solid = relayed || !other.isTrigger;

  if (speedAllowed && touched.name() == "BridgeDropp") {
    Log("yes");
    if (auto* bridge = touched.GetComponent<BridgeDrop>()) bridge->Drop = true;
  }
  if (speed >= kMinTouchSpeed && play && solid && touched.CompareTag("Helicopter")) {
    KnockHelicopter(other);
  }
  if (play && touched.CompareTag("Enemy")) TouchEnemy(touched);
  if (speed >= kMinTouchSpeed && sensor && solid && touched.name() == "TreeCapsEv") {
    Log("yep");
    if (hitEffect)
      Instantiate(hitEffect, touched.transform().position(), touched.transform().rotation());
    if (auto* tree = touched.GetComponent<DerevoActivate>()) tree->TriggerCheck = true;
  }
  if (sensor && touched.name() == "JustButton") {
    if (auto* button = touched.GetComponent<ButtonPush>()) button->allowToPush = true;
  }
  if (touched.CompareTag("Coin")) {
    if (auto* coin = touched.GetComponent<CoinScript>()) coin->coinTaked = true;
  }
  // What follows needs a full swing: at the default threshold a hand that moved 0.03 stops here,
  // though that was enough for the helicopter and the tree.
  if (!speedAllowed) return;
  if (touched.name() == "Kraby1") {
    if (auto* crab = touched.GetComponent<Kraby>()) crab->Hitted = true;
  }
  if (touched.name() == "rock") {
    if (auto* trap = touched.GetComponent<rock>()) trap->Hitted = true;
  }
  if (touched.name() == "Bridge") {
    if (auto* bridge = touched.GetComponent<BridgeE>()) bridge->Hitted = true;
  }
}

void HandTouchTrigger::KnockHelicopter(ColliderBase& other) {
  Node& heli = other.node();
  auto* body = dynamic_cast<RigidBody*>(other.attachedRigidbody());
  const HandSpeed* probe = handspeed.Get();
  if (body && probe) {
    // Only the direction of the swing counts, not its strength: a move of (0.03, 0, 0.04) gives
    // the velocity (0.36, 0, 0.48), which replaces the one the body had.
    body->SetVelocity(Normalized(probe->SpeedVector) * kHelicopterKnock);
    body->AddTorque({0, static_cast<float>(Random::Range(-8, 8)), 0});
  }
  // Outside the check above: the damage lands even when there is no body or probe to knock with.
  if (auto* hp = heli.GetComponent<HeliHp>()) hp->heliHp -= kHelicopterDamage;
  PlayHit(press);
}

// A zombie is dealt with first and never gets the crawl pose here. An enemy with hit points but no
// MonsterMobDest still takes the monster's damage, just without the knock-down count.
void HandTouchTrigger::TouchEnemy(Node& enemy) {
  auto* hp = enemy.GetComponent<EnemyHP>();
  if (hp == nullptr) return;
  if (hp->zombie) {
    PlayHit(press);
    hp->HP -= kZombieDamage;
    Log("hand hit {}: {}, hp {}", enemy.name(), ShortestDecimal(kZombieDamage),
        HitPointsLeft(hp->HP));
    if (hitEffect)
      Instantiate(hitEffect, enemy.transform().position(), enemy.transform().rotation());
    return;
  }
  auto* walker = enemy.GetComponent<MonsterMobDest>();
  if (walker && walker->TimerToGetUp > 0) {
    PlayHit(missAttack);  // already crawling: no damage
    return;
  }
  hp->HP -= kMonsterDamage;
  if (walker) walker->tickle += 1;
  Log("hand hit {}: {}, hp {}", enemy.name(), ShortestDecimal(kMonsterDamage),
      HitPointsLeft(hp->HP));
  SetCrawlPose(enemy, true);
  PlayHit(press);
  // A slow touch starts no cooldown, and a hit during a running one does not extend it.
  if (speedAllowed && enemyHitCooldown <= 0) enemyHitCooldown = kCrawlPoseTime;
}

// The cooldown belongs to the hand, so while it runs each enemy inside the trigger is put in the
// pose, not just the one that was hit.
void HandTouchTrigger::OnTriggerStay(ColliderBase& other) {
  if (enemyHitCooldown > 0 && other.node().CompareTag("Enemy")) SetCrawlPose(other.node(), true);
}

void HandTouchTrigger::OnTriggerExit(ColliderBase& other) {
  if (other.node().CompareTag("Enemy")) SetCrawlPose(other.node(), false);
}

}  // namespace cr::game
