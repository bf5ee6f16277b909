/*
 * Small helpers for trap behaviours. The tally holds only counters and a name, so Fired has to run
 * before the kills that should be credited to that firing.
 */
#include "game/trap_common.h"

#include "game/ground_enemies.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"

namespace cr::game {

EnemyHP* EnemyOf(ColliderBase& other) {
  if (!other.node().CompareTag("Enemy")) return nullptr;
  return other.GetComponent<EnemyHP>();
}

void PlayFromStart(const Ref<Node>& anim, Node& self, std::string_view state) {
  Node* node = anim ? anim.Get() : &self;
  if (auto* controller = node->GetComponent<AnimationController>()) controller->Play(state, 0.0f);
}

void TrapTally::Fired() {
  ++firings_;
  // Restarts the per-firing count only; kills_ keeps running.
  sinceFired_ = 0;
  Log("trap {} fired", name_);
}

void TrapTally::Killed() {
  ++kills_;
  ++sinceFired_;
  Log("trap {} killed {}", name_, sinceFired_);
}

}  // namespace cr::game
