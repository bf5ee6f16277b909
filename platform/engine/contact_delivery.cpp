// Contacts reported by the physics system, delivered to the behaviours of a node.
#include <stdexcept>

#include "platform/engine/engine.h"

namespace cr {

void Engine::DeliverTrigger(Node& receiver, ContactKind kind, ColliderBase& other) {
  if (!receiver.activeInHierarchy()) return;
  Ref<ColliderBase> otherRef(&other);
  // The index and the fresh size() keep the walk valid when a callback adds a component and the
  // vector reallocates. A behaviour added that way is reached too if it is already awake.
  for (size_t i = 0; i < receiver.components_.size(); ++i) {
    Component* c = receiver.components_[i].get();
    if (!c->isBehaviour_ || !c->awake_ || c->destroyed_) continue;
    auto* b = static_cast<Behaviour*>(c);
    ColliderBase* o = otherRef.Get();
    if (!o) return;  // destroyed by an earlier callback
    Guard(*b, [&] {
      switch (kind) {
        case ContactKind::TriggerEnter:
          b->OnTriggerEnter(*o);
          break;
        case ContactKind::TriggerStay:
          b->OnTriggerStay(*o);
          break;
        case ContactKind::TriggerExit:
          b->OnTriggerExit(*o);
          break;
        default:
          // Thrown inside Guard, so a wrong kind never reaches the caller: it is logged for each
          // eligible behaviour, and not at all on a node without one.
          throw std::invalid_argument("DeliverTrigger needs a trigger contact kind");
      }
    });
  }
}

// Unlike DeliverTrigger, this does not stop when a callback destroys the other object: the
// remaining behaviours are still called, and must expect the handles in collision to read as
// empty.
void Engine::DeliverCollision(Node& receiver, ContactKind kind, const Collision& collision) {
  if (!receiver.activeInHierarchy()) return;
  for (size_t i = 0; i < receiver.components_.size(); ++i) {
    Component* c = receiver.components_[i].get();
    if (!c->isBehaviour_ || !c->awake_ || c->destroyed_) continue;
    auto* b = static_cast<Behaviour*>(c);
    Guard(*b, [&] {
      switch (kind) {
        case ContactKind::CollisionEnter:
          b->OnCollisionEnter(collision);
          break;
        case ContactKind::CollisionStay:
          b->OnCollisionStay(collision);
          break;
        case ContactKind::CollisionExit:
          b->OnCollisionExit(collision);
          break;
        default:
          throw std::invalid_argument("DeliverCollision needs a collision contact kind");
      }
    });
  }
}

}  // namespace cr
