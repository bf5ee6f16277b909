/*
 * Connects scene nodes to the navigation backend. Walkable nodes and agents register while
 * enabled; a change of walkables or settings marks the mesh dirty, and EnsureMesh rebuilds mesh
 * and crowd on the next use, then places agents that have no slot. AfterUpdate sends changed
 * parameters and outside moves to the crowd, steps it, and writes positions back to the nodes. An
 * agent's slot_ is at least 0 just while the current crowd holds it, so whatever replaces the
 * crowd must first set the agents' slot_ to -1.
 */
#include "platform/navigation/navigation.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace cr {

namespace {

template <class T>
void EraseRef(std::vector<Ref<T>>& list, const T* item) {
  std::erase_if(list, [item](const Ref<T>& r) { return !r || r.Get() == item; });
}

constexpr int kMinCrowd = 64;

}  // namespace

// ---------------------------------------------------------------- NavWalkable

void NavWalkable::OnEnable() { NavigationSystem::Of(engine()).Register(*this); }
void NavWalkable::OnDisable() { NavigationSystem::Of(engine()).Unregister(*this); }

bool NavWalkable::AddTo(navigation::NavGeometry& geometry) const {
  Mat4 world = transform().localToWorldMatrix();
  // The first source found wins: collider mesh, collider box, own triangles, own size. A mesh
  // collider without a mesh falls through to the next.
  if (const ColliderMesh* m = GetComponent<ColliderMesh>(); m && m->mesh) {
    return geometry.AddMesh(world, m->mesh->vertices, m->mesh->indices);
  }
  if (const ColliderBox* b = GetComponent<ColliderBox>()) {
    geometry.AddBoxTop(world, b->size, b->center);
    return true;
  }
  if (!indices.empty()) return geometry.AddMesh(world, vertices, indices);
  if (size.x > 0 && size.z > 0) {
    geometry.AddBoxTop(world, size, center);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- NavAgent

void NavAgent::OnEnable() { NavigationSystem::Of(engine()).Register(*this); }

void NavAgent::OnDisable() {
  NavigationSystem::Of(engine()).Unregister(*this);
  // Unregister has freed the slot; clearing this keeps Place from resuming the old trip when the
  // agent is enabled again.
  hasDestination_ = false;
}

navigation::AgentParams NavAgent::Params(const navigation::NavMeshSettings& mesh) const {
  navigation::AgentParams p;
  // 0 takes the mesh's radius; larger ones stop at the limit the Crowd was set up with, so 1.0 on
  // a 0.1 mesh becomes 0.4.
  p.radius = radius > 0 ? std::min(radius, mesh.agentRadius * 4.0f) : mesh.agentRadius;
  p.height = height > 0 ? height : mesh.agentHeight;
  p.speed = std::max(speed, 0.0f);
  p.acceleration = std::max(acceleration, 0.0f);
  p.stoppingDistance = std::max(stoppingDistance, 0.0f);
  p.avoidance = avoidance;
  return p;
}

bool NavAgent::SetDestination(Vec3 destination) {
  destination_ = destination;
  NavigationSystem& sys = NavigationSystem::Of(engine());
  if (isActiveAndEnabled()) sys.EnsureMesh();
  // Read after EnsureMesh, which can place this agent or throw away its old slot.
  if (slot_ < 0) {
    if (!warnedOffMesh_) {
      LogWarning(node().name() + ": the path-following agent is not on a navigation mesh");
      warnedOffMesh_ = true;
    }
    return false;
  }
  hasDestination_ = sys.crowd_->SetDestination(slot_, destination);
  // The request still tells whether the goal lies near the mesh. Stop then drops it from the
  // crowd, and destination_ lets SetStopped(false) ask again.
  if (stopped_ && hasDestination_) sys.crowd_->Stop(slot_);
  return hasDestination_;
}

void NavAgent::SetStopped(bool stopped) {
  if (stopped == stopped_) return;
  stopped_ = stopped;
  if (slot_ < 0) return;
  NavigationSystem& sys = NavigationSystem::Of(engine());
  if (stopped) {
    sys.crowd_->Stop(slot_);
  } else if (hasDestination_) {
    sys.crowd_->SetDestination(slot_, destination_);
  }
}

void NavAgent::ResetPath() {
  hasDestination_ = false;
  if (slot_ >= 0) NavigationSystem::Of(engine()).crowd_->Stop(slot_);
}

bool NavAgent::hasPath() const {
  // Stopping makes the crowd forget the path, so a stopped agent answers from its own fields.
  return hasDestination_ && slot_ >= 0 &&
         (stopped_ || NavigationSystem::Of(engine()).crowd_->HasPath(slot_));
}

bool NavAgent::pathPending() const {
  return hasDestination_ && slot_ >= 0 && !stopped_ &&
         NavigationSystem::Of(engine()).crowd_->PathPending(slot_);
}

float NavAgent::remainingDistance() const {
  if (!hasDestination_ || slot_ < 0) return 0.0f;
  if (stopped_) return Distance(transform().position() - Vec3(0, baseOffset, 0), destination_);
  return NavigationSystem::Of(engine()).crowd_->RemainingDistance(slot_);
}

Vec3 NavAgent::velocity() const {
  if (slot_ < 0 || stopped_) return kZero;
  return NavigationSystem::Of(engine()).crowd_->Velocity(slot_);
}

bool NavAgent::Warp(Vec3 position) {
  NavigationSystem& sys = NavigationSystem::Of(engine());
  if (isActiveAndEnabled()) sys.EnsureMesh();
  if (slot_ < 0) {
    // Not placed yet: the node goes there and the agent joins the mesh from it.
    transform().SetPosition(position);
    if (isActiveAndEnabled()) sys.Place(*this);
    return slot_ >= 0;
  }
  if (!sys.crowd_->Warp(slot_, position)) return false;
  if (stopped_) sys.crowd_->Stop(slot_);
  Vec3 at = sys.crowd_->Position(slot_) + Vec3(0, baseOffset, 0);
  transform().SetPosition(at);
  written_ = at;
  return true;
}

void NavAgent::WriteBack(float dt) {
  NavigationSystem& sys = NavigationSystem::Of(engine());
  Vec3 at = sys.crowd_->Position(slot_) + Vec3(0, baseOffset, 0);
  Transform& t = transform();
  t.SetPosition(at);
  // Read back rather than copied from at, because AfterUpdate compares exactly and would take any
  // rounding in SetPosition for an outside move.
  written_ = t.position();
  if (!updateRotation) return;
  Vec3 v = sys.crowd_->Velocity(slot_);
  // Turns about the vertical only, and below a speed of 0.001 keeps the old heading, as no useful
  // direction can be read from it.
  v.y = 0;
  if (SqrMagnitude(v) < 1e-6f) return;
  t.SetRotation(RotateTowards(t.rotation(), LookRotation(v, kUp), angularSpeed * dt));
}

// ---------------------------------------------------------------- NavigationSystem

NavigationSystem& NavigationSystem::Of(Engine& engine) {
  if (auto* s = engine.GetSystem<NavigationSystem>()) return *s;
  return engine.AddSystem<NavigationSystem>();
}

void NavigationSystem::SetSettings(const navigation::NavMeshSettings& settings) {
  settings_ = settings;
  dirty_ = true;
}

void NavigationSystem::Register(NavWalkable& w) {
  walkables_.emplace_back(&w);
  dirty_ = true;
}

void NavigationSystem::Unregister(NavWalkable& w) {
  EraseRef(walkables_, &w);
  dirty_ = true;
}

void NavigationSystem::Register(NavAgent& a) {
  if (std::find(agents_.begin(), agents_.end(), Ref<NavAgent>(&a)) == agents_.end())
    agents_.emplace_back(&a);
  // Placed at its first use, once the scene's walkable ground is known.
}

void NavigationSystem::Unregister(NavAgent& a) {
  Release(a);
  EraseRef(agents_, &a);
}

void NavigationSystem::Release(NavAgent& a) {
  if (a.slot_ >= 0 && crowd_) crowd_->Remove(a.slot_);
  a.slot_ = -1;
}

void NavigationSystem::Place(NavAgent& a) {
  if (!crowd_ || a.slot_ >= 0) return;
  if (crowd_->ActiveCount() >= capacity_) {
    // A full crowd grows: every agent moves to a bigger one, keeping its place and path.
    std::vector<NavAgent*> placed;
    for (const Ref<NavAgent>& r : agents_) {
      if (NavAgent* other = r.Get(); other && other->slot_ >= 0) {
        // The old slots die with the old crowd, and Place returns early for a slot of 0 or more,
        // so each is cleared first. With 64 agents the capacity becomes 128, so the nested Place
        // calls do not grow it again.
        other->slot_ = -1;
        placed.push_back(other);
      }
    }
    capacity_ *= 2;
    crowd_ = std::make_unique<navigation::Crowd>(*mesh_, capacity_);
    for (NavAgent* other : placed) Place(*other);
  }
  a.sent_ = a.Params(settings_);
  Vec3 feet = a.transform().position() - Vec3(0, a.baseOffset, 0);
  a.slot_ = crowd_->Add(feet, a.sent_);
  if (a.slot_ < 0) {
    // Remembered so that EnsureMesh does not retry until the node moves or the mesh is rebuilt.
    a.unplacedAt_ = a.transform().position();
    return;
  }
  a.unplacedAt_.reset();
  a.written_ = a.transform().position();
  // Carries a destination over from an earlier crowd; Stop comes after it, so a stopped agent
  // stays put but keeps its goal.
  if (a.hasDestination_) a.hasDestination_ = crowd_->SetDestination(a.slot_, a.destination_);
  if (a.stopped_) crowd_->Stop(a.slot_);
}

void NavigationSystem::EnsureMesh() {
  if (building_) return;
  if (dirty_) {
    building_ = true;
    // Cleared before the build, so a failed one is not repeated on each call, and a change made
    // during it marks the mesh dirty again.
    dirty_ = false;
    for (const Ref<NavAgent>& r : agents_) {
      if (NavAgent* a = r.Get()) {
        a->slot_ = -1;
        a->unplacedAt_.reset();  // the new mesh may reach where the old one did not
      }
    }
    // The crowd refers to the mesh and must go first.
    crowd_.reset();
    mesh_.reset();
    navigation::NavGeometry geometry;
    for (const Ref<NavWalkable>& r : walkables_) {
      if (NavWalkable* w = r.Get(); w && w->isActiveAndEnabled() && !w->AddTo(geometry)) {
        LogWarning(w->node().name() + ": walkable node without a box or triangles");
      }
    }
    if (!geometry.Empty()) {
      std::string error;
      mesh_ = navigation::NavMesh::Build(geometry, settings_, &error);
      if (!mesh_) LogWarning("navigation mesh not built: " + error);
    }
    if (mesh_) {
      // Starts with room for at least twice the agents: 40 need 80, so 64 doubles to 128.
      capacity_ = kMinCrowd;
      while (capacity_ < static_cast<int>(agents_.size()) * 2) capacity_ *= 2;
      crowd_ = std::make_unique<navigation::Crowd>(*mesh_, capacity_);
    }
    building_ = false;
  }
  if (!crowd_) return;
  for (size_t i = 0; i < agents_.size(); ++i) {
    NavAgent* a = agents_[i].Get();
    // An empty unplacedAt_ differs from every position, so an agent not yet tried passes.
    if (a && a->slot_ < 0 && a->isActiveAndEnabled() && a->unplacedAt_ != a->transform().position())
      Place(*a);
  }
}

// The pointer holds until the next rebuild, so callers should fetch it anew rather than keep it.
const navigation::NavMesh* NavigationSystem::mesh() {
  EnsureMesh();
  return mesh_.get();
}

std::optional<Vec3> NavigationSystem::SamplePosition(Vec3 position) {
  EnsureMesh();
  if (!mesh_) return std::nullopt;
  return mesh_->NearestPoint(position);
}

void NavigationSystem::AfterUpdate(Engine&, float dt) {
  if (agents_.empty()) return;
  EnsureMesh();
  if (!crowd_) return;
  std::erase_if(agents_, [](const Ref<NavAgent>& r) { return !r; });
  for (const Ref<NavAgent>& r : agents_) {
    NavAgent* a = r.Get();
    if (!a || a->slot_ < 0) continue;
    navigation::AgentParams p = a->Params(settings_);
    if (p.radius != a->sent_.radius || p.height != a->sent_.height || p.speed != a->sent_.speed ||
        p.acceleration != a->sent_.acceleration ||
        p.stoppingDistance != a->sent_.stoppingDistance || p.avoidance != a->sent_.avoidance) {
      crowd_->SetParams(a->slot_, p);
      a->sent_ = p;
    }
    // Something else moved the node: the agent goes where the node is.
    Vec3 now = a->transform().position();
    // written_ is the node position this system last recorded, so a difference means an outside
    // move. It is updated even when Warp finds no mesh, so each move is tried once.
    if (now != a->written_) {
      crowd_->Warp(a->slot_, now - Vec3(0, a->baseOffset, 0));
      if (a->stopped_) crowd_->Stop(a->slot_);
      a->written_ = now;
    }
  }
  if (dt <= 0) return;
  crowd_->Update(dt);
  for (const Ref<NavAgent>& r : agents_) {
    NavAgent* a = r.Get();
    if (a && a->slot_ >= 0 && !a->stopped_) a->WriteBack(dt);
  }
}

}  // namespace cr
