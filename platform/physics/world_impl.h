#pragma once
// Inside the physics world: the records it keeps per collider and per body, the Bullet
// objects behind them, and the helpers its parts share. Only the world's own sources include
// this; callers use physics_world.h.
//
// A collider is placed in Bullet in one of two ways: standalone (its own collision object,
// static or kinematic, moved to its node's pose), or as a child shape of the compound of a
// dynamic body (moved by the simulation). Changes to poses, shapes and compounds wait in the
// records until Flush applies them before a step or a query.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace cr::physics {

// What a Bullet object's user index names (its second user index).
inline constexpr int kObjectCollider = 1;
inline constexpr int kObjectBody = 2;
// Solid contacts count while the surfaces are this close; triggers need a real overlap.
inline constexpr float kSolidContactDistance = 0.01f;
inline constexpr float kTriggerContactDistance = 0.0f;
inline constexpr float kMinExtent = 1.0e-4f;
inline constexpr float kMinMass = 1.0e-4f;
// Longest distance a query travels; "no limit" is clipped to this.
inline constexpr float kMaxQueryLength = 1.0e4f;

inline btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

inline bool InMask(int32_t mask, int layer) {
  return layer >= 0 && layer < kLayerCount && (static_cast<uint32_t>(mask) >> layer) & 1u;
}

// One key per unordered pair of colliders, the lower id in the high half.
inline uint64_t PairKey(ColliderId a, ColliderId b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

enum class Placement { None, Standalone, Child };

struct ColliderRec {
  ColliderId id = 0;
  Shape shape;
  Pose pose;
  bool trigger = false;
  bool enabled = true;
  int layer = 0;
  BodyId body = 0;

  // The Bullet shape, built for one node scale.
  std::unique_ptr<btCollisionShape> btShape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;
  glm::vec3 builtScale{0.0f};
  bool shapeDirty = true;

  std::unique_ptr<btCollisionObject> object;  // when standalone
  Placement placement = Placement::None;
  BodyId placedBody = 0;
  bool poseDirty = true;
};

struct BodyRec {
  BodyId id = 0;
  Pose pose;
  BodySettings settings;
  glm::vec3 velocity{0.0f};  // kept for kinematic bodies
  glm::vec3 angularVelocity{0.0f};
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;   // dynamic bodies only
  std::vector<ColliderId> children;  // compound child order
  bool childrenDirty = true;
  bool poseDirty = false;
};

struct ContactRec {
  ContactKind kind;
  glm::vec3 point;
  glm::vec3 normal;
  glm::vec3 relativeVelocity;
};

class PhysicsWorld::Impl {
 public:
  // Asks the world before Bullet builds contacts for a pair of objects.
  class Dispatcher : public btCollisionDispatcher {
   public:
    Dispatcher(btCollisionConfiguration* config, Impl* owner)
        : btCollisionDispatcher(config), owner_(owner) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
      return owner_->ObjectsMayTouch(a, b);
    }

   private:
    Impl* owner_;
  };

  // Keeps pairs that can never report anything out of Bullet's pair cache, so they are
  // never tested: two solid colliders that no dynamic body carries (static or kinematic
  // ones). A collider leaves and rejoins the world whenever that could change (its trigger
  // flag, its body turning dynamic), so a pair is asked again when it matters. Everything
  // else about a pair (layers, enabled, same body) is asked at every step (Dispatcher).
  class PairFilter : public btOverlapFilterCallback {
   public:
    explicit PairFilter(const Impl* owner) : owner_(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
      return owner_->ProxiesMayTouch(a, b);
    }

   private:
    const Impl* owner_;
  };

  Impl();
  ~Impl();

  // --- lookups (physics_world.cpp)
  ColliderRec* FindCollider(ColliderId id) const {
    auto it = colliders.find(id);
    return it == colliders.end() ? nullptr : it->second.get();
  }
  BodyRec* FindBody(BodyId id) const {
    auto it = bodies.find(id);
    return it == bodies.end() ? nullptr : it->second.get();
  }
  // As Find, but a missing id is the caller's mistake: throws std::invalid_argument.
  ColliderRec& Collider(ColliderId id, const char* what) const;
  BodyRec& Body(BodyId id, const char* what) const;
  // The collider behind a Bullet object; for a body, the compound child at index.
  ColliderRec* Resolve(const btCollisionObject* object, int childIndex) const;
  bool LayersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (layerMatrix[a] >> b) & 1u;
  }

  // --- shapes (shapes.cpp)
  static glm::vec3 AbsScale(const Pose& p) { return glm::abs(p.scale); }
  void BuildShape(ColliderRec& c);
  // World transform of the collider's shape: the node pose with the shape's centre.
  static btTransform ShapeTransform(const ColliderRec& c) {
    glm::vec3 offset = c.pose.rotation * (c.shape.center * c.pose.scale);
    return btTransform(ToBt(c.pose.rotation), ToBt(c.pose.position + offset));
  }

  // --- collider placement (colliders.cpp)
  Placement Desired(const ColliderRec& c) const;
  void Unplace(ColliderRec& c);
  void Place(ColliderRec& c);

  // --- bodies (bodies.cpp)
  static btTransform BodyTransform(const BodyRec& b) {
    return btTransform(ToBt(b.pose.rotation), ToBt(b.pose.position));
  }
  void RebuildCompound(BodyRec& b);
  void ApplyMass(BodyRec& b);
  void AddRigidBody(BodyRec& b);
  void MakeDynamic(BodyRec& b);
  void MakeKinematic(BodyRec& b);
  void PlaceBodyColliders(BodyId body);

  // --- stepping and contacts (step_and_contacts.cpp)
  bool PairAllowed(const ColliderRec& a, const ColliderRec& b) const;
  bool ObjectsMayTouch(const btCollisionObject* oa, const btCollisionObject* ob) const;
  bool ProxiesMayTouch(const btBroadphaseProxy* a, const btBroadphaseProxy* b) const;
  // A record whose pose, shape or compound changed, for the next Flush.
  void ColliderChanged(ColliderId id) {
    changedColliders.push_back(id);
    dirty = true;
  }
  void BodyChanged(BodyId id) {
    changedBodies.push_back(id);
    dirty = true;
  }
  // Applies the poses, shapes and compounds changed since the last call, in id order.
  void Flush();
  void EndContactsOf(ColliderId id);
  glm::vec3 PointVelocity(const ColliderRec& c, const btVector3& point) const;
  void CollectContacts();

  // --- queries (queries.cpp)
  bool QueryAccepts(const ColliderRec& c, int32_t mask, bool hitTriggers) const {
    return c.enabled && InMask(mask, c.layer) && (hitTriggers || !c.trigger);
  }
  bool ProxyAccepts(const btBroadphaseProxy* proxy, int32_t mask, bool hitTriggers) const;
  bool HitTriggers(QueryTriggers t) const {
    return t == QueryTriggers::UseGlobal ? queriesHitTriggers : t == QueryTriggers::Collide;
  }

  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  PairFilter pairFilter;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  std::map<ColliderId, std::unique_ptr<ColliderRec>> colliders;
  std::map<BodyId, std::unique_ptr<BodyRec>> bodies;
  ColliderId nextCollider = 1;
  // Some pose, shape or compound waits for Flush: the records listed here.
  bool dirty = true;
  std::vector<ColliderId> changedColliders;
  std::vector<BodyId> changedBodies;
  BodyId nextBody = 1;
  uint32_t layerMatrix[kLayerCount];
  bool queriesHitTriggers = true;

  std::map<uint64_t, ContactRec> contacts;
  std::vector<ContactEvent> events;
  std::vector<ContactEvent> ended;
};

}  // namespace cr::physics
