/*
 * Keeps the scene's colliders and rigid bodies in step with the physics world and carries the
 * results back. Each component holds the id of its world object, 0 while it has none, plus copies
 * of what the world was last given, so that only differences are sent. BeforePhysicsStep pushes
 * settings, moved poses, steady forces and collider fields, PhysicsStep advances the world and
 * writes dynamic poses to the nodes, and DeliverContacts hands that step's events to the nodes.
 * Queries sync through SyncForQuery first, then turn the ids they get back into components through
 * byId_.
 */
#include <algorithm>

#include "platform/physics/physics.h"

namespace cr {

namespace {

// Values are compared exactly and the mesh by pointer: another mesh object with equal triangles
// counts as a change, while vertices edited in place do not.
bool SameShape(const physics::Shape& a, const physics::Shape& b) {
  return a.type == b.type && a.center == b.center && a.size == b.size && a.radius == b.radius &&
         a.height == b.height && a.direction == b.direction && a.mesh == b.mesh;
}

physics::Pose PoseOf(const Transform& t) {
  physics::Pose p;
  p.position = t.position();
  p.rotation = t.rotation();
  p.scale = t.lossyScale();
  return p;
}

ContactKind KindOf(const physics::ContactEvent& e) {
  bool trigger = e.kind == physics::ContactKind::Trigger;
  switch (e.phase) {
    case physics::ContactPhase::Enter:
      return trigger ? ContactKind::TriggerEnter : ContactKind::CollisionEnter;
    case physics::ContactPhase::Stay:
      return trigger ? ContactKind::TriggerStay : ContactKind::CollisionStay;
    // Exit leaves the switch for the return below it, so every path ends in a return.
    case physics::ContactPhase::Exit:
      break;
  }
  return trigger ? ContactKind::TriggerExit : ContactKind::CollisionExit;
}

// Also sweeps out refs whose target is already gone, not just the given item.
template <class T>
void EraseRef(std::vector<Ref<T>>& list, const T* item) {
  std::erase_if(list, [item](const Ref<T>& r) { return !r || r.Get() == item; });
}

}  // namespace

// ---------------------------------------------------------------- Collider

RigidBody* Collider::rigidBody() const {
  // The body found last time is kept until a stamp changes. Both stamps are shared rather than per
  // collider, so one reparenting or one body switched on or off makes every collider search again,
  // once, at its next call.
  const uint64_t parents = Transform::parentStamp();
  const uint64_t bodies = RigidBody::enabledStamp();
  if (parents != bodyParentStamp_ || bodies != bodyEnabledStamp_) {
    body_ = FindRigidBody();
    bodyParentStamp_ = parents;
    bodyEnabledStamp_ = bodies;
  }
  return body_.Get();
}

// The first rigid body in the world (switched on) on the node or up its parent chain.
RigidBody* Collider::FindRigidBody() const {
  // Starts at the collider's own node. A switched-off body has id 0 and is passed over, so a
  // collider under it can belong to a body further up.
  for (const Node* n = &node(); n; n = n->parent()) {
    for (const auto& c : n->components()) {
      if (!IsComponentOf<RigidBody>(*c)) continue;
      auto* b = static_cast<RigidBody*>(c.get());
      if (b->id_ != 0) return b;
    }
  }
  return nullptr;
}

Component* Collider::attachedRigidbody() const { return rigidBody(); }

void Collider::Awake() {
  PhysicsSystem& sys = PhysicsSystem::Of(engine());
  sentShape_ = MakeShape();
  sentTrigger_ = isTrigger;
  sentLayer_ = node().layer();
  id_ = sys.world().CreateCollider(sentShape_, PoseOf(transform()), sentTrigger_, sentLayer_);
  // Starts disabled in the world; OnEnable switches it on after a full sync, so it does not take
  // part before its body and pose are sent.
  sys.world().SetColliderEnabled(id_, false);
  sys.Register(*this);
  engine().CountMirror(node(), +1);
}

void Collider::OnEnable() {
  if (id_ == 0) return;
  PhysicsSystem& sys = PhysicsSystem::Of(engine());
  // Changes made while the collider was off were not sent, so they must reach the world before it
  // is enabled there.
  sys.SyncCollider(*this);
  sys.world().SetColliderEnabled(id_, true);
}

void Collider::OnDisable() {
  if (id_ == 0) return;
  PhysicsSystem& sys = PhysicsSystem::Of(engine());
  sys.world().SetColliderEnabled(id_, false);
  // Disabling ends the contacts in the world. Their exits go out here, inside this call, instead
  // of waiting for the next DeliverContacts.
  sys.DeliverEnded();
}

void Collider::OnDestroy() {
  if (id_ == 0) return;
  PhysicsSystem& sys = PhysicsSystem::Of(engine());
  sys.Unregister(*this);
  // Takes back the count added in Awake; the two must stay paired.
  engine().CountMirror(node(), -1);
  sys.DeliverEnded();
}

// ---------------------------------------------------------------- RigidBody

namespace {
// Rises with each body switched on or off; only a difference matters, not the value. It is per
// thread, so a collider notices a switch only when both happen on the same thread.
thread_local uint64_t t_bodiesSwitched = 0;
}  // namespace

uint64_t RigidBody::enabledStamp() { return t_bodiesSwitched; }

void RigidBody::OnEnable() {
  PhysicsSystem& sys = PhysicsSystem::Of(engine());
  sent_ = physics::BodySettings{mass, isKinematic, useGravity, drag, angularDrag};
  physics::Pose pose = PoseOf(transform());
  id_ = sys.world().CreateBody(pose, sent_);
  // The pose just sent counts as written, so the next SyncBodyPose does not teleport the new body
  // to where it already is.
  writtenPosition_ = pose.position;
  writtenRotation_ = pose.rotation;
  // The world body is new on each enable, so a dynamic one gets back the velocities saved by
  // OnDisable or set while it was off.
  if (!isKinematic) {
    sys.world().SetVelocity(id_, pendingVelocity_);
    sys.world().SetAngularVelocity(id_, pendingAngular_);
  }
  sys.Register(*this);
}

void RigidBody::OnDisable() {
  if (id_ == 0) return;
  PhysicsSystem& sys = PhysicsSystem::Of(engine());
  // Must be read before Unregister, which destroys the world body and sets id_ to 0.
  pendingVelocity_ = sys.world().Velocity(id_);
  pendingAngular_ = sys.world().AngularVelocity(id_);
  sys.Unregister(*this);
}

Vec3 RigidBody::velocity() const {
  if (id_ == 0) return pendingVelocity_;
  return PhysicsSystem::Of(engine()).world().Velocity(id_);
}

void RigidBody::SetVelocity(Vec3 v) {
  // Stored even while the body is on; with no world body it is the only copy, and OnEnable applies
  // it.
  pendingVelocity_ = v;
  if (id_ != 0) PhysicsSystem::Of(engine()).world().SetVelocity(id_, v);
}

Vec3 RigidBody::angularVelocity() const {
  if (id_ == 0) return pendingAngular_;
  return PhysicsSystem::Of(engine()).world().AngularVelocity(id_);
}

void RigidBody::SetAngularVelocity(Vec3 w) {
  pendingAngular_ = w;
  if (id_ != 0) PhysicsSystem::Of(engine()).world().SetAngularVelocity(id_, w);
}

void RigidBody::AddForce(Vec3 f, ForceMode mode) {
  if (id_ == 0) return;
  PhysicsSystem& sys = PhysicsSystem::Of(engine());
  // Settings changed since the last step (kinematic switched off) count at once.
  physics::BodySettings now{mass, isKinematic, useGravity, drag, angularDrag};
  // Only a switched kinematic flag triggers this early send, but then all settings go, so sent_
  // still matches the world. A changed mass alone waits for BeforePhysicsStep.
  if (now.kinematic != sent_.kinematic) {
    sys.world().SetBodySettings(id_, now);
    sent_ = now;
  }
  sys.world().AddForce(id_, f, mode);
}

void RigidBody::AddRelativeForce(Vec3 f, ForceMode mode) {
  // The node's rotation at the time of the call turns f into world axes; turning the node
  // afterwards does not redirect it.
  AddForce(transform().rotation() * f, mode);
}

void RigidBody::AddTorque(Vec3 t, ForceMode mode) {
  if (id_ == 0) return;
  PhysicsSystem::Of(engine()).world().AddTorque(id_, t, mode);
}

void RigidBody::AddRelativeTorque(Vec3 t, ForceMode mode) {
  AddTorque(transform().rotation() * t, mode);
}

Vec3 RigidBody::position() const { return transform().position(); }
Quat RigidBody::rotation() const { return transform().rotation(); }

// ---------------------------------------------------------------- PhysicsSystem

PhysicsSystem& PhysicsSystem::Of(Engine& engine) {
  if (auto* s = engine.GetSystem<PhysicsSystem>()) return *s;
  // Created on first use, so the first collider or body to wake brings the system with it.
  // SyncMoved does nothing until engine_ is set.
  PhysicsSystem& s = engine.AddSystem<PhysicsSystem>();
  s.engine_ = &engine;
  engine.TrackMoves();
  return s;
}

void PhysicsSystem::Register(Collider& c) {
  // colliders_ holds plain pointers, so Unregister has to run before the component goes. fresh_
  // holds refs and is not cleaned there, so its reader checks each one.
  colliders_.push_back(&c);
  fresh_.emplace_back(&c);
  byId_[c.id_] = Ref<Collider>(&c);
}

void PhysicsSystem::Unregister(Collider& c) {
  world_.DestroyCollider(c.id_);
  byId_.erase(c.id_);
  // Cleared only after both uses as a key above; from here on the syncs skip this collider.
  c.id_ = 0;
  std::erase(colliders_, &c);
}

// A body switched on or off changes which body the colliders below it move with.
void PhysicsSystem::Register(RigidBody& b) {
  // Keeps a body from being listed twice, which would apply its steady force twice per step.
  if (std::find(bodies_.begin(), bodies_.end(), Ref<RigidBody>(&b)) == bodies_.end()) {
    bodies_.emplace_back(&b);
  }
  ++t_bodiesSwitched;
  b.engine().CountMirror(b.node(), +1);
  // Marking the node makes the next SyncMoved visit the whole subtree, where SyncCollider attaches
  // the colliders to this body.
  b.engine().MarkMoved(b.node());
}

void PhysicsSystem::Unregister(RigidBody& b) {
  world_.DestroyBody(b.id_);
  b.id_ = 0;
  EraseRef(bodies_, &b);
  // The id is already 0 here, so the search this sets off passes the body by and finds one further
  // up or none.
  ++t_bodiesSwitched;
  b.engine().MarkMoved(b.node());
  b.engine().CountMirror(b.node(), -1);
}

// Null for an id that is not registered and for one whose component is gone; callers treat both
// alike.
Collider* PhysicsSystem::ColliderOf(physics::ColliderId id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second.Get();
}

void PhysicsSystem::SyncBodySettings(RigidBody& b) {
  if (b.id_ == 0) return;
  physics::BodySettings s{b.mass, b.isKinematic, b.useGravity, b.drag, b.angularDrag};
  if (s.mass != b.sent_.mass || s.kinematic != b.sent_.kinematic ||
      s.useGravity != b.sent_.useGravity || s.drag != b.sent_.drag ||
      s.angularDrag != b.sent_.angularDrag) {
    world_.SetBodySettings(b.id_, s);
    b.sent_ = s;
  }
}

void PhysicsSystem::SyncBodyPose(RigidBody& b) {
  if (b.id_ == 0) return;
  const Transform& t = b.transform();
  Vec3 p = t.position();
  Quat q = t.rotation();
  // A body follows its node only when something other than the physics step moved it.
  if (p != b.writtenPosition_ || q != b.writtenRotation_) {
    physics::Pose pose;
    pose.position = p;
    pose.rotation = q;
    world_.SetBodyPose(b.id_, pose);
    // Remembering the pose sends a move once: a node put at x = 5 after the step wrote x = 2
    // teleports the body, and the next sync compares 5 with 5.
    b.writtenPosition_ = p;
    b.writtenRotation_ = q;
  }
}

void PhysicsSystem::ApplySteadyForce(RigidBody& b) {
  if (b.id_ == 0) return;
  if (SteadyForce* f = b.GetComponent<SteadyForce>(); f && f->isActiveAndEnabled()) {
    Quat q = b.transform().rotation();
    // Forces last for one step only, so this is added again before each. With the node turned 90
    // degrees about y, a relative force of (0, 0, 1) pushes along world x.
    world_.AddForce(b.id_, f->force + q * f->relativeForce);
    world_.AddTorque(b.id_, f->torque + q * f->relativeTorque);
  }
}

// Needs a collider with a nonzero id, which the callers check. Body and pose are left to
// SyncCollider.
void PhysicsSystem::SyncColliderFields(Collider& c) {
  physics::Shape shape = c.MakeShape();
  if (!SameShape(shape, c.sentShape_)) {
    world_.SetColliderShape(c.id_, shape);
    c.sentShape_ = shape;
  }
  if (c.isTrigger != c.sentTrigger_) {
    world_.SetColliderTrigger(c.id_, c.isTrigger);
    c.sentTrigger_ = c.isTrigger;
  }
  if (c.node().layer() != c.sentLayer_) {
    c.sentLayer_ = c.node().layer();
    world_.SetColliderLayer(c.id_, c.sentLayer_);
  }
}

void PhysicsSystem::SyncCollider(Collider& c) {
  if (c.id_ == 0) return;
  RigidBody* rb = c.rigidBody();
  physics::BodyId body = rb ? rb->id_ : 0;
  // Body id 0 detaches the collider, as when its only body was switched off.
  if (body != c.sentBody_) {
    world_.AttachCollider(c.id_, body);
    c.sentBody_ = body;
  }
  SyncColliderFields(c);
  physics::Pose pose = PoseOf(c.transform());
  // poseSent_ forces the first send, even if the pose happens to equal the initial sentPose_.
  if (!c.poseSent_ || pose.position != c.sentPose_.position ||
      pose.rotation != c.sentPose_.rotation || pose.scale != c.sentPose_.scale) {
    world_.SetColliderPose(c.id_, pose);
    c.sentPose_ = pose;
    c.poseSent_ = true;
  }
}

void PhysicsSystem::CollectSubtree(Node& node) {
  // Nothing below an inactive node takes part, nor below one without colliders or bodies.
  if (!node.activeInHierarchy() || !node.hasMirrors()) return;
  for (const auto& c : node.components()) {
    if (IsComponentOf<Collider>(*c)) {
      movedColliders_.push_back(static_cast<Collider*>(c.get()));
    } else if (IsComponentOf<RigidBody>(*c)) {
      movedBodies_.push_back(static_cast<RigidBody*>(c.get()));
    }
  }
  for (const auto& child : node.children()) CollectSubtree(*child);
}

// Bodies before colliders and each in id order, as a sync of everything would go, so the
// world sees the same calls in the same order.
void PhysicsSystem::SyncMoved() {
  if (!engine_) return;
  engine_->TakeMovedNodes(moved_);
  if (moved_.empty()) return;
  movedColliders_.clear();
  movedBodies_.clear();
  for (const Ref<Node>& ref : moved_) {
    if (Node* n = ref.Get()) CollectSubtree(*n);
  }
  moved_.clear();
  std::sort(movedBodies_.begin(), movedBodies_.end(),
            [](const RigidBody* a, const RigidBody* b) { return a->id_ < b->id_; });
  // When a node and its child were both marked, the child's components are collected twice;
  // sorting by id puts the copies side by side. Switched-off bodies all share id 0 and may stay
  // doubled, but SyncBodyPose skips them.
  movedBodies_.erase(std::unique(movedBodies_.begin(), movedBodies_.end()), movedBodies_.end());
  std::sort(movedColliders_.begin(), movedColliders_.end(),
            [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
  movedColliders_.erase(std::unique(movedColliders_.begin(), movedColliders_.end()),
                        movedColliders_.end());
  for (RigidBody* b : movedBodies_) SyncBodyPose(*b);
  for (Collider* c : movedColliders_) {
    // A switched-off collider loses nothing by being skipped, since OnEnable syncs it in full.
    if (c->isActiveAndEnabled()) SyncCollider(*c);
  }
}

// Queries see nodes where they are now, also when a behaviour moved one (or changed its
// layer) a moment ago, a switched trigger flag, and the shape of a collider added since the
// last step (set right after adding it): the moved subtrees are synced, every collider's
// trigger flag is compared, and the fresh colliders' fields are looked at. The shapes of the
// others are looked at before the next step: comparing every collider's shape on every
// query made a frame's cost grow with queries times colliders.
void PhysicsSystem::SyncForQuery() {
  SyncMoved();
  // The list is emptied only before a step, so a shape changed between two queries is still picked
  // up by the second.
  for (const Ref<Collider>& ref : fresh_) {
    Collider* c = ref.Get();
    if (c && c->id_ != 0 && c->isActiveAndEnabled()) SyncColliderFields(*c);
  }
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider* c = colliders_[i];
    // The cheap flag test comes first, so MakeShape runs only for colliders whose flag has
    // changed.
    if (c->isTrigger != c->sentTrigger_ && c->id_ != 0 && c->isActiveAndEnabled()) {
      SyncColliderFields(*c);
    }
  }
}

// Before a step: the bodies' settings, what moved, the steady forces, and the plain fields
// of every collider.
void PhysicsSystem::BeforePhysicsStep(Engine&, float) {
  for (size_t i = 0; i < bodies_.size(); ++i) {
    if (RigidBody* b = bodies_[i].Get()) SyncBodySettings(*b);
  }
  SyncMoved();
  for (size_t i = 0; i < bodies_.size(); ++i) {
    if (RigidBody* b = bodies_[i].Get()) ApplySteadyForce(*b);
  }
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider* c = colliders_[i];
    if (c->id_ != 0 && c->isActiveAndEnabled()) SyncColliderFields(*c);
  }
  // Active colliders have just been compared, and inactive ones get a full sync in OnEnable, so
  // none needs to stay listed.
  fresh_.clear();
}

void PhysicsSystem::PhysicsStep(Engine&, float dt) {
  world_.Step(dt);
  for (size_t i = 0; i < bodies_.size(); ++i) {
    RigidBody* b = bodies_[i].Get();
    // Kinematic bodies are left out: their nodes lead and the world follows.
    if (!b || b->id_ == 0 || !world_.BodyIsDynamic(b->id_)) continue;
    physics::Pose pose = world_.BodyPose(b->id_);
    Transform& t = b->transform();
    t.SetPositionAndRotation(pose.position, pose.rotation);
    // Read back from the transform, not copied from pose: below a parent the stored value may
    // round differently, and SyncBodyPose's exact comparison would take that for an outside move.
    b->writtenPosition_ = t.position();
    b->writtenRotation_ = t.rotation();
  }
}

void PhysicsSystem::DeliverContacts(Engine&) {
  // Exits from colliders switched off before this point go out ahead of the step's own events.
  DeliverEnded();
  // Handlers run inside the loop, so it walks a copy rather than the world's own list.
  std::vector<physics::ContactEvent> events = world_.StepEvents();
  for (const physics::ContactEvent& e : events) {
    // A collider switched off by an earlier handler has had its exit already.
    if (e.phase != physics::ContactPhase::Exit &&
        (!world_.ColliderEnabled(e.a) || !world_.ColliderEnabled(e.b))) {
      continue;
    }
    Deliver(e);
  }
}

void PhysicsSystem::DeliverEnded() {
  // Taking the list empties it, so a handler that disables another collider can come back in here
  // and deliver only the new exits.
  std::vector<physics::ContactEvent> ended = world_.TakeEndedContacts();
  for (const physics::ContactEvent& e : ended) Deliver(e);
}

void PhysicsSystem::Deliver(const physics::ContactEvent& e) {
  Ref<Collider> a(ColliderOf(e.a));
  Ref<Collider> b(ColliderOf(e.b));
  if (!a || !b) return;
  DeliverSide(*a, *b, e, true);
  // Handlers on the first side may have destroyed either collider, so both refs are tested again.
  if (!a || !b) return;
  DeliverSide(*b, *a, e, false);
}

void PhysicsSystem::DeliverSide(Collider& self, Collider& other, const physics::ContactEvent& e,
                                bool isA) {
  Engine& engine = self.engine();
  ContactKind kind = KindOf(e);
  Ref<Node> own(&self.node());
  RigidBody* rb = self.rigidBody();
  // Null when the body sits on the collider's own node, which would otherwise get the event twice.
  Ref<Node> bodyNode(rb && &rb->node() != &self.node() ? &rb->node() : nullptr);
  Ref<Collider> otherRef(&other);
  if (e.kind == physics::ContactKind::Trigger) {
    engine.DeliverTrigger(*own, kind, other);
    if (bodyNode && otherRef) engine.DeliverTrigger(*bodyNode, kind, *otherRef);
    return;
  }
  Collision col;
  col.node = &other.node();
  col.collider = &other;
  col.rigidbody = other.rigidBody();
  // The event holds a's velocity minus b's. With a moving at (3, 0, 0) and b at rest, a is told
  // (3, 0, 0) and b (-3, 0, 0).
  col.relativeVelocity = isA ? e.relativeVelocity : -e.relativeVelocity;
  if (e.phase != physics::ContactPhase::Exit) {
    ContactPoint p;
    p.point = e.point;
    // Flipped for b, so that on either side the normal points towards the receiver.
    p.normal = isA ? e.normal : -e.normal;
    col.contacts.push_back(p);
  }
  engine.DeliverCollision(*own, kind, col);
  if (bodyNode) engine.DeliverCollision(*bodyNode, kind, col);
}

bool PhysicsSystem::Fill(const std::optional<physics::QueryHit>& hit, RaycastHit* out) const {
  if (!hit) return false;
  Collider* c = ColliderOf(hit->collider);
  // A hit with no component behind its id counts as a miss, and out is left untouched.
  if (!c) return false;
  if (out) {
    out->point = hit->point;
    out->normal = hit->normal;
    out->distance = hit->distance;
    out->collider = c;
    out->node = &c->node();
    out->rigidBody = c->rigidBody();
  }
  return true;
}

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance,
                            int32_t layerMask, QueryTriggers triggers) {
  // Without this sync the ray would test poses from before the latest node moves.
  SyncForQuery();
  return Fill(world_.Raycast(origin, direction, maxDistance, layerMask, triggers), hit);
}

bool PhysicsSystem::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit,
                               float maxDistance, int32_t layerMask, QueryTriggers triggers) {
  SyncForQuery();
  return Fill(world_.SphereCast(origin, radius, direction, maxDistance, layerMask, triggers), hit);
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vec3 center, float radius, int32_t layerMask,
                                                    QueryTriggers triggers) {
  SyncForQuery();
  std::vector<Collider*> out;
  for (physics::ColliderId id : world_.OverlapSphere(center, radius, layerMask, triggers)) {
    // Results keep the world's id order; ids without a component are dropped.
    if (Collider* c = ColliderOf(id)) out.push_back(c);
  }
  return out;
}

std::vector<Collider*> PhysicsSystem::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation,
                                                 int32_t layerMask, QueryTriggers triggers) {
  SyncForQuery();
  std::vector<Collider*> out;
  for (physics::ColliderId id :
       world_.OverlapBox(center, halfExtents, rotation, layerMask, triggers)) {
    if (Collider* c = ColliderOf(id)) out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------- Physics::

namespace Physics {

namespace {
// Goes through Of, so these functions work even before a collider or body exists.
PhysicsSystem& Current() { return PhysicsSystem::Of(Engine::Current()); }
}  // namespace

bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, int32_t layerMask,
             QueryTriggers triggers) {
  // The null hit makes Fill answer only yes or no.
  return Current().Raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}
bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
             QueryTriggers triggers) {
  return Current().Raycast(origin, direction, &hit, maxDistance, layerMask, triggers);
}
bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                int32_t layerMask, QueryTriggers triggers) {
  return Current().SphereCast(origin, radius, direction, &hit, maxDistance, layerMask, triggers);
}
std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int32_t layerMask,
                                     QueryTriggers triggers) {
  return Current().OverlapSphere(center, radius, layerMask, triggers);
}
std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, int32_t layerMask,
                                  QueryTriggers triggers) {
  return Current().OverlapBox(center, halfExtents, rotation, layerMask, triggers);
}
void IgnoreLayerCollision(int a, int b, bool ignore) {
  // The world stores which layers collide, the opposite of ignore, hence the negation here and in
  // the getter.
  Current().world().SetLayerCollision(a, b, !ignore);
}
bool GetIgnoreLayerCollision(int a, int b) { return !Current().world().LayersCollide(a, b); }
Vec3 gravity() { return Current().world().Gravity(); }
void SetGravity(Vec3 g) { Current().world().SetGravity(g); }
bool queriesHitTriggers() { return Current().world().QueriesHitTriggers(); }
void SetQueriesHitTriggers(bool hit) { Current().world().SetQueriesHitTriggers(hit); }

}  // namespace Physics

}  // namespace cr
