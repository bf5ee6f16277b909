/*
 * Moves a tower's bullet and applies its hits. Start picks the lifetime and launch direction from
 * the flags, and Update then steers only the aimed kind. OnTriggerEnter filters out what cannot be
 * hurt, lets Hurt take the hit points, and decides whether the bullet flies on, hides or is
 * removed.
 */
#include "game/bullet.h"

#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/render/renderers.h"

namespace cr::game {

bool IsFallen(const Node& enemy) {
  if (const auto* hp = enemy.GetComponentInParent<EnemyHP>()) return hp->HP <= 0;
  if (const auto* heli = enemy.GetComponentInParent<HeliHp>()) return heli->heliHp <= 0;
  return false;
}

void BulletNew::Start() {
  Destroy(node(), TargetBullett ? kAimedLifeTime : DieTime);
  rigid = GetComponent<RigidBody>();
  if (RigidBody* body = rigid.Get()) {
    if (TargetBullett) {
      body->SetVelocity(transform().up() * speed);
    } else {
      body->SetVelocity(transform().forward() * (BigBullet ? speed / kBigSlowdown : speed));
    }
  }
  // Steering starts from zero, so the upward launch shows before the bullet bends toward its
  // target.
  ballTurnSpeed = 0;
}

void BulletNew::Update() {
  if (!TargetBullett) return;
  Node* target = TargetBullet.Get();
  // Once the target is gone the bullet is no longer steered and keeps its last velocity.
  if (!target) return;
  const float dt = Time::deltaTime();
  // The limit is tested before adding, so it can be passed by one step: at 60 frames per second
  // the value climbs by 1.65 a frame and stops at 8.25 after five frames.
  if (ballTurnSpeed < kMaxTurnSpeed) ballTurnSpeed += kTurnGrowth * dt;
  lookVector3 = target->transform().position() - transform().position();
  // A zero vector gives no direction to look in, so the old rotation stays.
  if (SqrMagnitude(lookVector3) > 0) {
    lookQuatern = LookRotation(lookVector3);
    transform().SetRotation(Slerp(transform().rotation(), lookQuatern, dt * ballTurnSpeed));
  }
  if (RigidBody* body = rigid.Get()) body->SetVelocity(transform().forward() * speed);
}

void BulletNew::OnTriggerEnter(ColliderBase& other) {
  Node& hit = other.node();
  if (!hit.CompareTag("Enemy") && !hit.CompareTag("Helicopter")) return;
  if (IsFallen(hit)) return;
  // The order of these tests matters: a bullet flagged both freezing and heavy acts as freezing,
  // with 10 damage.
  if (FrozeBullet) {
    Hurt(hit, kDamage);
    if (auto* walker = hit.GetComponentInParent<MonsterMobDest>()) walker->walkSpeed = 0;
    return;
  }
  if (BigBullet) {
    Hurt(hit, kBigDamage);
    if (Node* trail = Trail.Get()) Destroy(*trail, kTrailLinger);
    return;
  }
  Hurt(hit, kDamage);
  if (!TargetBullett) {
    if (auto* particles =
            particleEmission ? particleEmission->GetComponent<ParticleSystem>() : nullptr) {
      particles->emissionEnabled = false;
    }
    for (MeshRenderer* mesh : node().GetComponentsInChildren<MeshRenderer>(true)) {
      mesh->SetEnabled(false);
    }
  }
  if (IfStandardBullet) {
    if (MiniBoom) Instantiate(MiniBoom, hit.transform().position(), hit.transform().rotation());
    LeaveTrail();
    Destroy(node());
  }
}

void BulletNew::Hurt(Node& hit, float damage) {
  if (auto* enemy = hit.GetComponentInParent<EnemyHP>()) {
    enemy->HP -= damage;
  } else if (auto* heli = hit.GetComponentInParent<HeliHp>()) {
    heli->heliHp -= damage;
  }
}

// The trail stays where it was drawn and fades, and is removed kTrailLinger seconds later.
void BulletNew::LeaveTrail() {
  Node* trail = Trail.Get();
  if (!trail) return;
  if (auto* renderer = trail->GetComponent<TrailRenderer>()) {
    renderer->startWidth = 0;
  }
  // The trail must leave the bullet before the bullet is destroyed, or it would go with it.
  // Passing true keeps its place in the world.
  trail->transform().SetParent(static_cast<Transform*>(nullptr), true);
  Destroy(*trail, kTrailLinger);
}

}  // namespace cr::game
