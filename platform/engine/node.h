#pragma once
// Nodes: the scene tree. A node has a name, a tag, a layer (0-31), an active flag, a
// transform and components. Nodes are created through the engine (Engine::CreateNode,
// Node::CreateChild, Scene::CreateNode, Instantiate) and destroyed with cr::Destroy (at the
// end of the frame). A node owns its children and its components.
//
// Transform: local position, rotation and scale relative to the parent; world values are
// derived through the parent chain. Left-handed, +Y up, +Z forward, metres.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace cr {

class Scene;
class Engine;

enum class Space { Self, World };

// A value carried by Node::SendMessage (animation events carry none, an int, a float or a
// string).
using MessageArg = std::variant<std::monostate, int, float, std::string>;

class Transform : public Object {
 public:
  explicit Transform(Node& node) : node_(&node) {}

  Node& node() const { return *node_; }

  // ---- local placement
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    NoteChange();
  }
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    NoteChange();
  }
  Vec3 localEulerAngles() const;
  void SetLocalEulerAngles(Vec3 degrees);

  // ---- world placement
  Vec3 position() const;
  void SetPosition(Vec3 p);
  Quat rotation() const;
  void SetRotation(Quat q);
  void SetPositionAndRotation(Vec3 p, Quat q);
  Vec3 eulerAngles() const;
  void SetEulerAngles(Vec3 degrees);
  Vec3 lossyScale() const;  // product of the scales up the chain (exact without skew)

  Vec3 forward() const;             // world +Z of this node
  Vec3 up() const;                  // world +Y
  Vec3 right() const;               // world +X
  void SetForward(Vec3 direction);  // turns so that forward points along direction

  // ---- hierarchy
  Transform* parent() const;
  // Re-parents (nullptr: to the scene root). worldPositionStays keeps the world position,
  // rotation and scale; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  void SetParent(Node* parent, bool worldPositionStays = true);
  Transform& root() const;
  int childCount() const;
  Transform& GetChild(int index) const;
  // A descendant by name, or by a path of names "Arm/Hand"; nullptr when not there.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling();
  void SetAsLastSibling();
  void DetachChildren();

  // ---- movement
  void Translate(Vec3 translation, Space relativeTo = Space::Self);
  void Rotate(Vec3 eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  void LookAt(Vec3 worldPosition, Vec3 worldUp = kUp);
  void LookAt(const Transform& target, Vec3 worldUp = kUp);

  // ---- conversions
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const;  // rotation only
  Vec3 InverseTransformDirection(Vec3 d) const;
  Vec3 TransformVector(Vec3 v) const;  // rotation and scale
  Vec3 InverseTransformVector(Vec3 v) const;
  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;

  // Moves on whenever a node of this thread changes its parent, so that what was found up
  // a parent chain (a collider's rigid body) can be kept until the chain changes.
  static uint64_t parentStamp();

 private:
  // Lists the node with the engine's moved nodes (Engine::TakeMovedNodes).
  void NoteChange();
  Node* node_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
};

class Node : public Object {
 public:
  // Use Engine::CreateNode / Node::CreateChild / Scene::CreateNode instead.
  Node(Engine& engine, std::string name);
  ~Node() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31; anything else is logged and ignored

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Turns the node on or off; components below get OnEnable / OnDisable. Turning a node
  // off also stops the routines of the behaviours below it.
  void SetActive(bool active);

  // Whether a collider or rigid body lives on this node or below it (Engine::CountMirror).
  bool hasMirrors() const { return mirrors_ != 0; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }
  // The scene the node's root belongs to (the persistent scene for surviving nodes).
  Scene* scene() const;

  // ---- children
  Node* parent() const { return parent_; }
  Node& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Node& GetChild(int index) const { return *children_.at(static_cast<size_t>(index)); }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  // Creates an active child at the parent's origin.
  Node& CreateChild(std::string name);
  // Direct or deeper descendant by name or "a/b" path.
  Node* FindChild(std::string_view path) const;

  // ---- components
  // Adds a component constructed with args. Awake (and OnEnable) run at once when the node
  // is active and no build is in progress (see Component).
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& component = *owned;
    static_cast<Component&>(component).callbacks_ = BehaviourCallbacksOf<T>();
    static_cast<Component&>(component).typeId_ = ComponentTypeIdOf<T>();
    Attach(std::move(owned));
    return component;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (!c->destroyed_ && IsComponentOf<T>(*c)) return ComponentAs<T>(c.get());
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (!c->destroyed_ && IsComponentOf<T>(*c)) out.push_back(ComponentAs<T>(c.get()));
    }
    return out;
  }
  // Depth first, this node included; skips inactive nodes unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This node first, then up the parent chain.
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_) {
      if (T* t = n->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the handler registered under name (Behaviour::RegisterMessage) on every
  // behaviour of this node. Returns whether any behaviour had one.
  bool SendMessage(std::string_view name, const MessageArg& arg = {});

 private:
  friend class Engine;
  friend class Transform;
  friend class Scene;
  void Attach(std::unique_ptr<Component> component);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (const auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
  }

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool moveListed_ = false;  // in the engine's list of moved nodes
  int mirrors_ = 0;          // components in the subtree that mirror placements
  Transform transform_;
  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;  // set on root nodes
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// ---- Component shortcuts
template <class T>
T* Component::GetComponent() const {
  return node_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return node_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return node_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return node_->GetComponentInParent<T>();
}

}  // namespace cr
