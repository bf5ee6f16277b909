#include "platform/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/core/log.h"

namespace cr::physics {

Shape Shape::Box(glm::vec3 size, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Box;
  s.size = size;
  s.center = center;
  return s;
}
Shape Shape::Sphere(float radius, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  s.center = center;
  return s;
}
Shape Shape::Capsule(float radius, float height, int direction, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  s.center = center;
  return s;
}
Shape Shape::Mesh(std::shared_ptr<const TriangleMesh> mesh) {
  Shape s;
  s.type = ShapeType::Mesh;
  s.mesh = std::move(mesh);
  return s;
}

namespace {

constexpr int kObjectCollider = 1;
constexpr int kObjectBody = 2;
// Solid contacts count while the surfaces are this close; triggers need a real overlap.
constexpr float kSolidContactDistance = 0.01f;
constexpr float kTriggerContactDistance = 0.0f;
constexpr float kMinExtent = 1.0e-4f;
constexpr float kMinMass = 1.0e-4f;
// Longest distance a query travels; "no limit" is clipped to this.
constexpr float kMaxQueryLength = 1.0e4f;

btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

bool InMask(int32_t mask, int layer) {
  return layer >= 0 && layer < kLayerCount && (static_cast<uint32_t>(mask) >> layer) & 1u;
}

uint64_t PairKey(ColliderId a, ColliderId b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

enum class Placement { None, Standalone, Child };

}  // namespace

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

  Impl() : dispatcher(&config, this), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0, -9.81f, 0));
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), 0xFFFFFFFFu);
  }

  ~Impl() {
    // Objects leave the world before their shapes go.
    for (auto& [id, b] : bodies) {
      if (b->rb) world.removeRigidBody(b->rb.get());
    }
    for (auto& [id, c] : colliders) {
      if (c->placement == Placement::Standalone) world.removeCollisionObject(c->object.get());
    }
  }

  // --- lookups ---------------------------------------------------------------------

  ColliderRec* FindCollider(ColliderId id) const {
    auto it = colliders.find(id);
    return it == colliders.end() ? nullptr : it->second.get();
  }
  BodyRec* FindBody(BodyId id) const {
    auto it = bodies.find(id);
    return it == bodies.end() ? nullptr : it->second.get();
  }
  ColliderRec& Collider(ColliderId id, const char* what) const {
    ColliderRec* c = FindCollider(id);
    if (!c) throw std::invalid_argument(fmt::format("{}: no collider {}", what, id));
    return *c;
  }
  BodyRec& Body(BodyId id, const char* what) const {
    BodyRec* b = FindBody(id);
    if (!b) throw std::invalid_argument(fmt::format("{}: no rigid body {}", what, id));
    return *b;
  }

  // The collider behind a Bullet object; for a body, the compound child at index.
  ColliderRec* Resolve(const btCollisionObject* object, int childIndex) const {
    if (object->getUserIndex2() == kObjectCollider) return FindCollider(object->getUserIndex());
    if (object->getUserIndex2() == kObjectBody) {
      BodyRec* b = FindBody(object->getUserIndex());
      if (!b || childIndex < 0 || childIndex >= static_cast<int>(b->children.size()))
        return nullptr;
      return FindCollider(b->children[childIndex]);
    }
    return nullptr;
  }

  bool LayersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (layerMatrix[a] >> b) & 1u;
  }

  bool PairAllowed(const ColliderRec& a, const ColliderRec& b) const {
    if (&a == &b || !a.enabled || !b.enabled) return false;
    if (a.body != 0 && a.body == b.body) return false;
    if (!LayersCollide(a.layer, b.layer)) return false;
    if (a.trigger || b.trigger) return true;
    // Solid against solid matters only when one side is moved by the simulation.
    return a.placement == Placement::Child || b.placement == Placement::Child;
  }

  bool ObjectsMayTouch(const btCollisionObject* oa, const btCollisionObject* ob) const {
    bool aBody = oa->getUserIndex2() == kObjectBody;
    bool bBody = ob->getUserIndex2() == kObjectBody;
    if (aBody && bBody) return oa != ob;
    if (aBody || bBody) {
      const btCollisionObject* bodyObject = aBody ? oa : ob;
      const btCollisionObject* other = aBody ? ob : oa;
      BodyRec* body = FindBody(bodyObject->getUserIndex());
      ColliderRec* c = FindCollider(other->getUserIndex());
      if (!body || !c || !c->enabled || c->body == body->id) return false;
      for (ColliderId child : body->children) {
        ColliderRec* cc = FindCollider(child);
        if (cc && LayersCollide(cc->layer, c->layer)) return true;
      }
      return false;
    }
    ColliderRec* a = FindCollider(oa->getUserIndex());
    ColliderRec* b = FindCollider(ob->getUserIndex());
    return a && b && PairAllowed(*a, *b);
  }

  // --- shapes and placement ----------------------------------------------------------

  static glm::vec3 AbsScale(const Pose& p) { return glm::abs(p.scale); }

  void BuildShape(ColliderRec& c) {
    c.btShape.reset();
    c.meshArray.reset();
    c.meshVertices.clear();
    c.meshIndices.clear();
    glm::vec3 s = AbsScale(c.pose);
    c.builtScale = c.pose.scale;
    c.shapeDirty = false;
    const Shape& sh = c.shape;
    switch (sh.type) {
      case ShapeType::Box: {
        glm::vec3 half = glm::max(sh.size * s * 0.5f, glm::vec3(kMinExtent));
        c.btShape = std::make_unique<btBoxShape>(ToBt(half));
        break;
      }
      case ShapeType::Sphere: {
        float r = std::max(sh.radius * std::max({s.x, s.y, s.z}), kMinExtent);
        c.btShape = std::make_unique<btSphereShape>(r);
        break;
      }
      case ShapeType::Capsule: {
        int axis = std::clamp(sh.direction, 0, 2);
        float along = s[axis];
        float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        float r = std::max(sh.radius * across, kMinExtent);
        float cylinder = std::max(sh.height * along - 2.0f * r, 0.0f);
        if (axis == 0)
          c.btShape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 1)
          c.btShape = std::make_unique<btCapsuleShape>(r, cylinder);
        else
          c.btShape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        break;
      }
      case ShapeType::Mesh: {
        if (!sh.mesh || sh.mesh->indices.size() < 3 || sh.mesh->vertices.empty()) break;
        const TriangleMesh& m = *sh.mesh;
        size_t triangles = m.indices.size() / 3;
        for (size_t i = 0; i < triangles * 3; ++i) {
          if (m.indices[i] >= m.vertices.size()) {
            LogError("Mesh collider {}: index {} out of range ({} vertices); mesh ignored", c.id,
                     m.indices[i], m.vertices.size());
            c.meshIndices.clear();
            return;
          }
          c.meshIndices.push_back(static_cast<int>(m.indices[i]));
        }
        for (const glm::vec3& v : m.vertices) {
          glm::vec3 w = v * c.pose.scale;
          c.meshVertices.insert(c.meshVertices.end(), {w.x, w.y, w.z});
        }
        c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(triangles), c.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(m.vertices.size()), c.meshVertices.data(),
            3 * static_cast<int>(sizeof(float)));
        c.btShape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
        break;
      }
    }
  }

  // World transform of the collider's shape: the node pose with the shape's centre.
  static btTransform ShapeTransform(const ColliderRec& c) {
    glm::vec3 offset = c.pose.rotation * (c.shape.center * c.pose.scale);
    return btTransform(ToBt(c.pose.rotation), ToBt(c.pose.position + offset));
  }
  static btTransform BodyTransform(const BodyRec& b) {
    return btTransform(ToBt(b.pose.rotation), ToBt(b.pose.position));
  }

  Placement Desired(const ColliderRec& c) const {
    if (!c.enabled || !c.btShape) return Placement::None;
    BodyRec* b = FindBody(c.body);
    if (b && !b->settings.kinematic && !c.trigger && c.shape.type != ShapeType::Mesh) {
      return Placement::Child;
    }
    return Placement::Standalone;
  }

  void Unplace(ColliderRec& c) {
    if (c.placement == Placement::Standalone) {
      world.removeCollisionObject(c.object.get());
      c.object.reset();
    } else if (c.placement == Placement::Child) {
      if (BodyRec* b = FindBody(c.placedBody)) {
        b->children.erase(std::remove(b->children.begin(), b->children.end(), c.id),
                          b->children.end());
        b->childrenDirty = true;
        dirty = true;
        // The compound must not keep pointing at a shape about to change.
        RebuildCompound(*b);
      }
    }
    c.placement = Placement::None;
    c.placedBody = 0;
  }

  void Place(ColliderRec& c) {
    if (c.shapeDirty) {
      Unplace(c);
      BuildShape(c);
    }
    Placement want = Desired(c);
    if (want == c.placement && (want != Placement::Child || c.placedBody == c.body)) return;
    Unplace(c);
    if (want == Placement::Standalone) {
      c.object = std::make_unique<btCollisionObject>();
      c.object->setCollisionShape(c.btShape.get());
      c.object->setUserIndex(static_cast<int>(c.id));
      c.object->setUserIndex2(kObjectCollider);
      int flags =
          c.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
      if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      c.object->setCollisionFlags(flags);
      c.object->setActivationState(DISABLE_DEACTIVATION);
      c.object->setWorldTransform(ShapeTransform(c));
      world.addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
      c.poseDirty = false;
    } else if (want == Placement::Child) {
      BodyRec& b = *FindBody(c.body);
      b.children.insert(std::upper_bound(b.children.begin(), b.children.end(), c.id), c.id);
      b.childrenDirty = true;
      dirty = true;
      c.placedBody = b.id;
    }
    c.placement = want;
  }

  void RebuildCompound(BodyRec& b) {
    if (!b.rb) return;
    world.removeRigidBody(b.rb.get());
    auto compound = std::make_unique<btCompoundShape>();
    btTransform inv = BodyTransform(b).inverse();
    for (ColliderId id : b.children) {
      ColliderRec& c = *FindCollider(id);
      compound->addChildShape(inv * ShapeTransform(c), c.btShape.get());
      c.poseDirty = false;
    }
    b.rb->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    ApplyMass(b);
    AddRigidBody(b);
    b.childrenDirty = false;
  }

  void ApplyMass(BodyRec& b) {
    float mass = std::max(b.settings.mass, kMinMass);
    btVector3 inertia(0, 0, 0);
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
    // A body with no solid shape still turns: inertia of a 0.5 m ball.
    if (inertia.x() <= 0 || inertia.y() <= 0 || inertia.z() <= 0) {
      float i = 0.4f * mass * 0.25f;
      inertia = btVector3(i, i, i);
    }
    b.rb->setMassProps(mass, inertia);
    b.rb->updateInertiaTensor();
  }

  void AddRigidBody(BodyRec& b) {
    world.addRigidBody(b.rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.rb->setGravity(b.settings.useGravity ? world.getGravity() : btVector3(0, 0, 0));
    b.rb->setActivationState(DISABLE_DEACTIVATION);
  }

  void MakeDynamic(BodyRec& b) {
    if (b.rb) return;
    b.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(std::max(b.settings.mass, kMinMass), nullptr,
                                                  b.compound.get());
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(static_cast<int>(b.id));
    b.rb->setUserIndex2(kObjectBody);
    b.rb->setWorldTransform(BodyTransform(b));
    b.rb->setLinearVelocity(ToBt(b.velocity));
    b.rb->setAngularVelocity(ToBt(b.angularVelocity));
    b.rb->setDamping(0, 0);
    ApplyMass(b);
    AddRigidBody(b);
    b.childrenDirty = true;
    dirty = true;
  }

  void MakeKinematic(BodyRec& b) {
    if (!b.rb) return;
    b.velocity = ToGlm(b.rb->getLinearVelocity());
    b.angularVelocity = ToGlm(b.rb->getAngularVelocity());
    world.removeRigidBody(b.rb.get());
    b.rb.reset();
    b.compound.reset();
  }

  void PlaceBodyColliders(BodyId body) {
    for (auto& [id, c] : colliders) {
      if (c->body == body || c->placedBody == body) Place(*c);
    }
  }

  // Applies poses, shapes and compounds changed since the last call.
  void Flush() {
    if (!dirty) return;
    for (auto& [id, c] : colliders) {
      if (c->shapeDirty) Place(*c);
    }
    for (auto& [id, b] : bodies) {
      if (!b->rb) continue;
      // A teleport lands before a compound rebuild, which places children relative to it.
      if (b->poseDirty) {
        b->rb->setWorldTransform(BodyTransform(*b));
        b->rb->setInterpolationWorldTransform(BodyTransform(*b));
      }
      if (b->childrenDirty) {
        RebuildCompound(*b);
      } else if (b->poseDirty) {
        world.updateSingleAabb(b->rb.get());
      }
      b->poseDirty = false;
    }
    for (auto& [id, c] : colliders) {
      if (!c->poseDirty) continue;
      c->poseDirty = false;
      if (c->placement == Placement::Standalone) {
        c->object->setWorldTransform(ShapeTransform(*c));
        world.updateSingleAabb(c->object.get());
      } else if (c->placement == Placement::Child) {
        BodyRec& b = *FindBody(c->placedBody);
        auto it = std::find(b.children.begin(), b.children.end(), c->id);
        int index = static_cast<int>(it - b.children.begin());
        btTransform local = BodyTransform(b).inverse() * ShapeTransform(*c);
        b.compound->updateChildTransform(index, local, true);
        world.updateSingleAabb(b.rb.get());
      }
    }
    dirty = false;
  }

  void EndContactsOf(ColliderId id) {
    for (auto it = contacts.begin(); it != contacts.end();) {
      ColliderId a = static_cast<ColliderId>(it->first >> 32);
      ColliderId b = static_cast<ColliderId>(it->first & 0xFFFFFFFFu);
      if (a == id || b == id) {
        ContactEvent e;
        e.kind = it->second.kind;
        e.phase = ContactPhase::Exit;
        e.a = a;
        e.b = b;
        ended.push_back(e);
        it = contacts.erase(it);
      } else {
        ++it;
      }
    }
  }

  glm::vec3 PointVelocity(const ColliderRec& c, const btVector3& point) const {
    if (c.placement == Placement::Child) {
      BodyRec* b = FindBody(c.placedBody);
      if (b && b->rb)
        return ToGlm(b->rb->getVelocityInLocalPoint(point - b->rb->getCenterOfMassPosition()));
    }
    if (BodyRec* b = FindBody(c.body)) return b->velocity;
    return glm::vec3(0.0f);
  }

  void CollectContacts() {
    std::map<uint64_t, ContactRec> now;
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& p = m->getContactPoint(j);
        ColliderRec* ca = Resolve(m->getBody0(), p.m_index0);
        ColliderRec* cb = Resolve(m->getBody1(), p.m_index1);
        if (!ca || !cb || !PairAllowed(*ca, *cb)) continue;
        ContactKind kind =
            (ca->trigger || cb->trigger) ? ContactKind::Trigger : ContactKind::Collision;
        float limit =
            kind == ContactKind::Trigger ? kTriggerContactDistance : kSolidContactDistance;
        if (p.getDistance() > limit) continue;
        uint64_t key = PairKey(ca->id, cb->id);
        if (now.count(key)) continue;
        // The manifold's normal points from body 1 to body 0; events give it from b to a.
        glm::vec3 normal = ToGlm(p.m_normalWorldOnB);
        if (ca->id > cb->id) {
          normal = -normal;
          std::swap(ca, cb);
        }
        btVector3 point = p.getPositionWorldOnB();
        now[key] = ContactRec{kind, ToGlm(point), normal,
                              PointVelocity(*ca, point) - PointVelocity(*cb, point)};
      }
    }
    events.clear();
    auto emit = [&](uint64_t key, const ContactRec& r, ContactPhase phase) {
      ContactEvent e;
      e.kind = r.kind;
      e.phase = phase;
      e.a = static_cast<ColliderId>(key >> 32);
      e.b = static_cast<ColliderId>(key & 0xFFFFFFFFu);
      if (phase != ContactPhase::Exit) {
        e.point = r.point;
        e.normal = r.normal;
        e.relativeVelocity = r.relativeVelocity;
      }
      events.push_back(e);
    };
    auto prev = contacts.begin();
    for (auto& [key, rec] : now) {
      while (prev != contacts.end() && prev->first < key) {
        emit(prev->first, prev->second, ContactPhase::Exit);
        ++prev;
      }
      if (prev != contacts.end() && prev->first == key) {
        if (prev->second.kind == rec.kind) {
          emit(key, rec, ContactPhase::Stay);
        } else {
          emit(key, prev->second, ContactPhase::Exit);
          emit(key, rec, ContactPhase::Enter);
        }
        ++prev;
      } else {
        emit(key, rec, ContactPhase::Enter);
      }
    }
    for (; prev != contacts.end(); ++prev) emit(prev->first, prev->second, ContactPhase::Exit);
    contacts = std::move(now);
  }

  // --- queries -----------------------------------------------------------------------

  bool QueryAccepts(const ColliderRec& c, int32_t mask, bool hitTriggers) const {
    return c.enabled && InMask(mask, c.layer) && (hitTriggers || !c.trigger);
  }
  bool ProxyAccepts(const btBroadphaseProxy* proxy, int32_t mask, bool hitTriggers) const {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object->getUserIndex2() == kObjectCollider) {
      ColliderRec* c = FindCollider(object->getUserIndex());
      return c && QueryAccepts(*c, mask, hitTriggers);
    }
    return object->getUserIndex2() == kObjectBody;
  }
  bool HitTriggers(QueryTriggers t) const {
    return t == QueryTriggers::UseGlobal ? queriesHitTriggers : t == QueryTriggers::Collide;
  }

  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  std::map<ColliderId, std::unique_ptr<ColliderRec>> colliders;
  std::map<BodyId, std::unique_ptr<BodyRec>> bodies;
  ColliderId nextCollider = 1;
  // Some pose, shape or compound waits for Flush.
  bool dirty = true;
  BodyId nextBody = 1;
  uint32_t layerMatrix[kLayerCount];
  bool queriesHitTriggers = true;

  std::map<uint64_t, ContactRec> contacts;
  std::vector<ContactEvent> events;
  std::vector<ContactEvent> ended;
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    throw std::invalid_argument(
        fmt::format("SetLayerCollision: layers {} and {} not in 0-31", a, b));
  }
  uint32_t* m = impl_->layerMatrix;
  if (collide) {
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
    if (b->rb && b->settings.useGravity) b->rb->setGravity(ToBt(g));
  }
}
glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(impl_->world.getGravity()); }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }
bool PhysicsWorld::QueriesHitTriggers() const { return impl_->queriesHitTriggers; }

ColliderId PhysicsWorld::CreateCollider(const Shape& shape, const Pose& pose, bool trigger,
                                        int layer) {
  auto c = std::make_unique<ColliderRec>();
  c->id = impl_->nextCollider++;
  c->shape = shape;
  c->pose = pose;
  c->trigger = trigger;
  c->layer = std::clamp(layer, 0, kLayerCount - 1);
  ColliderRec& rec = *c;
  impl_->colliders.emplace(c->id, std::move(c));
  impl_->dirty = true;
  impl_->Place(rec);
  return rec.id;
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
  ColliderRec* c = impl_->FindCollider(id);
  if (!c) return;
  impl_->EndContactsOf(id);
  c->enabled = false;
  impl_->Unplace(*c);
  impl_->colliders.erase(id);
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
  ColliderRec& c = impl_->Collider(id, "SetColliderEnabled");
  if (c.enabled == enabled) return;
  c.enabled = enabled;
  if (!enabled) impl_->EndContactsOf(id);
  impl_->Place(c);
}

void PhysicsWorld::SetColliderShape(ColliderId id, const Shape& shape) {
  ColliderRec& c = impl_->Collider(id, "SetColliderShape");
  c.shape = shape;
  c.shapeDirty = true;
  impl_->dirty = true;
  impl_->Place(c);
}

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool trigger) {
  ColliderRec& c = impl_->Collider(id, "SetColliderTrigger");
  if (c.trigger == trigger) return;
  c.trigger = trigger;
  impl_->Unplace(c);
  impl_->Place(c);
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  impl_->Collider(id, "SetColliderLayer").layer = std::clamp(layer, 0, kLayerCount - 1);
}

void PhysicsWorld::SetColliderPose(ColliderId id, const Pose& pose) {
  ColliderRec& c = impl_->Collider(id, "SetColliderPose");
  if (c.pose.position == pose.position && c.pose.rotation == pose.rotation &&
      c.pose.scale == pose.scale) {
    return;
  }
  bool rescale = pose.scale != c.builtScale;
  c.pose = pose;
  c.poseDirty = true;
  impl_->dirty = true;
  if (rescale) c.shapeDirty = true;
}

void PhysicsWorld::AttachCollider(ColliderId id, BodyId body) {
  ColliderRec& c = impl_->Collider(id, "AttachCollider");
  if (body != 0) impl_->Body(body, "AttachCollider");
  if (c.body == body) return;
  c.body = body;
  impl_->Unplace(c);
  impl_->Place(c);
}

bool PhysicsWorld::ColliderExists(ColliderId id) const {
  return impl_->FindCollider(id) != nullptr;
}
bool PhysicsWorld::ColliderEnabled(ColliderId id) const {
  ColliderRec* c = impl_->FindCollider(id);
  return c && c->enabled;
}
bool PhysicsWorld::ColliderIsTrigger(ColliderId id) const {
  ColliderRec* c = impl_->FindCollider(id);
  return c && c->trigger;
}
int PhysicsWorld::ColliderLayer(ColliderId id) const {
  ColliderRec* c = impl_->FindCollider(id);
  return c ? c->layer : 0;
}
BodyId PhysicsWorld::ColliderBody(ColliderId id) const {
  ColliderRec* c = impl_->FindCollider(id);
  return c ? c->body : 0;
}

BodyId PhysicsWorld::CreateBody(const Pose& pose, const BodySettings& settings) {
  auto b = std::make_unique<BodyRec>();
  b->id = impl_->nextBody++;
  b->pose = pose;
  b->settings = settings;
  BodyRec& rec = *b;
  impl_->bodies.emplace(b->id, std::move(b));
  impl_->dirty = true;
  if (!settings.kinematic) impl_->MakeDynamic(rec);
  return rec.id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
  BodyRec* b = impl_->FindBody(id);
  if (!b) return;
  for (auto& [cid, c] : impl_->colliders) {
    if (c->body == id) {
      c->body = 0;
      impl_->Unplace(*c);
    }
  }
  impl_->MakeKinematic(*b);
  impl_->bodies.erase(id);
  for (auto& [cid, c] : impl_->colliders) impl_->Place(*c);
}

void PhysicsWorld::SetBodyPose(BodyId id, const Pose& pose) {
  BodyRec& b = impl_->Body(id, "SetBodyPose");
  b.pose.position = pose.position;
  b.pose.rotation = pose.rotation;
  b.pose.scale = pose.scale;
  b.poseDirty = true;
  impl_->dirty = true;
}

Pose PhysicsWorld::BodyPose(BodyId id) const { return impl_->Body(id, "BodyPose").pose; }

void PhysicsWorld::SetBodySettings(BodyId id, const BodySettings& s) {
  BodyRec& b = impl_->Body(id, "SetBodySettings");
  bool kinematicChanged = s.kinematic != b.settings.kinematic;
  b.settings = s;
  if (kinematicChanged) {
    if (s.kinematic) {
      impl_->MakeKinematic(b);
      b.velocity = glm::vec3(0.0f);
      b.angularVelocity = glm::vec3(0.0f);
    } else {
      impl_->MakeDynamic(b);
    }
    impl_->PlaceBodyColliders(id);
  } else if (b.rb) {
    impl_->ApplyMass(b);
    b.rb->setGravity(s.useGravity ? impl_->world.getGravity() : btVector3(0, 0, 0));
  }
}

BodySettings PhysicsWorld::GetBodySettings(BodyId id) const {
  return impl_->Body(id, "GetBodySettings").settings;
}
bool PhysicsWorld::BodyIsDynamic(BodyId id) const {
  BodyRec* b = impl_->FindBody(id);
  return b && b->rb;
}

void PhysicsWorld::SetVelocity(BodyId id, glm::vec3 v) {
  BodyRec& b = impl_->Body(id, "SetVelocity");
  b.velocity = v;
  if (b.rb) b.rb->setLinearVelocity(ToBt(v));
}
glm::vec3 PhysicsWorld::Velocity(BodyId id) const {
  BodyRec& b = impl_->Body(id, "Velocity");
  return b.rb ? ToGlm(b.rb->getLinearVelocity()) : b.velocity;
}
void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 w) {
  BodyRec& b = impl_->Body(id, "SetAngularVelocity");
  b.angularVelocity = w;
  if (b.rb) b.rb->setAngularVelocity(ToBt(w));
}
glm::vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
  BodyRec& b = impl_->Body(id, "AngularVelocity");
  return b.rb ? ToGlm(b.rb->getAngularVelocity()) : b.angularVelocity;
}

void PhysicsWorld::AddForce(BodyId id, glm::vec3 f, ForceMode mode) {
  BodyRec& b = impl_->Body(id, "AddForce");
  if (!b.rb) return;  // kinematic bodies ignore forces
  float mass = std::max(b.settings.mass, kMinMass);
  switch (mode) {
    case ForceMode::Force:
      b.rb->applyCentralForce(ToBt(f));
      break;
    case ForceMode::Acceleration:
      b.rb->applyCentralForce(ToBt(f * mass));
      break;
    case ForceMode::Impulse:
      b.rb->applyCentralImpulse(ToBt(f));
      break;
    case ForceMode::VelocityChange:
      b.rb->applyCentralImpulse(ToBt(f * mass));
      break;
  }
}

void PhysicsWorld::AddTorque(BodyId id, glm::vec3 t, ForceMode mode) {
  BodyRec& b = impl_->Body(id, "AddTorque");
  if (!b.rb) return;
  btVector3 torque = ToBt(t);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // Scale by the inertia so the change in angular velocity is what was asked.
    btMatrix3x3 inertia = b.rb->getInvInertiaTensorWorld().inverse();
    torque = inertia * torque;
  }
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    b.rb->applyTorque(torque);
  else
    b.rb->applyTorqueImpulse(torque);
}

void PhysicsWorld::Step(float dt) {
  if (!(dt > 0.0f)) throw std::invalid_argument("PhysicsWorld::Step: the step must be positive");
  impl_->Flush();
  impl_->world.stepSimulation(dt, 0, dt);
  for (auto& [id, b] : impl_->bodies) {
    if (!b->rb) continue;
    // Drag as common engines apply it: v *= 1 / (1 + drag * dt).
    if (b->settings.drag > 0) {
      b->rb->setLinearVelocity(b->rb->getLinearVelocity() / (1.0f + b->settings.drag * dt));
    }
    if (b->settings.angularDrag > 0) {
      b->rb->setAngularVelocity(b->rb->getAngularVelocity() /
                                (1.0f + b->settings.angularDrag * dt));
    }
    const btTransform& t = b->rb->getWorldTransform();
    b->pose.position = ToGlm(t.getOrigin());
    b->pose.rotation = glm::normalize(ToGlm(t.getRotation()));
  }
  impl_->CollectContacts();
}

const std::vector<ContactEvent>& PhysicsWorld::StepEvents() const { return impl_->events; }

std::vector<ContactEvent> PhysicsWorld::TakeEndedContacts() {
  std::vector<ContactEvent> out;
  out.swap(impl_->ended);
  return out;
}

std::vector<ColliderId> PhysicsWorld::Touching(ColliderId id) const {
  std::vector<ColliderId> out;
  for (auto& [key, rec] : impl_->contacts) {
    ColliderId a = static_cast<ColliderId>(key >> 32);
    ColliderId b = static_cast<ColliderId>(key & 0xFFFFFFFFu);
    if (a == id) out.push_back(b);
    if (b == id) out.push_back(a);
  }
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// Closest hit of a ray, with layer, trigger and compound-child filtering.
struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(const PhysicsWorld::Impl& w, int32_t mask, bool triggers)
      : world(w), mask(mask), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.ProxyAccepts(proxy, mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = world.Resolve(r.m_collisionObject, child);
    // A ray that starts inside a shape does not hit it.
    if (!c || !world.QueryAccepts(*c, mask, triggers) || r.m_hitFraction <= 0.0f) {
      return m_closestHitFraction;
    }
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = c->id;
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

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const PhysicsWorld::Impl& w, const btCollisionObject* self, int32_t mask,
                  bool triggers)
      : world(w), self(self), mask(mask), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.ProxyAccepts(proxy, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0.0f) return 0;
    bool firstIsSelf = w0->getCollisionObject() == self;
    const btCollisionObjectWrapper* other = firstIsSelf ? w1 : w0;
    int index = firstIsSelf ? index1 : index0;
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

}  // namespace

std::optional<QueryHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance, int32_t layerMask,
                                              QueryTriggers triggers) {
  float len = glm::length(direction);
  if (!(len > 0.0f) || !(maxDistance > 0.0f)) return std::nullopt;
  impl_->Flush();
  glm::vec3 dir = direction / len;
  float reach = std::min(maxDistance, kMaxQueryLength);
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + dir * reach);
  RayCallback cb(*impl_, layerMask, impl_->HitTriggers(triggers));
  impl_->world.rayTest(from, to, cb);
  if (cb.hit == 0) return std::nullopt;
  QueryHit hit;
  hit.collider = cb.hit;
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
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * reach));
  SweepCallback cb(*impl_, layerMask, impl_->HitTriggers(triggers));
  impl_->world.convexSweepTest(&sphere, from, to, cb, 0.0f);
  if (cb.hit == 0) return std::nullopt;
  QueryHit hit;
  hit.collider = cb.hit;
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
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback cb(*impl_, &probe, layerMask, impl_->HitTriggers(triggers));
  impl_->world.contactTest(&probe, cb);
  return std::vector<ColliderId>(cb.found.begin(), cb.found.end());
}

std::vector<ColliderId> PhysicsWorld::OverlapBox(glm::vec3 center, glm::vec3 halfExtents,
                                                 glm::quat rotation, int32_t layerMask,
                                                 QueryTriggers triggers) {
  glm::vec3 half = glm::abs(halfExtents);
  if (!(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f)) return {};
  impl_->Flush();
  btBoxShape box(ToBt(half));
  btCollisionObject probe;
  probe.setCollisionShape(&box);
  probe.setWorldTransform(btTransform(ToBt(rotation), ToBt(center)));
  OverlapCallback cb(*impl_, &probe, layerMask, impl_->HitTriggers(triggers));
  impl_->world.contactTest(&probe, cb);
  return std::vector<ColliderId>(cb.found.begin(), cb.found.end());
}

}  // namespace cr::physics
