/*
 * Turns the first collision that counts into one blast: everything in the sphere is checked,
 * damage is charged collider by collider, then the effects play and the node goes.
 */
#include "game/bomb.h"

#include "game/castle.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "shell/audio_manager.h"

namespace cr::game {

// Also removes a bomb that never hits anything, without an explosion.
void Dynomite::Start() { Destroy(node(), kLifeTime); }

void Dynomite::OnCollisionEnter(const Collision& collision) {
  // Further contacts may arrive before the node is gone; they must not charge the damage again.
  if (exploded_) return;
  if (collision.node && collision.node->CompareTag("Helicopter")) return;
  exploded_ = true;
  for (Collider* collider : Physics::OverlapSphere(transform().position(), Distance)) {
    Node& found = collider->node();
    if (found.CompareTag("Tower")) {
      if (auto* tower = found.GetComponentInParent<TowerEnabled>())
        tower->bulletCount -= kBombTowerShots;
    }
    if (found.name() == "PointToGo") {
      if (auto* castle = found.GetComponent<PointToGo>()) castle->CastleHP -= kBombCastleDamage;
    }
  }
  if (ParticleTemplate) Instantiate(ParticleTemplate, transform().position(), Euler(-90, 0, 0));
  if (explodeSound) AudioManager::PlayShared(explodeSound, 0.5f);
  Destroy(node());
}

}  // namespace cr::game
