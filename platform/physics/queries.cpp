// Ray, sphere-sweep and overlap queries, with layer masks, trigger filtering and the
// compound child of a body resolved to its collider.
#include <cmath>
#include <set>

#include "platform/physics/world_impl.h"

namespace cr::physics {

// Judges an object before any shape work. A standalone collider has one record, so it is accepted
// or refused here for good. A body's compound may mix layers and triggers between its children, so
// it passes here and the callbacks judge the child that was hit. An object marked as neither is
// refused.
bool PhysicsWorld::Impl::ProxyAccepts(const btBroadphaseProxy* proxy, int32_t mask,
                                      bool hitTriggers) const {
  auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (object->getUserIndex2() == kObjectCollider) {
    ColliderRec* c = FindCollider(object->getUserIndex());
    return c && QueryAccepts(*c, mask, hitTriggers);
  }
  return object->getUserIndex2() == kObjectBody;
}

namespace {

// Closest hit of a ray, with layer, trigger and compound-child filtering.
struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(const PhysicsWorld::Impl& w, int32_t mask, bool triggers)
      : world(w), mask(mask), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.ProxyAccepts(proxy, mask, triggers);
  }
  // Bullet trims the ray to m_closestHitFraction. A refused hit hands back the old fraction, so
  // shapes behind it can still be found; an accepted one shortens the ray to itself.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound, Bullet puts the child's number in m_triangleIndex. Without shape info, -1
    // says that no child is named.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = world.Resolve(r.m_collisionObject, child);
    // A ray that starts inside a shape does not hit it.
    if (!c || !world.QueryAccepts(*c, mask, triggers) || r.m_hitFraction <= 0.0f) {
      return m_closestHitFraction;
    }
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = c->id;
    // Bullet's flag tells which space the normal is in. A local one needs only the object's
    // rotation, because a direction has no position.
    normal = normalInWorldSpace
                 ? r.m_hitNormalLocal
                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  const PhysicsWorld::Impl& world;
  int32_t mask;
  bool triggers;
  ColliderId hit = 0;
  btVector3 normal{0, 0, 0};
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const PhysicsWorld::Impl& w, int32_t mask, bool triggers)
      : world(w), mask(mask), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.ProxyAccepts(proxy, mask, triggers);
  }
  // Works as the ray's version does, but also drops a hit that is no nearer than the one already
  // kept, so the first of two equal hits wins.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                           bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = world.Resolve(r.m_hitCollisionObject, child);
    // A sphere that starts overlapping a shape does not hit it.
    if (!c || !world.QueryAccepts(*c, mask, triggers) || r.m_hitFraction <= 0.0f ||
        r.m_hitFraction >= m_closestHitFraction) {
      return m_closestHitFraction;
    }
    m_closestHitFraction = r.m_hitFraction;
    hit = c->id;
    // Despite the field's name, Bullet gives this point in world space, so it is stored without a
    // transform.
    point = r.m_hitPointLocal;
    normal = normalInWorldSpace
                 ? r.m_hitNormalLocal
                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  const PhysicsWorld::Impl& world;
  int32_t mask;
  bool triggers;
  ColliderId hit = 0;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
};

// Gathers each collider that a probe touches. Many contact points can name the same collider; the
// set keeps one id for each and holds them in ascending order.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const PhysicsWorld::Impl& w, const btCollisionObject* self, int32_t mask,
                  bool triggers)
      : world(w), self(self), mask(mask), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.ProxyAccepts(proxy, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // A positive distance is a gap between the surfaces, so it is no overlap; exact touching at 0
    // counts.
    if (cp.getDistance() > 0.0f) return 0;
    // Bullet may hand over the probe as either side of the pair, so the other side is found by
    // comparing with self.
    bool firstIsSelf = w0->getCollisionObject() == self;
    const btCollisionObjectWrapper* other = firstIsSelf ? w1 : w0;
    int index = firstIsSelf ? index1 : index0;
    // When the contact itself names no child, the wrapper may still carry the compound index that
    // Resolve needs.
    if (index < 0) index = other->m_index;
    ColliderRec* c = world.Resolve(other->getCollisionObject(), index);
    if (c && world.QueryAccepts(*c, mask, triggers)) found.insert(c->id);
    return 0;
  }
  const PhysicsWorld::Impl& world;
  const btCollisionObject* self;
  int32_t mask;
  bool triggers;
  std::set<ColliderId> found;
};

// The overlap test of a probe against the world. A candidate whose bounds lie wholly inside
// the probe overlaps it for certain, so only the candidates on the probe's edge run the
// contact test; a crowd standing deep inside a zone costs no penetration solving.
template <class Inside>
void TestOverlaps(btCollisionWorld& world, btCollisionObject& probe, OverlapCallback& cb,
                  const Inside& inside) {
  struct Candidates : btBroadphaseAabbCallback {
    btCollisionWorld& world;
    btCollisionObject& probe;
    OverlapCallback& cb;
    const Inside& inside;
    Candidates(btCollisionWorld& w, btCollisionObject& p, OverlapCallback& c, const Inside& in)
        : world(w), probe(p), cb(c), inside(in) {}
    bool process(const btBroadphaseProxy* proxy) override {
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      // The layer and trigger filter runs first, so refused candidates cost no bounds or contact
      // work. Each path returns true so that the walk goes on to the next candidate.
      if (object == &probe || !cb.needsCollision(object->getBroadphaseHandle())) return true;
      // A compound is left out of the shortcut because its bounds cannot tell which child is
      // inside; the contact test reports children one by one.
      if (!object->getCollisionShape()->isCompound() && WhollyInside(*object)) {
        ColliderRec* c = cb.world.Resolve(object, -1);
        if (c && cb.world.QueryAccepts(*c, cb.mask, cb.triggers)) cb.found.insert(c->id);
        return true;
      }
      world.contactPairTest(&probe, object, cb);
      return true;
    }
    // The bounds enclose the shape and both probes are convex, so eight corners inside mean that
    // the whole shape is inside. A false answer does not refuse the object, it only sends it to
    // the contact test.
    bool WhollyInside(const btCollisionObject& object) const {
      btVector3 lo, hi;
      object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
      for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner choose the high or low side of x, y and z: corner 5 is binary 101 and
        // gives hi.x, lo.y, hi.z.
        const btVector3 at(corner & 1 ? hi.x() : lo.x(), corner & 2 ? hi.y() : lo.y(),
                           corner & 4 ? hi.z() : lo.z());
        if (!inside(at)) return false;
      }
      return true;
    }
  };
  // The broadphase offers only objects whose stored bounds meet the probe's box, which is why
  // callers must flush pending moves first.
  btVector3 lo, hi;
  probe.getCollisionShape()->getAabb(probe.getWorldTransform(), lo, hi);
  Candidates candidates(world, probe, cb, inside);
  world.getBroadphase()->aabbTest(lo, hi, candidates);
}

}  // namespace

std::optional<QueryHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance, int32_t layerMask,
                                              QueryTriggers triggers) {
  float len = glm::length(direction);
  // The negated comparisons also turn away NaN, and a zero direction must not reach the division
  // below.
  if (!(len > 0.0f) || !(maxDistance > 0.0f)) return std::nullopt;
  // Poses and shapes changed since the last step are still waiting in the records; without this
  // the ray would test the old ones.
  impl_->Flush();
  glm::vec3 dir = direction / len;
  float reach = std::min(maxDistance, kMaxQueryLength);
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + dir * reach);
  RayCallback cb(*impl_, layerMask, impl_->HitTriggers(triggers));
  impl_->world.rayTest(from, to, cb);
  // Collider ids start at 1, so 0 means that nothing was accepted.
  if (cb.hit == 0) return std::nullopt;
  QueryHit hit;
  hit.collider = cb.hit;
  // The fraction is relative to the clipped reach, not to maxDistance: 0.25 of a reach of 50 is a
  // distance of 12.5.
  hit.distance = cb.m_closestHitFraction * reach;
  hit.point = origin + dir * hit.distance;
  hit.normal = glm::normalize(ToGlm(cb.normal));
  return hit;
}

std::optional<QueryHit> PhysicsWorld::SphereCast(glm::vec3 origin, float radius,
                                                 glm::vec3 direction, float maxDistance,
                                                 int32_t layerMask, QueryTriggers triggers) {
  float len = glm::length(direction);
  if (!(len > 0.0f) || !(maxDistance > 0.0f) || !(radius > 0.0f)) return std::nullopt;
  impl_->Flush();
  glm::vec3 dir = direction / len;
  float reach = std::min(maxDistance, kMaxQueryLength);
  btSphereShape sphere(radius);
  // Both ends have the same rotation, so the sweep is a pure translation.
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * reach));
  SweepCallback cb(*impl_, layerMask, impl_->HitTriggers(triggers));
  impl_->world.convexSweepTest(&sphere, from, to, cb, 0.0f);
  if (cb.hit == 0) return std::nullopt;
  QueryHit hit;
  hit.collider = cb.hit;
  // This is the travel of the sphere's centre, while the point lies on the surface that was hit. A
  // sphere of radius 0.5 moving from x = 0 to a wall at x = 10 gives a distance of about 9.5 and a
  // point at x = 10.
  hit.distance = cb.m_closestHitFraction * reach;
  hit.point = ToGlm(cb.point);
  hit.normal = glm::normalize(ToGlm(cb.normal));
  return hit;
}

std::vector<ColliderId> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius,
                                                    int32_t layerMask, QueryTriggers triggers) {
  if (!(radius > 0.0f)) return {};
  impl_->Flush();
  btSphereShape sphere(radius);
  // The probe is never added to the world. It only lends its shape and transform to the tests, so
  // both must be set before TestOverlaps, and it must outlive that call.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback cb(*impl_, &probe, layerMask, impl_->HitTriggers(triggers));
  const btVector3 middle = ToBt(center);
  const btScalar reach = radius;
  // Squared lengths avoid a root. With radius 2, a corner offset by (1.5, 1, 0.5) gives 3.5 < 4
  // and is inside; one exactly on the surface is left to the contact test.
  TestOverlaps(impl_->world, probe, cb,
               [&](const btVector3& at) { return (at - middle).length2() < reach * reach; });
  return std::vector<ColliderId>(cb.found.begin(), cb.found.end());
}

std::vector<ColliderId> PhysicsWorld::OverlapBox(glm::vec3 center, glm::vec3 halfExtents,
                                                 glm::quat rotation, int32_t layerMask,
                                                 QueryTriggers triggers) {
  // Negative extents count by their size; a zero or NaN extent gives an empty result.
  glm::vec3 half = glm::abs(halfExtents);
  if (!(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f)) return {};
  impl_->Flush();
  btBoxShape box(ToBt(half));
  btCollisionObject probe;
  probe.setCollisionShape(&box);
  probe.setWorldTransform(btTransform(ToBt(rotation), ToBt(center)));
  OverlapCallback cb(*impl_, &probe, layerMask, impl_->HitTriggers(triggers));
  // Corners are taken into the box's own axes, where the test is three comparisons. For half
  // extents (2, 1, 1) turned 90 degrees about z at the origin, the world corner (0.5, 1.5, 0)
  // becomes (1.5, -0.5, 0) and is inside.
  const btTransform toBox = probe.getWorldTransform().inverse();
  const btVector3 extent = ToBt(half);
  TestOverlaps(impl_->world, probe, cb, [&](const btVector3& at) {
    const btVector3 local = toBox * at;
    return std::abs(local.x()) < extent.x() && std::abs(local.y()) < extent.y() &&
           std::abs(local.z()) < extent.z();
  });
  return std::vector<ColliderId>(cb.found.begin(), cb.found.end());
}

}  // namespace cr::physics
