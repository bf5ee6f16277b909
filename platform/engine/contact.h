#pragma once
// Contact records passed to behaviours, and the base of the physics stand-in's colliders.
//
// The physics system (platform/physics) defines its collider components on ColliderBase,
// finds the contacts of each physics step and hands them to the engine with
// Engine::DeliverTrigger / Engine::DeliverCollision, which calls the matching callback on
// every behaviour of the receiving node (enabled or not, as long as the node is active),
// each call isolated against exceptions.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace cr {

class Node;

class ColliderBase : public Component {
 public:
  bool isTrigger = false;
  // The rigid body the collider moves with, if any (set by the physics system).
  virtual Component* attachedRigidbody() const { return nullptr; }
};

struct ContactPoint {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};  // pointing from the other collider towards the receiver
  float separation = 0;
};

// What a behaviour learns about a solid contact. Handles read as empty if the other object
// is destroyed meanwhile.
struct Collision {
  Ref<Node> node;              // the other node
  Ref<ColliderBase> collider;  // the other collider
  Ref<Component> rigidbody;    // the other rigid body, if any
  Vec3 relativeVelocity{0, 0, 0};
  Vec3 impulse{0, 0, 0};
  std::vector<ContactPoint> contacts;
  Vec3 point() const { return contacts.empty() ? Vec3(0) : contacts.front().point; }
  Vec3 normal() const { return contacts.empty() ? Vec3(0, 1, 0) : contacts.front().normal; }
};

enum class ContactKind {
  TriggerEnter,
  TriggerStay,
  TriggerExit,
  CollisionEnter,
  CollisionStay,
  CollisionExit
};

}  // namespace cr
