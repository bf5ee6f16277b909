#pragma once
// Physics on scene nodes: collider components (box, sphere, capsule, static mesh; solid or
// trigger), rigid bodies, a steady-force component, contact events delivered to the
// behaviours of the touching nodes, and ray / sphere / box queries with layer masks.
//
//   auto& hand = node.AddComponent<cr::ColliderSphere>();
//   hand.radius = 0.05f; hand.isTrigger = true;
//   auto& body = node.AddComponent<cr::RigidBody>();
//   body.isKinematic = true;
//   cr::RaycastHit hit;
//   if (cr::Physics::Raycast(origin, forward, hit, 100, -2053)) { ... hit.node ... }
//
// Colliders follow their node's world placement: a node that moved (or changed parent or
// layer) moves the colliders of its subtree before the next step or query; of the others
// only the plain fields (shape, trigger flag, body settings) are looked at again: before
// every step all of them, and before a query the trigger flags, and the shapes of the
// colliders added since the last step (so a shape set right after adding one counts at
// once, while a query costs no pass over every collider's shape). A rigid
// body moves the colliders on its node and below it (down to another rigid body); a dynamic
// (non-kinematic) body is written back to its node after each step. Contacts: trigger enter
// / stay / exit between a trigger and any other collider; collision enter / stay / exit
// between solid colliders when one of them belongs to a dynamic body. Each contact reaches
// every behaviour of both nodes, and the rigid body's node when the collider sits below it.
// Events come in the order of the colliders' creation. Disabling
// or destroying a collider that touches something sends the exits at once.
//
// The physics system joins the engine the first time a physics component wakes
// (PhysicsSystem::Of); call it yourself to set layers or gravity earlier.

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace cr {

class RigidBody;
class PhysicsSystem;

using physics::ForceMode;
using physics::kAllLayers;
using physics::kDefaultRaycastLayers;
using physics::QueryTriggers;

// Base of the collider components. `isTrigger` (from ColliderBase) makes it a trigger
// volume; `enabled` switches it on and off.
class Collider : public ColliderBase {
 public:
  // The rigid body the collider moves with (on its node or an ancestor), if any. Kept
  // until a rigid body is switched on or off or a node changes parent.
  Component* attachedRigidbody() const override;
  RigidBody* rigidBody() const;
  physics::ColliderId physicsId() const { return id_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  virtual physics::Shape MakeShape() const = 0;

 private:
  friend class PhysicsSystem;
  physics::ColliderId id_ = 0;
  physics::Shape sentShape_;
  bool sentTrigger_ = false;
  int sentLayer_ = 0;
  physics::BodyId sentBody_ = 0;
  physics::Pose sentPose_;
  bool poseSent_ = false;
  RigidBody* FindRigidBody() const;
  mutable Ref<RigidBody> body_;
  mutable uint64_t bodyParentStamp_ = ~uint64_t{0};   // Transform::parentStamp() when found
  mutable uint64_t bodyEnabledStamp_ = ~uint64_t{0};  // RigidBody::enabledStamp() when found
};

class ColliderBox : public Collider {
  CR_TYPE_NAME(ColliderBox)
 public:
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};

 protected:
  physics::Shape MakeShape() const override { return physics::Shape::Box(size, center); }
};

class ColliderSphere : public Collider {
  CR_TYPE_NAME(ColliderSphere)
 public:
  Vec3 center{0, 0, 0};
  float radius = 0.5f;

 protected:
  physics::Shape MakeShape() const override { return physics::Shape::Sphere(radius, center); }
};

class ColliderCapsule : public Collider {
  CR_TYPE_NAME(ColliderCapsule)
 public:
  Vec3 center{0, 0, 0};
  float radius = 0.5f;
  float height = 2.0f;  // whole length, caps included
  int direction = 1;    // 0 x, 1 y, 2 z

 protected:
  physics::Shape MakeShape() const override {
    return physics::Shape::Capsule(radius, height, direction, center);
  }
};

// Triangles in the node's local space; meant for static ground (on a dynamic body it
// only counts as a trigger or not at all).
class ColliderMesh : public Collider {
  CR_TYPE_NAME(ColliderMesh)
 public:
  std::shared_ptr<const physics::TriangleMesh> mesh;

 protected:
  physics::Shape MakeShape() const override { return physics::Shape::Mesh(mesh); }
};

// A rigid body. The public fields are its settings and may change at any time; they take
// effect at the next physics step.
class RigidBody : public Component {
  CR_TYPE_NAME(RigidBody)
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;

  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(Vec3 w);
  // Forces act during the next physics step (Impulse and VelocityChange at once).
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  Vec3 position() const;  // the node's world position
  Quat rotation() const;

  physics::BodyId physicsId() const { return id_; }

  void OnEnable() override;
  void OnDisable() override;

  // Moves on whenever a rigid body of this thread is switched on or off.
  static uint64_t enabledStamp();

 private:
  friend class PhysicsSystem;
  friend class Collider;
  physics::BodyId id_ = 0;
  physics::BodySettings sent_;
  Vec3 writtenPosition_{0, 0, 0};
  Quat writtenRotation_{1, 0, 0, 0};
  // Velocity set before the body joined the world.
  Vec3 pendingVelocity_{0, 0, 0};
  Vec3 pendingAngular_{0, 0, 0};
};

// Applies its forces to the rigid body of its node in every physics step, until changed.
class SteadyForce : public Component {
  CR_TYPE_NAME(SteadyForce)
 public:
  Vec3 force{0, 0, 0};           // world space
  Vec3 relativeForce{0, 0, 0};   // the body's own axes
  Vec3 torque{0, 0, 0};          // world space
  Vec3 relativeTorque{0, 0, 0};  // the body's own axes
};

// A query hit. The handles read as empty once the objects are gone.
struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
  Ref<Collider> collider;
  Ref<Node> node;
  Ref<RigidBody> rigidBody;
};

class PhysicsSystem : public EngineSystem {
 public:
  // The engine's physics system, added on first use.
  static PhysicsSystem& Of(Engine& engine);

  std::string_view Name() const override { return "Physics"; }
  void BeforePhysicsStep(Engine& engine, float dt) override;
  void PhysicsStep(Engine& engine, float dt) override;
  void DeliverContacts(Engine& engine) override;

  physics::PhysicsWorld& world() { return world_; }

  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, int32_t layerMask,
               QueryTriggers triggers);
  bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit, float maxDistance,
                  int32_t layerMask, QueryTriggers triggers);
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int32_t layerMask,
                                       QueryTriggers triggers);
  std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, int32_t layerMask,
                                    QueryTriggers triggers);

  // Scene components register here.
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(RigidBody& b);
  void Unregister(RigidBody& b);
  // Sends the exits of colliders switched off or destroyed.
  void DeliverEnded();
  // Everything of one collider: its body, shape, trigger flag, layer and pose.
  void SyncCollider(Collider& c);

 private:
  // The nodes that moved since the last sync, and their subtrees: body and collider poses,
  // and everything else of the colliders found there.
  void SyncMoved();
  void CollectSubtree(Node& node);
  void SyncBodySettings(RigidBody& b);
  void SyncBodyPose(RigidBody& b);
  void ApplySteadyForce(RigidBody& b);
  // The plain fields of a collider that change without any transform: shape, trigger, layer.
  void SyncColliderFields(Collider& c);
  void SyncForQuery();
  void Deliver(const physics::ContactEvent& e);
  void DeliverSide(Collider& self, Collider& other, const physics::ContactEvent& e, bool isA);
  Collider* ColliderOf(physics::ColliderId id) const;
  bool Fill(const std::optional<physics::QueryHit>& hit, RaycastHit* out) const;

  physics::PhysicsWorld world_;
  // Every collider that woke, until its OnDestroy (which always runs for a woken one).
  std::vector<Collider*> colliders_;
  // The colliders that woke since the last step, whose shapes queries look at.
  std::vector<Ref<Collider>> fresh_;
  std::vector<Ref<RigidBody>> bodies_;
  std::unordered_map<physics::ColliderId, Ref<Collider>> byId_;
  Engine* engine_ = nullptr;
  // Scratch lists of SyncMoved, kept to spare allocations.
  std::vector<Ref<Node>> moved_;
  std::vector<Collider*> movedColliders_;
  std::vector<RigidBody*> movedBodies_;
};

// Static-style queries on the current engine's physics.
namespace Physics {
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = physics::kInfinity,
             int32_t layerMask = kDefaultRaycastLayers,
             QueryTriggers triggers = QueryTriggers::UseGlobal);
bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = physics::kInfinity,
             int32_t layerMask = kDefaultRaycastLayers,
             QueryTriggers triggers = QueryTriggers::UseGlobal);
bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                float maxDistance = physics::kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                QueryTriggers triggers = QueryTriggers::UseGlobal);
// Colliders overlapping the volume, in creation order.
std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation = kIdentity,
                                  int32_t layerMask = kAllLayers,
                                  QueryTriggers triggers = QueryTriggers::UseGlobal);
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);
Vec3 gravity();
void SetGravity(Vec3 g);
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool hit);
}  // namespace Physics

}  // namespace cr
