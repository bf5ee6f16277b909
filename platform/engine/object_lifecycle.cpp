// Objects from creation to destruction: waking components (Awake, OnEnable, OnDisable as
// their state changes), build scopes, creating and cloning nodes, and deferred or delayed
// destruction at the end of the frame.
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

// The lists hold weak references, so a behaviour appears only in the lists its callbacks_ flags
// ask for, and CompactLists drops the entry once the object is gone.
void Engine::OnComponentAttached(Component& c) {
  if (c.isBehaviour_) {
    Ref<Behaviour> ref(static_cast<Behaviour*>(&c));
    behaviours_.push_back(ref);
    if (c.callbacks_ & kCallsFixedUpdate) fixedUpdaters_.push_back(ref);
    if (c.callbacks_ & kCallsUpdate) updaters_.push_back(ref);
    if (c.callbacks_ & kCallsLateUpdate) lateUpdaters_.push_back(ref);
    pendingStart_.push_back(ref);
  }
  // Inside a build scope waking is put off until the outermost scope closes, so Awake does not run
  // on a half-built node.
  if (buildDepth_ > 0) {
    pendingAwake_.push_back(Ref<Component>(&c));
  } else {
    Refresh(c);
  }
}

// Brings a component's callbacks in line with its state: Awake once the node is active,
// OnEnable / OnDisable as "enabled and active in hierarchy" turns on / off.
void Engine::Refresh(Component& c) {
  if (c.destroyed_ || !c.node_) return;
  if (!c.awake_) {
    // Returning with awake_ still false lets a later RefreshSubtree wake the component. enabled_
    // plays no part here: a disabled component on an active node gets Awake but no OnEnable.
    if (!c.node_->activeInHierarchy_ || buildDepth_ > 0) return;
    // Set before the call, so a Refresh triggered from inside Awake cannot run Awake twice.
    c.awake_ = true;
    Guard(c, [&c] { c.Awake(); });
    if (c.destroyed_) return;
  }
  // Computed after Awake, so a change of enabled_ or of the node's activity made there counts.
  // Comparing with live_ gives one callback per change.
  const bool shouldLive = c.enabled_ && c.node_->activeInHierarchy_;
  if (shouldLive && !c.live_) {
    c.live_ = true;
    Guard(c, [&c] { c.OnEnable(); });
  } else if (!shouldLive && c.live_) {
    c.live_ = false;
    Guard(c, [&c] { c.OnDisable(); });
  }
}

// Children depend on this node only through activeInHierarchy_, so an unchanged value ends the
// walk. Example: a child with activeSelf_ false under a parent being switched on stays inactive,
// and its whole branch is skipped.
void Engine::RefreshSubtree(Node& n) {
  const bool active = n.activeSelf_ && (!n.parent_ || n.parent_->activeInHierarchy_);
  const bool changed = active != n.activeInHierarchy_;
  n.activeInHierarchy_ = active;
  if (!changed) return;
  // Callbacks may append components, so the loop uses an index and reads size() again each turn
  // instead of holding iterators.
  for (size_t i = 0; i < n.components_.size(); ++i) {
    Component& c = *n.components_[i];
    // Routines are stopped before Refresh calls OnDisable. They do not continue when the node is
    // activated again.
    if (!active && c.isBehaviour_) routines_.StopOwnedBy(static_cast<Behaviour&>(c));
    Refresh(c);
  }
  for (size_t i = 0; i < n.children_.size(); ++i) {
    Node& child = *n.children_[i];
    RefreshSubtree(child);
  }
}

Engine::BuildScope::BuildScope(Engine& engine) : engine_(engine) { ++engine_.buildDepth_; }

// The depth drops before AwakePending runs, because Refresh wakes nothing while buildDepth_ is
// above zero. Closing an inner scope only lowers the count.
Engine::BuildScope::~BuildScope() {
  if (--engine_.buildDepth_ == 0) engine_.AwakePending();
}

void Engine::AwakePending() {
  // Components added while waking (outside any scope) wake at once in Refresh.
  std::vector<Ref<Component>> pending;
  // The swap keeps this loop valid when an Awake opens its own build scope: that scope fills the
  // emptied pendingAwake_ and drains it when it closes.
  pending.swap(pendingAwake_);
  for (const Ref<Component>& ref : pending) {
    if (Component* c = ref.Get()) Refresh(*c);
  }
}

// ================================================================ objects

Node& Engine::CreateNode(std::string name, Node* parent) {
  if (!parent) return active_->CreateNode(std::move(name));
  auto node = std::make_unique<Node>(*this, std::move(name));
  Node& n = *node;
  n.parent_ = parent;
  // Copied from the parent at once, so components attached next see the right activity without a
  // RefreshSubtree.
  n.activeInHierarchy_ = parent->activeInHierarchy_;
  parent->children_.push_back(std::move(node));
  return n;
}

Node& Engine::Instantiate(const Template& source, Vec3 position, Quat rotation, Node* parent) {
  // The outer scope holds Awake back until the clone stands at its place.
  BuildScope scope(*this);
  // The inner call raises the depth from 1 to 2 and back to 1, so its end wakes nothing.
  Node& root = Instantiate(source, parent);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  return root;
}

// An empty template throws, but a std::exception from the build is only counted and logged. The
// partly built clone then stays in the tree and is returned, and the components it already has are
// still woken.
Node& Engine::Instantiate(const Template& source, Node* parent) {
  if (!source) throw std::invalid_argument("Instantiate: the template is empty");
  BuildScope scope(*this);
  Node& root = CreateNode(source.name + "(Clone)", parent);
  try {
    source.build(root);
  } catch (const std::exception& e) {
    ++errorCount_;
    LogError("{}: {}", source.name, e.what());
  }
  return root;
}

// Only queues the request; ApplyDestruction does the work, so the object stays usable until then.
// Asking for a transform destroys its whole node.
void Engine::Destroy(Object& object, float delay) {
  Object* target = &object;
  if (auto* t = dynamic_cast<Transform*>(target)) target = &t->node();
  if (target->destroying_) return;
  if (delay > 0) {
    // destroying_ stays false here, so an undelayed Destroy can still come first; this entry then
    // finds an empty reference. At time 10 a delay of 2.5 gives a due time of 12.5.
    destroyQueue_.push_back({Ref<Object>(target), clock_.time + delay});
  } else {
    target->destroying_ = true;
    // A due time of -1 lies before any non-negative clock time, so the next ApplyDestruction takes
    // it.
    destroyQueue_.push_back({Ref<Object>(target), -1});
  }
}

void Engine::DontDestroyOnLoad(Node& node) {
  if (node.scene() == persistent_.get() && !node.parent_) return;
  if (node.parent_) node.transform().SetParent(static_cast<Transform*>(nullptr), true);
  std::unique_ptr<Node> owned = DetachNode(node);
  // Changed only after DetachNode, which uses the old scene_ to find the list that owns the root.
  node.scene_ = persistent_.get();
  persistent_->roots_.push_back(std::move(owned));
}

// Hands ownership to the caller, or returns null if no list holds the node. The node's own parent_
// and scene_ are left as they were.
std::unique_ptr<Node> Engine::DetachNode(Node& n) {
  std::vector<std::unique_ptr<Node>>* list = nullptr;
  if (n.parent_) {
    list = &n.parent_->children_;
  } else if (n.scene_) {
    list = &n.scene_->roots_;
  }
  if (!list) return nullptr;
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->get() == &n) {
      // Moved out before the erase, which would otherwise destroy the node.
      std::unique_ptr<Node> owned = std::move(*it);
      list->erase(it);
      return owned;
    }
  }
  return nullptr;
}

// Parents come before their children: A with children B and D, where B has child C, gives A, B, C,
// D.
void Engine::CollectSubtree(Node& n, std::vector<Node*>& out) {
  out.push_back(&n);
  for (size_t i = 0; i < n.children_.size(); ++i) CollectSubtree(*n.children_[i], out);
}

// OnDisable for every live component of the subtree, then OnDestroy for every awake one,
// routines stopped; the memory is freed by the caller.
void Engine::RunDestruction(Node& n) {
  std::vector<Node*> nodes;
  CollectSubtree(n, nodes);
  // Weak references, because a callback may free a component before its turn.
  std::vector<Ref<Component>> components;
  for (Node* node : nodes) {
    // Makes Destroy calls on these nodes from the callbacks below return early.
    node->destroying_ = true;
    for (auto& c : node->components_) components.emplace_back(c.get());
  }
  for (const auto& ref : components) {
    Component* c = ref.Get();
    if (c && c->live_) {
      c->live_ = false;
      Guard(*c, [c] { c->OnDisable(); });
    }
  }
  // A second pass, so every OnDisable of the subtree has run before the first OnDestroy.
  for (const auto& ref : components) {
    Component* c = ref.Get();
    if (!c || c->destroyed_) continue;
    c->destroyed_ = true;
    c->destroying_ = true;
    if (c->awake_) Guard(*c, [c] { c->OnDestroy(); });
    if (c->isBehaviour_) routines_.StopOwnedBy(static_cast<Behaviour&>(*c));
  }
}

void Engine::DestroyNodeNow(Node& n) {
  RunDestruction(n);
  // The callbacks ran with the node still in the tree. Now it leaves its list first and is freed
  // after that.
  std::unique_ptr<Node> owned = DetachNode(n);
  deadRefs_ += 1;
  owned.reset();
}

void Engine::DestroyComponentNow(Component& c) {
  c.destroying_ = true;
  if (c.live_) {
    c.live_ = false;
    Guard(c, [&c] { c.OnDisable(); });
  }
  if (!c.destroyed_) {
    c.destroyed_ = true;
    if (c.awake_) Guard(c, [&c] { c.OnDestroy(); });
    if (c.isBehaviour_) routines_.StopOwnedBy(static_cast<Behaviour&>(c));
  }
  auto& list = c.node_->components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == &c) {
      std::unique_ptr<Component> owned = std::move(*it);
      list.erase(it);
      deadRefs_ += 1;
      return;  // owned frees the component here
    }
  }
}

// Sixteen rounds at most, so an OnDestroy that keeps destroying new objects cannot hold up the
// frame; what remains waits for the next call.
void Engine::ApplyDestruction() {
  // Destroy calls made by OnDestroy are handled in the next round of this step.
  for (int round = 0; round < 16 && !destroyQueue_.empty(); ++round) {
    std::vector<PendingDestroy> due, later;
    for (auto& d : destroyQueue_) {
      (d.due <= clock_.time + 1e-9 ? due : later).push_back(d);
    }
    // Done before any callback runs, so new Destroy calls append to destroyQueue_ and not to the
    // list being walked.
    destroyQueue_.swap(later);
    if (due.empty()) break;
    for (const auto& d : due) {
      Object* o = d.target.Get();
      // An earlier entry may have freed the target, as when a node and one of its components are
      // both due.
      if (!o) continue;
      if (auto* n = dynamic_cast<Node*>(o)) {
        DestroyNodeNow(*n);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (!c->destroyed_ || c->node_) DestroyComponentNow(*c);
      }
    }
  }
}

// deadRefs_ only tells whether anything was freed since the last pass; without that the lists are
// not scanned.
void Engine::CompactLists() {
  if (deadRefs_ == 0) return;
  deadRefs_ = 0;
  const auto dead = [](const Ref<Behaviour>& r) { return !r.Get(); };
  std::erase_if(behaviours_, dead);
  std::erase_if(fixedUpdaters_, dead);
  std::erase_if(updaters_, dead);
  std::erase_if(lateUpdaters_, dead);
  std::erase_if(pendingStart_, dead);
}

}  // namespace cr
