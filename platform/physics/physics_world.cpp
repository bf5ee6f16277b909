// The physics world: its Bullet objects, the lookups of its records, and the settings that
// hold for the whole world (layer pairs, gravity, whether queries hit triggers).
#include "platform/physics/world_impl.h"

namespace cr::physics {

PhysicsWorld::Impl::Impl()
    : dispatcher(&config, this),
      pairFilter(this),
      world(&dispatcher, &broadphase, &solver, &config) {
  world.setGravity(btVector3(0, -9.81f, 0));
  world.getPairCache()->setOverlapFilterCallback(&pairFilter);
  // Each row is one layer's bit set, so all bits on lets every pair of layers collide at the
  // start.
  std::fill(std::begin(layerMatrix), std::end(layerMatrix), 0xFFFFFFFFu);
}

PhysicsWorld::Impl::~Impl() {
  // Objects leave the world before their shapes go.
  for (auto& [id, b] : bodies) {
    if (b->rb) world.removeRigidBody(b->rb.get());
  }
  for (auto& [id, c] : colliders) {
    if (c->placement == Placement::Standalone) world.removeCollisionObject(c->object.get());
  }
}

// For calls that require a live id: an unknown one throws, with what naming the operation in the
// message. FindCollider returns null instead.
ColliderRec& PhysicsWorld::Impl::Collider(ColliderId id, const char* what) const {
  ColliderRec* c = FindCollider(id);
  if (!c) throw std::invalid_argument(fmt::format("{}: no collider {}", what, id));
  return *c;
}

BodyRec& PhysicsWorld::Impl::Body(BodyId id, const char* what) const {
  BodyRec* b = FindBody(id);
  if (!b) throw std::invalid_argument(fmt::format("{}: no rigid body {}", what, id));
  return *b;
}

// The collider behind a Bullet object; for a body, the compound child at index.
ColliderRec* PhysicsWorld::Impl::Resolve(const btCollisionObject* object, int childIndex) const {
  // The second user index tells the kind of object and the first holds its id. For a body with
  // children {4, 9}, child 1 gives collider 9 and child 2 gives null; a lone collider ignores
  // childIndex.
  if (object->getUserIndex2() == kObjectCollider) return FindCollider(object->getUserIndex());
  if (object->getUserIndex2() == kObjectBody) {
    BodyRec* b = FindBody(object->getUserIndex());
    if (!b || childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) return nullptr;
    return FindCollider(b->children[childIndex]);
  }
  return nullptr;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    throw std::invalid_argument(
        fmt::format("SetLayerCollision: layers {} and {} not in 0-31", a, b));
  }
  uint32_t* m = impl_->layerMatrix;
  if (collide) {
    // Both rows are written to keep the matrix symmetric, so the order of a and b does not matter:
    // layers 3 and 5 set bit 5 of row 3 and bit 3 of row 5.
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
}
bool PhysicsWorld::LayersCollide(int a, int b) const { return impl_->LayersCollide(a, b); }
void PhysicsWorld::SetGravity(glm::vec3 g) {
  impl_->world.setGravity(ToBt(g));
  for (auto& [id, b] : impl_->bodies) {
    // Bullet keeps a gravity vector on each body, so existing bodies need the new value as well;
    // this loop passes over those with useGravity off.
    if (b->rb && b->settings.useGravity) b->rb->setGravity(ToBt(g));
  }
}
glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(impl_->world.getGravity()); }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }
bool PhysicsWorld::QueriesHitTriggers() const { return impl_->queriesHitTriggers; }

}  // namespace cr::physics
