/*
 * Implements the scene tree: components reach the engine through their node, transforms store
 * local values and derive world values by walking up the parents, and nodes own their children and
 * components. World setters convert into the parent's space and store a local value, then report
 * the node to the engine through NoteChange. Nothing derived is cached, so each world read costs a
 * walk to the root. SetParent is the central operation, moving ownership, scene, mirror counts and
 * placement together in a fixed order. Changes of activity are passed on to the engine's refresh
 * calls.
 */
#include "platform/engine/node.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"

namespace cr {

// ---------------------------------------------------------------- Component

Transform& Component::transform() const { return node_->transform(); }
// node_ is set in Node::Attach, after the component's constructor has run, so these shortcuts
// cannot be used inside that constructor.
Engine& Component::engine() const { return node_->engine(); }
const std::string& Component::name() const { return node_->name(); }
const std::string& Component::tag() const { return node_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return node_->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before the component is attached only the flag is stored, as there is no engine to reach yet.
  if (node_) node_->engine().Refresh(*this);
}

ComponentTypeId NewComponentTypeId() {
  static ComponentTypeId last = 0;
  // The first id handed out is 1, so 0 is not given to any type at the start.
  return ++last;
}

std::string_view Component::TypeName() const {
  // Cached per dynamic type; the strings live as long as the program.
  static std::vector<std::pair<const std::type_info*, std::string>>* names =
      new std::vector<std::pair<const std::type_info*, std::string>>;
  const std::type_info& type = typeid(*this);
  for (const auto& [t, n] : *names) {
    if (*t == type) return n;
  }
  names->emplace_back(&type, DemangledTypeName(type));
  return names->back().second;
}

// ---------------------------------------------------------------- Transform

namespace {
// One count per thread, so stamps are only comparable when taken on the same thread.
thread_local uint64_t t_parentChanges = 0;
}  // namespace

uint64_t Transform::parentStamp() { return t_parentChanges; }
// Lists this node alone although its whole subtree moves with it; Engine::TakeMovedNodes relies on
// mirrors walking down from the topmost listed node.
void Transform::NoteChange() { node_->engine_->MarkMoved(*node_); }

void Transform::SetLocalRotation(Quat q) {
  // Normalising here keeps rounding from building up when Rotate multiplies the stored value again
  // and again.
  localRotation_ = glm::normalize(q);
  NoteChange();
}
Vec3 Transform::localEulerAngles() const { return EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(Vec3 degrees) {
  localRotation_ = Euler(degrees);
  NoteChange();
}

Transform* Transform::parent() const {
  return node_->parent_ ? &node_->parent_->transform_ : nullptr;
}

Mat4 Transform::localToWorldMatrix() const {
  Mat4 local = TRS(localPosition_, localRotation_, localScale_);
  // The parent's matrix goes on the left, so a point passes through this node's own placement
  // first and the root's last.
  if (const Transform* p = parent()) return p->localToWorldMatrix() * local;
  return local;
}
// Needs a non-zero scale on every axis up the chain, since a flattened matrix has no inverse.
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const {
  // Only the ancestors' matrices matter here; the node's own rotation and scale do not shift its
  // origin.
  if (const Transform* p = parent()) return p->TransformPoint(localPosition_);
  return localPosition_;
}
void Transform::SetPosition(Vec3 p) {
  if (const Transform* pt = parent()) {
    // Under an unrotated root at (10, 0, 0) with scale 2, the world point (14, 0, 0) is stored as
    // (2, 0, 0).
    localPosition_ = pt->InverseTransformPoint(p);
  } else {
    localPosition_ = p;
  }
  NoteChange();
}
Quat Transform::rotation() const {
  if (const Transform* p = parent()) return glm::normalize(p->rotation() * localRotation_);
  return localRotation_;
}
void Transform::SetRotation(Quat q) {
  q = glm::normalize(q);
  if (const Transform* p = parent()) {
    // Undoes the parent's world rotation, so that rotation() multiplies back to q.
    localRotation_ = glm::normalize(glm::inverse(p->rotation()) * q);
  } else {
    localRotation_ = q;
  }
  NoteChange();
}
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}
Vec3 Transform::eulerAngles() const { return EulerAngles(rotation()); }
void Transform::SetEulerAngles(Vec3 degrees) { SetRotation(Euler(degrees)); }
Vec3 Transform::lossyScale() const {
  // Multiplies per axis and ignores rotations between the levels: 2 above 3 gives 6.
  if (const Transform* p = parent()) return p->lossyScale() * localScale_;
  return localScale_;
}
Vec3 Transform::forward() const { return rotation() * kForward; }
Vec3 Transform::up() const { return rotation() * kUp; }
Vec3 Transform::right() const { return rotation() * kRight; }
void Transform::SetForward(Vec3 direction) { SetRotation(LookRotation(direction, kUp)); }

void Transform::SetParent(Node* parent, bool worldPositionStays) {
  SetParent(parent ? &parent->transform() : nullptr, worldPositionStays);
}

void Transform::SetParent(Transform* parentTransform, bool worldPositionStays) {
  Node* newParent = parentTransform ? &parentTransform->node() : nullptr;
  Node& self = *node_;
  if (newParent == self.parent_) return;
  // IsChildOf is also true for the node itself, so self-parenting is refused too. A cycle would
  // make the walks up parent_ endless.
  if (newParent && parentTransform->IsChildOf(*this)) {
    LogError("{}: cannot become a child of its own descendant {}", self.name(), newParent->name());
    return;
  }
  // World values must be read while the old parent chain is still in place.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  // With worldPositionStays false no setter runs below, so this is the call that reports the move.
  NoteChange();
  ++t_parentChanges;
  // Looked up before detaching, so that a child turned into a root stays in the scene it was in.
  Scene* scene = self.scene();
  // From here until the push_back below, owned alone keeps the node alive.
  std::unique_ptr<Node> owned = self.engine().DetachNode(self);
  // mirrors_ counts the whole subtree, so each old ancestor loses the amount and each new one
  // gains it; shared ancestors end up unchanged. This must happen before parent_ is overwritten.
  if (self.mirrors_ != 0) {
    for (Node* n = self.parent_; n; n = n->parent_) n->mirrors_ -= self.mirrors_;
    for (Node* n = newParent; n; n = n->parent_) n->mirrors_ += self.mirrors_;
  }
  if (newParent) {
    self.parent_ = newParent;
    // Only roots carry a scene pointer; nodes below find theirs through scene().
    self.scene_ = nullptr;
    newParent->children_.push_back(std::move(owned));
  } else {
    self.parent_ = nullptr;
    if (!scene) scene = &self.engine().activeScene();
    self.scene_ = scene;
    scene->roots_.push_back(std::move(owned));
  }
  if (worldPositionStays) {
    // The setters convert against the new parent, so they can run only after parent_ has been
    // changed.
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vec3 ps = newParent ? newParent->transform().lossyScale() : Vec3(1);
    // A world scale of 6 under a parent scale of 2 gives 3. An axis the parent scales to zero
    // takes the world value instead of dividing by zero.
    for (int i = 0; i < 3; ++i) localScale_[i] = ps[i] != 0 ? worldScale[i] / ps[i] : worldScale[i];
  }
  // Runs last, when parent, scene and placement are final.
  self.engine().RefreshSubtree(self);
}

Transform& Transform::root() const { return node_->root().transform(); }
int Transform::childCount() const { return node_->childCount(); }
Transform& Transform::GetChild(int index) const { return node_->GetChild(index).transform(); }
Transform* Transform::Find(std::string_view path) const {
  Node* n = node_->FindChild(path);
  return n ? &n->transform() : nullptr;
}
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Node* n = node_; n; n = n->parent_) {
    if (&n->transform_ == &ancestor) return true;
  }
  return false;
}

namespace {
std::vector<std::unique_ptr<Node>>& Siblings(Node& n) {
  // children() and roots() hand out const lists; the cast lets SetSiblingIndex reorder them in
  // place. A root must have its scene set.
  if (n.parent()) return const_cast<std::vector<std::unique_ptr<Node>>&>(n.parent()->children());
  return const_cast<std::vector<std::unique_ptr<Node>>&>(n.scene()->roots());
}
}  // namespace

int Transform::GetSiblingIndex() const {
  auto& list = Siblings(*node_);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == node_) return static_cast<int>(i);
  }
  return 0;
}
void Transform::SetSiblingIndex(int index) {
  auto& list = Siblings(*node_);
  int from = GetSiblingIndex();
  // The index is the final position, clamped to the list, which is how SetAsLastSibling can pass a
  // huge number.
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  auto owned = std::move(list[static_cast<size_t>(from)]);
  // The emptied slot goes first, so index counts in the shortened list: moving A to 2 in A B C D
  // gives B C D, then B C A D.
  list.erase(list.begin() + from);
  list.insert(list.begin() + index, std::move(owned));
}
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::DetachChildren() {
  // Relies on SetParent shrinking the child list on each pass. Taking the first child every time
  // keeps their order among the roots, and the cast chooses between the two SetParent overloads.
  while (node_->childCount() > 0)
    node_->GetChild(0).transform().SetParent(static_cast<Transform*>(nullptr), true);
}

void Transform::Translate(Vec3 t, Space relativeTo) {
  if (relativeTo == Space::World) {
    SetPosition(position() + t);
  } else {
    // The offset is turned but not scaled, so (0, 0, 1) moves one metre along forward whatever the
    // scales are.
    SetPosition(position() + TransformDirection(t));
  }
}
void Transform::Rotate(Vec3 eulerDegrees, Space relativeTo) {
  Quat q = Euler(eulerDegrees);
  if (relativeTo == Space::Self) {
    // Multiplying on the right turns about the node's own axes; on the left, as below, about the
    // world's.
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}
void Transform::Rotate(Vec3 axis, float degrees, Space relativeTo) {
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * AngleAxis(degrees, axis));
  } else {
    SetRotation(AngleAxis(degrees, axis) * rotation());
  }
}
void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = AngleAxis(degrees, axis);
  // Swings the offset from the point, then turns the node by the same amount. Around the origin,
  // (1, 0, 0) turned 90 degrees about up lands at (0, 0, -1).
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}
void Transform::LookAt(Vec3 worldPosition, Vec3 worldUp) {
  Vec3 d = worldPosition - position();
  // Closer than a micrometre there is no usable direction, so the rotation is kept.
  if (SqrMagnitude(d) < 1e-12f) return;
  SetRotation(LookRotation(d, worldUp));
}
void Transform::LookAt(const Transform& target, Vec3 worldUp) {
  LookAt(target.position(), worldUp);
}

Vec3 Transform::TransformPoint(Vec3 p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }
Vec3 Transform::InverseTransformPoint(Vec3 p) const {
  return Vec3(worldToLocalMatrix() * Vec4(p, 1));
}
Vec3 Transform::TransformDirection(Vec3 d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
// The zero fourth component drops the translation, where TransformPoint passes 1 to include it.
Vec3 Transform::TransformVector(Vec3 v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0)); }
Vec3 Transform::InverseTransformVector(Vec3 v) const {
  return Vec3(worldToLocalMatrix() * Vec4(v, 0));
}

// ---------------------------------------------------------------- Node

Node::Node(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

Node::~Node() {
  // Components first (they may look at their node), then children.
  components_.clear();
  children_.clear();
}

void Node::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    LogError("{}: layer {} is outside 0..31", name_, layer);
    return;
  }
  if (layer_ == layer) return;
  layer_ = layer;
  engine_->MarkMoved(*this);  // mirrors of colliders filter by layer
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Only the node's own flag is written here; the effective state below it is left to the engine.
  engine_->RefreshSubtree(*this);
}

Scene* Node::scene() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n->scene_;
}

Node& Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return *n;
}

Node& Node::CreateChild(std::string name) { return engine_->CreateNode(std::move(name), this); }

Node* Node::FindChild(std::string_view path) const {
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  // The part before the slash must name a direct child, but the last name is searched at any
  // depth, so "Arm/Hand" also finds a Hand further below Arm. If several children share the first
  // name, each is tried in turn.
  if (slash != std::string_view::npos) {
    std::string_view head = path.substr(0, slash);
    for (const auto& c : children_) {
      if (c->name_ == head) {
        if (Node* n = c->FindChild(path.substr(slash + 1))) return n;
      }
    }
    return nullptr;
  }
  // Direct children win over deeper nodes of the same name; after that the search goes branch by
  // branch.
  for (const auto& c : children_) {
    if (c->name_ == path) return c.get();
  }
  for (const auto& c : children_) {
    if (Node* n = c->FindChild(path)) return n;
  }
  return nullptr;
}

void Node::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.node_ = this;
  // Remembering the cast result lets SendMessage use a plain static_cast. Both fields must be set
  // before the engine is told.
  c.isBehaviour_ = dynamic_cast<Behaviour*>(&c) != nullptr;
  components_.push_back(std::move(component));
  engine_->OnComponentAttached(c);
}

bool Node::SendMessage(std::string_view name, const MessageArg& arg) {
  bool any = false;
  // Loops by index because a handler may add a component, and the growing vector would invalidate
  // iterators. Components added that way are reached in the same call.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->isBehaviour_ || c->destroyed_) continue;
    auto* b = static_cast<Behaviour*>(c);
    if (b->HasMessage(name)) {
      any = true;
      b->ReceiveMessage(name, arg);
    }
  }
  return any;
}

}  // namespace cr
