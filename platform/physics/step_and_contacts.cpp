// One fixed step: pending changes flushed into Bullet, integration with drag, then the
// contacts of the step compared with the last ones to give enter / stay / exit events in
// pair order. Which pairs may touch at all is decided here too.
#include "platform/physics/world_impl.h"

namespace cr::physics {

// The final word on a pair of colliders, used both before Bullet builds contacts and again when
// they are collected. Body 0 means no body, so two colliders without one are not taken for parts
// of the same body.
bool PhysicsWorld::Impl::PairAllowed(const ColliderRec& a, const ColliderRec& b) const {
  if (&a == &b || !a.enabled || !b.enabled) return false;
  if (a.body != 0 && a.body == b.body) return false;
  if (!LayersCollide(a.layer, b.layer)) return false;
  if (a.trigger || b.trigger) return true;
  // Solid against solid matters only when one side is moved by the simulation.
  return a.placement == Placement::Child || b.placement == Placement::Child;
}

bool PhysicsWorld::Impl::ProxiesMayTouch(const btBroadphaseProxy* a,
                                         const btBroadphaseProxy* b) const {
  auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
  auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
  if (oa->getUserIndex2() != kObjectCollider || ob->getUserIndex2() != kObjectCollider) {
    return true;  // a dynamic body's compound
  }
  // A missing record keeps the pair in the cache; ObjectsMayTouch refuses it later, when its own
  // lookup fails.
  const ColliderRec* ca = FindCollider(oa->getUserIndex());
  const ColliderRec* cb = FindCollider(ob->getUserIndex());
  // Both standalone: static or kinematic. Solid against solid never reports anything.
  return !ca || !cb || ca->trigger || cb->trigger;
}

bool PhysicsWorld::Impl::ObjectsMayTouch(const btCollisionObject* oa,
                                         const btCollisionObject* ob) const {
  bool aBody = oa->getUserIndex2() == kObjectBody;
  bool bBody = ob->getUserIndex2() == kObjectBody;
  if (aBody && bBody) return oa != ob;
  if (aBody || bBody) {
    const btCollisionObject* bodyObject = aBody ? oa : ob;
    const btCollisionObject* other = aBody ? ob : oa;
    BodyRec* body = FindBody(bodyObject->getUserIndex());
    ColliderRec* c = FindCollider(other->getUserIndex());
    if (!body || !c || !c->enabled || c->body == body->id) return false;
    // One child whose layer meets the other collider's is enough to let the pair through.
    // CollectContacts then checks the very child that touched before it reports anything.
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

namespace {
// Records may be listed many times between flushes. Sorting comes first because std::unique
// removes only neighbouring repeats, and it also makes the work run in id order.
template <class Id>
void SortUnique(std::vector<Id>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}
}  // namespace

// The order matters: shapes are placed first, then bodies are moved and compounds rebuilt, and
// collider poses come last because a child's local transform is measured from its body's pose.
void PhysicsWorld::Impl::Flush() {
  if (!dirty) return;
  SortUnique(changedColliders);
  for (ColliderId id : changedColliders) {
    // An id whose collider has gone since it was listed is simply skipped.
    if (ColliderRec* c = FindCollider(id); c && c->shapeDirty) Place(*c);
  }
  // Placing may have changed compounds: the bodies' list is read after it.
  SortUnique(changedBodies);
  for (BodyId id : changedBodies) {
    BodyRec* b = FindBody(id);
    if (!b || !b->rb) continue;
    // A teleport lands before a compound rebuild, which places children relative to it.
    if (b->poseDirty) {
      b->rb->setWorldTransform(BodyTransform(*b));
      // The interpolation transform moves as well, or Bullet would still hold the pose from before
      // the teleport.
      b->rb->setInterpolationWorldTransform(BodyTransform(*b));
    }
    if (b->childrenDirty) {
      RebuildCompound(*b);
    } else if (b->poseDirty) {
      world.updateSingleAabb(b->rb.get());
    }
    b->poseDirty = false;
  }
  for (ColliderId id : changedColliders) {
    ColliderRec* c = FindCollider(id);
    if (!c || !c->poseDirty) continue;
    c->poseDirty = false;
    if (c->placement == Placement::Standalone) {
      c->object->setWorldTransform(ShapeTransform(*c));
      world.updateSingleAabb(c->object.get());
    } else if (c->placement == Placement::Child) {
      BodyRec& b = *FindBody(c->placedBody);
      auto it = std::find(b.children.begin(), b.children.end(), c->id);
      // A child's place in the children list is also its index in the compound, so the two must
      // stay in the same order.
      int index = static_cast<int>(it - b.children.begin());
      // Takes the shape's world pose into the body's frame: with an unrotated body at (10, 0, 0),
      // a shape at (11, 0, 0) gets the local position (1, 0, 0).
      btTransform local = BodyTransform(b).inverse() * ShapeTransform(*c);
      // The last argument makes the compound recompute its local bounds, which the world's refresh
      // below depends on.
      b.compound->updateChildTransform(index, local, true);
      world.updateSingleAabb(b.rb.get());
    }
  }
  changedColliders.clear();
  changedBodies.clear();
  dirty = false;
}

// Ends the contacts of one collider outside a step. The exits go to their own list because
// CollectContacts clears events, and erasing the pairs keeps the next step from reporting the same
// exits again. These events carry no point, normal or velocity from the record.
void PhysicsWorld::Impl::EndContactsOf(ColliderId id) {
  for (auto it = contacts.begin(); it != contacts.end();) {
    // Undoes PairKey: 0x0000000300000007 gives a = 3 and b = 7.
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

// A child moves with its rigid body, so the body's spin adds to the speed at the point, using the
// offset from the centre of mass. Another collider with a body takes that body's stored linear
// velocity, and one without a body stands still.
glm::vec3 PhysicsWorld::Impl::PointVelocity(const ColliderRec& c, const btVector3& point) const {
  if (c.placement == Placement::Child) {
    BodyRec* b = FindBody(c.placedBody);
    if (b && b->rb)
      return ToGlm(b->rb->getVelocityInLocalPoint(point - b->rb->getCenterOfMassPosition()));
  }
  if (BodyRec* b = FindBody(c.body)) return b->velocity;
  return glm::vec3(0.0f);
}

// Builds the map of pairs touching now, then walks it beside the previous step's map to derive the
// events.
void PhysicsWorld::Impl::CollectContacts() {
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
      // Solid surfaces 0.005 apart count as touching, since the limit is 0.01, but a trigger at
      // that distance does not.
      float limit = kind == ContactKind::Trigger ? kTriggerContactDistance : kSolidContactDistance;
      if (p.getDistance() > limit) continue;
      uint64_t key = PairKey(ca->id, cb->id);
      // The first accepted contact point speaks for the pair; the others add nothing.
      if (now.count(key)) continue;
      // The manifold's normal points from body 1 to body 0; events give it from b to a.
      glm::vec3 normal = ToGlm(p.m_normalWorldOnB);
      // Matches the order in PairKey. If body 0 is collider 7 and body 1 is collider 3, the normal
      // points from 3 to 7; after the swap a is 3 and b is 7, so it must be reversed to point from
      // b to a.
      if (ca->id > cb->id) {
        normal = -normal;
        std::swap(ca, cb);
      }
      btVector3 point = p.getPositionWorldOnB();
      // Read after the swap, so the velocity is that of a relative to b.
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
  // Both maps are sorted by key, so one pass is enough. With old keys 1, 2, 4 and new keys 2, 3 it
  // emits exit 1, stay 2, enter 3, and the loop after it emits exit 4.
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
        // A pair that turned from solid to trigger, or back, ends under its old kind and begins
        // under the new one, so each enter is matched by an exit of the same kind.
        emit(key, prev->second, ContactPhase::Exit);
        emit(key, rec, ContactPhase::Enter);
      }
      ++prev;
    } else {
      emit(key, rec, ContactPhase::Enter);
    }
  }
  for (; prev != contacts.end(); ++prev) emit(prev->first, prev->second, ContactPhase::Exit);
  // Replaced only after the events are out, because the exits read the old records.
  contacts = std::move(now);
}

void PhysicsWorld::Step(float dt) {
  // Written as a negation so that NaN is refused too.
  if (!(dt > 0.0f)) throw std::invalid_argument("PhysicsWorld::Step: the step must be positive");
  impl_->Flush();
  // With zero substeps Bullet advances by exactly dt in a single step and carries no remainder
  // over.
  impl_->world.stepSimulation(dt, 0, dt);
  for (auto& [id, b] : impl_->bodies) {
    if (!b->rb) continue;
    // Drag as common engines apply it: v *= 1 / (1 + drag * dt).
    if (b->settings.drag > 0) {
      // Dividing can slow a body but never reverse it, however large the drag. Drag 0.5 with dt
      // 0.02 divides by 1.01, taking a speed of 10 to about 9.9. The body has already moved, so
      // this affects the travel of the next step.
      b->rb->setLinearVelocity(b->rb->getLinearVelocity() / (1.0f + b->settings.drag * dt));
    }
    if (b->settings.angularDrag > 0) {
      b->rb->setAngularVelocity(b->rb->getAngularVelocity() /
                                (1.0f + b->settings.angularDrag * dt));
    }
    // The simulated pose is copied back without setting poseDirty, so the next Flush does not
    // treat it as a teleport.
    const btTransform& t = b->rb->getWorldTransform();
    b->pose.position = ToGlm(t.getOrigin());
    b->pose.rotation = glm::normalize(ToGlm(t.getRotation()));
  }
  impl_->CollectContacts();
}

// The reference shows the world's own list, which the next Step overwrites; copy it to keep the
// events longer.
const std::vector<ContactEvent>& PhysicsWorld::StepEvents() const { return impl_->events; }

std::vector<ContactEvent> PhysicsWorld::TakeEndedContacts() {
  std::vector<ContactEvent> out;
  // The swap leaves the stored list empty, so each ended contact is handed out once.
  out.swap(impl_->ended);
  return out;
}

// Answers from the last step's pairs, less those ended since, and counts triggers as well as
// solids. The id can be in either half of a key, so both are checked.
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

}  // namespace cr::physics
