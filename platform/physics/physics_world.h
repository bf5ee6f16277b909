#pragma once
// The physics backend: colliders, rigid bodies, one fixed step with contact tracking, and
// ray / sphere / box queries with layer masks. It knows nothing of scene nodes; the scene
// components (physics.h) own one id each and feed it node poses.
//
// Colliders are identified by small increasing ids. Every ordering the world reports
// (contact events, overlap results) follows those ids, so a scene built in the same order
// gives the same events in the same order on every run.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace cr::physics {

inline constexpr int kLayerCount = 32;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int32_t kAllLayers = -1;
// What a query without a mask hits: every layer but the ignore-raycast layer 2.
inline constexpr int32_t kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
// A query length with no limit.
inline constexpr float kInfinity = 1.0e30f;

using ColliderId = uint32_t;  // 0 is no collider
using BodyId = uint32_t;      // 0 is no body

struct TriangleMesh {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
};

enum class ShapeType { Box, Sphere, Capsule, Mesh };

// A collider's shape in its node's local space; the node's scale applies on top.
struct Shape {
  ShapeType type = ShapeType::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};                      // box: edge lengths
  float radius = 0.5f;                       // sphere, capsule
  float height = 2.0f;                       // capsule: whole length, caps included
  int direction = 1;                         // capsule axis: 0 x, 1 y, 2 z
  std::shared_ptr<const TriangleMesh> mesh;  // mesh: static ground only

  static Shape Box(glm::vec3 size, glm::vec3 center = glm::vec3(0.0f));
  static Shape Sphere(float radius, glm::vec3 center = glm::vec3(0.0f));
  static Shape Capsule(float radius, float height, int direction = 1,
                       glm::vec3 center = glm::vec3(0.0f));
  static Shape Mesh(std::shared_ptr<const TriangleMesh> mesh);
};

// A node's world pose.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// Whether a query reports trigger colliders: the world's default, never, or always.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

enum class ContactKind { Trigger, Collision };
enum class ContactPhase { Enter, Stay, Exit };

struct ContactEvent {
  ContactKind kind = ContactKind::Trigger;
  ContactPhase phase = ContactPhase::Enter;
  ColliderId a = 0;  // a < b
  ColliderId b = 0;
  glm::vec3 point{0.0f};             // a contact point (zero on exit)
  glm::vec3 normal{0.0f};            // pointing from b to a
  glm::vec3 relativeVelocity{0.0f};  // velocity of a minus velocity of b
};

struct QueryHit {
  ColliderId collider = 0;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

struct BodySettings {
  float mass = 1.0f;
  bool kinematic = false;
  bool useGravity = true;
  float drag = 0.0f;
  float angularDrag = 0.05f;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Layers: which pairs of layers make contacts (all by default). Queries use masks only.
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool LayersCollide(int layerA, int layerB) const;
  void SetGravity(glm::vec3 gravity);
  glm::vec3 Gravity() const;
  // Whether queries report triggers when they are not told (true, as common engines do).
  void SetQueriesHitTriggers(bool hit);
  bool QueriesHitTriggers() const;

  // Colliders. A pose is the world pose of the collider's node.
  ColliderId CreateCollider(const Shape& shape, const Pose& pose, bool trigger, int layer);
  // Ends the collider's contacts (reported by TakeEndedContacts) and forgets it.
  void DestroyCollider(ColliderId id);
  void SetColliderEnabled(ColliderId id, bool enabled);  // disabling ends its contacts
  void SetColliderShape(ColliderId id, const Shape& shape);
  void SetColliderTrigger(ColliderId id, bool trigger);
  void SetColliderLayer(ColliderId id, int layer);
  void SetColliderPose(ColliderId id, const Pose& pose);
  // Makes the collider part of a body (0: none). Solid colliders of a dynamic body move
  // with it; the others keep following their own poses.
  void AttachCollider(ColliderId id, BodyId body);
  bool ColliderExists(ColliderId id) const;
  bool ColliderEnabled(ColliderId id) const;
  bool ColliderIsTrigger(ColliderId id) const;
  int ColliderLayer(ColliderId id) const;
  BodyId ColliderBody(ColliderId id) const;

  // Rigid bodies. A pose is the world pose of the body's node.
  BodyId CreateBody(const Pose& pose, const BodySettings& settings);
  void DestroyBody(BodyId id);                    // its colliders stay, without a body
  void SetBodyPose(BodyId id, const Pose& pose);  // teleport
  Pose BodyPose(BodyId id) const;
  void SetBodySettings(BodyId id, const BodySettings& settings);
  BodySettings GetBodySettings(BodyId id) const;
  bool BodyIsDynamic(BodyId id) const;  // exists and is not kinematic
  void SetVelocity(BodyId id, glm::vec3 v);
  glm::vec3 Velocity(BodyId id) const;
  void SetAngularVelocity(BodyId id, glm::vec3 w);
  glm::vec3 AngularVelocity(BodyId id) const;
  // Forces and torques act during the next step only.
  void AddForce(BodyId id, glm::vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(BodyId id, glm::vec3 torque, ForceMode mode = ForceMode::Force);

  // One fixed step: forces, integration, collision detection, then the contact events of
  // this step in pair order (enter / stay / exit).
  void Step(float dt);
  const std::vector<ContactEvent>& StepEvents() const;
  // Exits caused by disabling or destroying a collider since the last call.
  std::vector<ContactEvent> TakeEndedContacts();
  // Colliders currently touching the given one (for inspection and tests).
  std::vector<ColliderId> Touching(ColliderId id) const;

  // Queries. Masks are layer bit sets; a collider's layer must be in the mask.
  std::optional<QueryHit> Raycast(glm::vec3 origin, glm::vec3 direction,
                                  float maxDistance = kInfinity,
                                  int32_t layerMask = kDefaultRaycastLayers,
                                  QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::optional<QueryHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                     float maxDistance = kInfinity,
                                     int32_t layerMask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Colliders overlapping the volume, in id order.
  std::vector<ColliderId> OverlapSphere(glm::vec3 center, float radius,
                                        int32_t layerMask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<ColliderId> OverlapBox(glm::vec3 center, glm::vec3 halfExtents,
                                     glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                     int32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cr::physics
