/*
 * Shows the castle's hit points and charges it for each enemy that gets in, taking that enemy off
 * the count of the living.
 */
#include "game/castle.h"

#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "platform/engine/engine.h"
#include "platform/render/renderers.h"

namespace cr::game {

void PointToGo::Update() {
  // The text is rewritten every frame, so damage dealt elsewhere, as by bombs, shows too.
  if (auto* mesh = textt ? textt->GetComponent<TextMesh>() : nullptr) {
    mesh->text = CastleHpText(CastleHP);
  }
}

void PointToGo::OnTriggerEnter(ColliderBase& other) {
  if (!other.CompareTag("Enemy")) return;
  Node& enemy = other.node();
  if (enemy.IsDestroying()) return;  // already counted by another of its colliders
  const EnemyHP* hp = enemy.GetComponentInParent<EnemyHP>();
  GameLogic::enemysAlive -= 1;
  CastleHP -= CastleDamage(hp && hp->monkey);
  Destroy(hp ? hp->node() : enemy);
  auto* source = audioSource ? audioSource->GetComponent<AudioSource>() : nullptr;
  if (source && damageSound) source->PlayOneShot(damageSound);
}

}  // namespace cr::game
