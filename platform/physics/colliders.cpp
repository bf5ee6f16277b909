// Colliders: creating, changing and destroying them, and placing each in Bullet as a
// standalone object or as a child of a dynamic body's compound.
#include "platform/physics/world_impl.h"

namespace cr::physics {

// Only an enabled, solid, non-mesh collider on a non-kinematic body joins a compound; triggers and
// meshes stay standalone even there. It tests the settings rather than the Bullet body, so these
// must be up to date first.
Placement PhysicsWorld::Impl::Desired(const ColliderRec& c) const {
  if (!c.enabled || !c.btShape) return Placement::None;
  BodyRec* b = FindBody(c.body);
  if (b && !b->settings.kinematic && !c.trigger && c.shape.type != ShapeType::Mesh) {
    return Placement::Child;
  }
  return Placement::Standalone;
}

// Takes the collider out of Bullet, whatever its placement, and may be called repeatedly. It
// relies on placedBody, not body, because callers may already have changed the owner.
void PhysicsWorld::Impl::Unplace(ColliderRec& c) {
  if (c.placement == Placement::Standalone) {
    // Bullet holds a raw pointer to the object, so removal comes before freeing.
    world.removeCollisionObject(c.object.get());
    c.object.reset();
  } else if (c.placement == Placement::Child) {
    if (BodyRec* b = FindBody(c.placedBody)) {
      b->children.erase(std::remove(b->children.begin(), b->children.end(), c.id),
                        b->children.end());
      b->childrenDirty = true;
      BodyChanged(b->id);
      // The compound must not keep pointing at a shape about to change.
      RebuildCompound(*b);
    }
  }
  c.placement = Placement::None;
  c.placedBody = 0;
}

// Brings the collider to the placement Desired asks for, rebuilding a changed shape first. That
// shape is unplaced beforehand because Bullet may still point at it.
void PhysicsWorld::Impl::Place(ColliderRec& c) {
  if (c.shapeDirty) {
    Unplace(c);
    BuildShape(c);
  }
  Placement want = Desired(c);
  // Compares only the placement and, for a child, its body. A standalone collider whose trigger
  // flag or owner changed looks settled here, so callers must Unplace it first to get new flags.
  if (want == c.placement && (want != Placement::Child || c.placedBody == c.body)) return;
  Unplace(c);
  if (want == Placement::Standalone) {
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.btShape.get());
    c.object->setUserIndex(static_cast<int>(c.id));
    c.object->setUserIndex2(kObjectCollider);
    // An attached collider is kinematic because it moves with its body; one without a body is
    // static. Triggers still report overlaps but push nothing.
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
    // Desired returns Child only when the body exists, so the lookup cannot be null.
    BodyRec& b = *FindBody(c.body);
    // Keeps children sorted by id, whatever the order of attaching: adding 4 to {2, 5} gives {2,
    // 4, 5}. The compound is only marked dirty, so several additions can share one rebuild.
    b.children.insert(std::upper_bound(b.children.begin(), b.children.end(), c.id), c.id);
    b.childrenDirty = true;
    BodyChanged(b.id);
    c.placedBody = b.id;
  }
  c.placement = want;
}

ColliderId PhysicsWorld::CreateCollider(const Shape& shape, const Pose& pose, bool trigger,
                                        int layer) {
  auto c = std::make_unique<ColliderRec>();
  c->id = impl_->nextCollider++;
  c->shape = shape;
  c->pose = pose;
  c->trigger = trigger;
  // Out-of-range layers are clamped: -1 becomes 0.
  c->layer = std::clamp(layer, 0, kLayerCount - 1);
  ColliderRec& rec = *c;
  impl_->colliders.emplace(c->id, std::move(c));
  impl_->ColliderChanged(rec.id);
  impl_->Place(rec);
  return rec.id;
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
  ColliderRec* c = impl_->FindCollider(id);
  if (!c) return;
  // Contacts end while the record still exists. Unplace must also precede the erase, since
  // rebuilding a compound dereferences every child id.
  impl_->EndContactsOf(id);
  c->enabled = false;
  impl_->Unplace(*c);
  impl_->colliders.erase(id);
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
  ColliderRec& c = impl_->Collider(id, "SetColliderEnabled");
  if (c.enabled == enabled) return;
  c.enabled = enabled;
  // Ends contacts before the collider leaves Bullet.
  if (!enabled) impl_->EndContactsOf(id);
  impl_->Place(c);
}

void PhysicsWorld::SetColliderShape(ColliderId id, const Shape& shape) {
  ColliderRec& c = impl_->Collider(id, "SetColliderShape");
  c.shape = shape;
  // Makes Place rebuild and re-add the collider even when its placement stays the same.
  c.shapeDirty = true;
  impl_->ColliderChanged(id);
  impl_->Place(c);
}

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool trigger) {
  ColliderRec& c = impl_->Collider(id, "SetColliderTrigger");
  if (c.trigger == trigger) return;
  c.trigger = trigger;
  // A trigger change may leave the collider standalone, as on a kinematic body, so it is taken out
  // to have its collision flags set anew.
  impl_->Unplace(c);
  impl_->Place(c);
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  impl_->Collider(id, "SetColliderLayer").layer = std::clamp(layer, 0, kLayerCount - 1);
}

void PhysicsWorld::SetColliderPose(ColliderId id, const Pose& pose) {
  ColliderRec& c = impl_->Collider(id, "SetColliderPose");
  // Exact comparison: an unchanged pose marks nothing dirty.
  if (c.pose.position == pose.position && c.pose.rotation == pose.rotation &&
      c.pose.scale == pose.scale) {
    return;
  }
  // Moving or turning keeps the shape, but a scale other than the one it was built with needs a
  // new one. Nothing is placed here; the dirty flags wait for later.
  bool rescale = pose.scale != c.builtScale;
  c.pose = pose;
  c.poseDirty = true;
  impl_->ColliderChanged(id);
  if (rescale) c.shapeDirty = true;
}

// Body 0 detaches the collider. Going from no body to a kinematic one stays standalone but turns
// static into kinematic, hence the forced Unplace.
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
// An unknown id reads as layer 0, the same as a collider really on that layer.
int PhysicsWorld::ColliderLayer(ColliderId id) const {
  ColliderRec* c = impl_->FindCollider(id);
  return c ? c->layer : 0;
}
// Gives 0 both for an unknown id and for a collider without a body.
BodyId PhysicsWorld::ColliderBody(ColliderId id) const {
  ColliderRec* c = impl_->FindCollider(id);
  return c ? c->body : 0;
}

}  // namespace cr::physics
