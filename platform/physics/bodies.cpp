// Rigid bodies: dynamic ones as Bullet rigid bodies with a compound of their solid colliders,
// kinematic ones as plain records that their colliders follow; velocities and forces.
#include "platform/physics/world_impl.h"

namespace cr::physics {

// Builds a fresh compound from the body's children and swaps it in while the body is out of the
// world, so Bullet keeps no cached pairs or contacts for the old shape. The compound holds raw
// pointers to shapes owned by the collider records, so every id in children must still exist.
void PhysicsWorld::Impl::RebuildCompound(BodyRec& b) {
  if (!b.rb) return;
  world.removeRigidBody(b.rb.get());
  auto compound = std::make_unique<btCompoundShape>();
  btTransform inv = BodyTransform(b).inverse();
  for (ColliderId id : b.children) {
    // A child's transform is relative to the body, hence the world placement multiplied by the
    // inverse body transform.
    ColliderRec& c = *FindCollider(id);
    compound->addChildShape(inv * ShapeTransform(c), c.btShape.get());
    c.poseDirty = false;
  }
  // The body must point at the new compound before the next line frees the old one, and ApplyMass
  // reads b.compound, so it comes after both.
  b.rb->setCollisionShape(compound.get());
  b.compound = std::move(compound);
  ApplyMass(b);
  AddRigidBody(b);
  b.childrenDirty = false;
}

// Needs b.rb and b.compound to exist. An empty compound has no usable bounds, so its inertia stays
// zero and the fallback below applies.
void PhysicsWorld::Impl::ApplyMass(BodyRec& b) {
  float mass = std::max(b.settings.mass, kMinMass);
  btVector3 inertia(0, 0, 0);
  if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
  // A body with no solid shape still turns: inertia of a 0.5 m ball.
  if (inertia.x() <= 0 || inertia.y() <= 0 || inertia.z() <= 0) {
    // Solid ball formula, 2/5 of mass times radius squared: a mass of 2 gives 0.4 * 2 * 0.25 = 0.2
    // on each axis.
    float i = 0.4f * mass * 0.25f;
    inertia = btVector3(i, i, i);
  }
  b.rb->setMassProps(mass, inertia);
  // Refreshes the world-space inverse inertia, which AddTorque reads.
  b.rb->updateInertiaTensor();
}

// Gravity is set after adding because Bullet gives a newly added body the world's gravity unless
// the flag is already set. From then on the flag keeps world gravity from replacing the body's
// own, which is zero when useGravity is off.
void PhysicsWorld::Impl::AddRigidBody(BodyRec& b) {
  world.addRigidBody(b.rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.rb->setGravity(b.settings.useGravity ? world.getGravity() : btVector3(0, 0, 0));
  // The body never falls asleep, so new velocities and forces act without an explicit wake-up.
  b.rb->setActivationState(DISABLE_DEACTIVATION);
}

// Does nothing if the body is already dynamic. It starts with an empty compound and marks the
// children dirty, so that a later rebuild adds the colliders. The stored pose and velocities carry
// over.
void PhysicsWorld::Impl::MakeDynamic(BodyRec& b) {
  if (b.rb) return;
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(std::max(b.settings.mass, kMinMass), nullptr,
                                                b.compound.get());
  b.rb = std::make_unique<btRigidBody>(info);
  // The two indices lead from a Bullet object back to its record: the id, and whether it is a body
  // or a collider.
  b.rb->setUserIndex(static_cast<int>(b.id));
  b.rb->setUserIndex2(kObjectBody);
  b.rb->setWorldTransform(BodyTransform(b));
  b.rb->setLinearVelocity(ToBt(b.velocity));
  b.rb->setAngularVelocity(ToBt(b.angularVelocity));
  b.rb->setDamping(0, 0);
  ApplyMass(b);
  AddRigidBody(b);
  b.childrenDirty = true;
  BodyChanged(b.id);
}

// Saves Bullet's velocities in the record before the rigid body goes. The body leaves the world
// before it is freed, and is freed before the compound it points to. The children list is left
// alone; placing the colliders again empties it.
void PhysicsWorld::Impl::MakeKinematic(BodyRec& b) {
  if (!b.rb) return;
  b.velocity = ToGlm(b.rb->getLinearVelocity());
  b.angularVelocity = ToGlm(b.rb->getAngularVelocity());
  world.removeRigidBody(b.rb.get());
  b.rb.reset();
  b.compound.reset();
}

// Also matches placedBody, so a collider still sitting in this body's compound is found even if it
// now belongs elsewhere.
void PhysicsWorld::Impl::PlaceBodyColliders(BodyId body) {
  for (auto& [id, c] : colliders) {
    if (c->body == body || c->placedBody == body) Place(*c);
  }
}

BodyId PhysicsWorld::CreateBody(const Pose& pose, const BodySettings& settings) {
  auto b = std::make_unique<BodyRec>();
  b->id = impl_->nextBody++;
  b->pose = pose;
  b->settings = settings;
  // The map owns the record through a pointer, so this reference stays valid after the move.
  BodyRec& rec = *b;
  impl_->bodies.emplace(b->id, std::move(b));
  impl_->BodyChanged(rec.id);
  if (!settings.kinematic) impl_->MakeDynamic(rec);
  return rec.id;
}

// Colliders outlive their body: they are detached and placed again on their own. An unknown id is
// ignored.
void PhysicsWorld::DestroyBody(BodyId id) {
  BodyRec* b = impl_->FindBody(id);
  if (!b) return;
  for (auto& [cid, c] : impl_->colliders) {
    if (c->body == id) {
      // Clearing body first is fine, since Unplace finds the compound through placedBody.
      c->body = 0;
      impl_->Unplace(*c);
    }
  }
  impl_->MakeKinematic(*b);
  impl_->bodies.erase(id);
  // Visits every collider, but those already where they belong return early from Place.
  for (auto& [cid, c] : impl_->colliders) impl_->Place(*c);
}

// Changes only the record and marks it dirty; the Bullet body is not moved here.
void PhysicsWorld::SetBodyPose(BodyId id, const Pose& pose) {
  BodyRec& b = impl_->Body(id, "SetBodyPose");
  b.pose.position = pose.position;
  b.pose.rotation = pose.rotation;
  b.pose.scale = pose.scale;
  b.poseDirty = true;
  impl_->BodyChanged(id);
}

Pose PhysicsWorld::BodyPose(BodyId id) const { return impl_->Body(id, "BodyPose").pose; }

void PhysicsWorld::SetBodySettings(BodyId id, const BodySettings& s) {
  BodyRec& b = impl_->Body(id, "SetBodySettings");
  bool kinematicChanged = s.kinematic != b.settings.kinematic;
  // Stored before the switch, because MakeDynamic, ApplyMass and Desired all read the settings.
  b.settings = s;
  if (kinematicChanged) {
    if (s.kinematic) {
      impl_->MakeKinematic(b);
      // MakeKinematic has just copied Bullet's velocities here; zeroing them afterwards makes the
      // body stand still and keeps the old motion from returning if it becomes dynamic again.
      b.velocity = glm::vec3(0.0f);
      b.angularVelocity = glm::vec3(0.0f);
    } else {
      impl_->MakeDynamic(b);
    }
    // Solid non-mesh colliders move between the compound and standalone objects when the kind of
    // body changes.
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
  // Kept in the record too, so a kinematic body has a velocity to report and MakeDynamic has one
  // to start with.
  b.velocity = v;
  if (b.rb) b.rb->setLinearVelocity(ToBt(v));
}
glm::vec3 PhysicsWorld::Velocity(BodyId id) const {
  BodyRec& b = impl_->Body(id, "Velocity");
  // While a Bullet body exists its value counts, since simulation changes it without updating the
  // record.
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
  // Must be the same clamped mass as in ApplyMass, so that it cancels Bullet's division. For mass
  // 2 and an acceleration of 3, the force is 6 and Bullet gets 6 / 2 = 3.
  float mass = std::max(b.settings.mass, kMinMass);
  switch (mode) {
    case ForceMode::Force:
      b.rb->applyCentralForce(ToBt(f));
      break;
    case ForceMode::Acceleration:
      b.rb->applyCentralForce(ToBt(f * mass));
      break;
    case ForceMode::Impulse:
      // Impulses change the velocity at once, while forces add up until the next step.
      b.rb->applyCentralImpulse(ToBt(f));
      break;
    case ForceMode::VelocityChange:
      b.rb->applyCentralImpulse(ToBt(f * mass));
      break;
  }
}

// Kinematic bodies ignore torque. With an inertia of 0.2 on each axis, asking for an angular
// acceleration of 5 applies a torque of 1.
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

}  // namespace cr::physics
