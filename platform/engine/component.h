#pragma once
// Components: the parts a node is made of. Behaviours (behaviour.h) are components with
// per-frame callbacks; the physics, animation, audio and render stand-ins define their own
// components (colliders, controllers, sources, meshes) on this base.
//
// Lifecycle, driven by the engine (engine.h):
//  - Awake runs once, when the component exists on a node that is active in the hierarchy:
//    at once when added at run time, at the end of the build when added while a scene or a
//    template is being built (so the builder's field settings are visible in Awake), or when
//    the node first becomes active.
//  - OnEnable / OnDisable run whenever "enabled and node active in hierarchy" turns on /
//    off (after Awake; OnDisable also before OnDestroy).
//  - OnDestroy runs once when the component or its node is destroyed (end of frame), if
//    Awake ran.
// Exceptions thrown out of these are caught and logged as "<node>/<TypeName>: <what>".

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/handle.h"

namespace cr {

class Node;
class Transform;
class Engine;
class Behaviour;

// Which per-frame callbacks of a behaviour class do something: the frame loop only calls
// the ones a class declares itself (or inherits from a class between it and Behaviour).
// Found at compile time in AddComponent. A class is taken to have its own callback unless
// `T::Update` provably names Behaviour's empty one, so a private, overloaded or otherwise
// unusual Update is still called.
enum BehaviourCallback : uint8_t {
  kCallsFixedUpdate = 1,
  kCallsUpdate = 2,
  kCallsLateUpdate = 4,
  kCallsAll = 7,
};
template <class T>
constexpr uint8_t BehaviourCallbacksOf() {
  using Empty = void (Behaviour::*)();
  uint8_t mask = kCallsAll;
  if constexpr (requires { requires std::is_same_v<decltype(&T::FixedUpdate), Empty>; }) {
    mask &= ~kCallsFixedUpdate;
  }
  if constexpr (requires { requires std::is_same_v<decltype(&T::Update), Empty>; }) {
    mask &= ~kCallsUpdate;
  }
  if constexpr (requires { requires std::is_same_v<decltype(&T::LateUpdate), Empty>; }) {
    mask &= ~kCallsLateUpdate;
  }
  return mask;
}

// A small number per component class, given out on first use. AddComponent records the
// class of every component, so that component lookups compare numbers instead of casting.
using ComponentTypeId = uint32_t;  // 0: not added through AddComponent
ComponentTypeId NewComponentTypeId();
template <class T>
ComponentTypeId ComponentTypeIdOf() {
  static const ComponentTypeId id = NewComponentTypeId();
  return id;
}

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  Node& node() const { return *node_; }
  Transform& transform() const;
  Engine& engine() const;
  const std::string& name() const;  // the node's name
  const std::string& tag() const;   // the node's tag
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on a node active in the hierarchy (and awake).
  bool isActiveAndEnabled() const { return live_; }
  bool awake() const { return awake_; }

  // The class the component was added as (AddComponent<T>).
  ComponentTypeId typeId() const { return typeId_; }

  // The class name used in log lines. Defaults to the demangled C++ class name without
  // namespaces; CR_TYPE_NAME(Class) in a class body fixes it explicitly.
  virtual std::string_view TypeName() const;

  // Shortcuts to the node's component queries (defined in node.h).
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Lifecycle hooks (see above). Public so tests and subclasses can call them plainly;
  // the engine is the one that calls them in a running scene.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Engine;
  friend class Node;
  friend class Behaviour;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awake_ = false;
  bool live_ = false;       // OnEnable ran and OnDisable not since
  bool destroyed_ = false;  // OnDestroy ran
  bool started_ = false;    // Start ran (behaviours)
  bool isBehaviour_ = false;
  uint8_t callbacks_ = kCallsAll;  // BehaviourCallbacksOf the class (behaviours)
  ComponentTypeId typeId_ = 0;
};

// Whether a component is a T (its class or a base of it). The answer for each component
// class is found once, with a dynamic_cast, and kept, so lookups on the frame's hot paths
// neither cast nor allocate. Components belong to the main thread, and so does this table.
template <class T>
bool IsComponentOf(const Component& c) {
  if constexpr (std::is_same_v<T, Component>) {
    return true;
  } else {
    const ComponentTypeId type = c.typeId();
    if (type == ComponentTypeIdOf<T>()) return true;
    if (type == 0) return dynamic_cast<const T*>(&c) != nullptr;
    static std::vector<int8_t> known;  // by class: 0 not asked yet, 1 is a T, -1 is not
    if (type >= known.size()) known.resize(type + 1, 0);
    int8_t& answer = known[type];
    if (answer == 0) answer = dynamic_cast<const T*>(&c) ? 1 : -1;
    return answer > 0;
  }
}
// The component as a T, once IsComponentOf<T> said it is one.
template <class T>
T* ComponentAs(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>) {
    return static_cast<T*>(c);
  } else {
    return dynamic_cast<T*>(c);  // an interface beside Component
  }
}

// Names a component class for log lines and singleton nodes:
//   class Castle : public cr::Behaviour { CR_TYPE_NAME(Castle) ... };
#define CR_TYPE_NAME(Class)                             \
 public:                                                \
  static constexpr std::string_view kTypeName = #Class; \
  std::string_view TypeName() const override { return kTypeName; }

}  // namespace cr

#include "platform/engine/node.h"
