/*
 * Runs a world of scenes, nodes and components: a fixed sequence of frame steps, lifecycle
 * callbacks, destruction and scene switching. Scenes own root nodes, and nodes own their
 * components and children. Behaviours are also entered in per-callback lists of handles, which
 * read as null once the object is gone and are compacted later. Destroy calls are queued, as are
 * scene loads requested during a frame, and the last frame step applies them after the frame's
 * update callbacks. Lifecycle flags are set before the callback they stand for, so re-entry does
 * not repeat it.
 */
#include "platform/engine/world.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace cr {

namespace {
// Live engines, oldest first; the newest is the current one, except that an engine running
// a frame (or being torn down) is current while it does.
std::vector<Engine*>& LiveEngines() {
  // A function-local static is built on first use, so an engine created during static
  // initialisation elsewhere still finds a constructed list.
  static std::vector<Engine*> engines;
  return engines;
}
// Null unless a frame or teardown is running; TryCurrent then falls back to the newest live
// engine.
Engine* g_current = nullptr;

double WallSeconds() {
  using namespace std::chrono;
  // The steady clock never runs backwards, so the difference of two readings holds even if the
  // system time is changed.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && raw) ? raw : type.name();
  std::free(raw);
  // Drop namespaces (but not inside template arguments).
  size_t cut = std::string::npos;
  int depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    // Each outer "::" replaces the previous cut. In "cr::Box<cr::Coin>" the cut is index 3, the
    // inner "::" is skipped at depth 1, and the result is "Box<cr::Coin>".
    if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 1;
  }
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// ================================================================ set-up

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      settings_(options_.settingsFile.empty() ? Settings() : Settings(options_.settingsFile)),
      configAssets_(options_.assetsDir.empty() ? FindAssetsDir() : options_.assetsDir),
      routines_(clock_) {
  // A step of zero would keep the physics loop from ever ending, so values that are not positive
  // fall back to 0.02 s.
  clock_.fixedDeltaTime = options_.fixedDeltaTime > 0 ? options_.fixedDeltaTime : 0.02;
  app_.host = options_.host;
  app_.language = options_.language ? *options_.language : LanguageFromEnvironment();
  // Index -1 marks a scene that is not from the scene list; ReloadScene refuses to reload an
  // active scene with it.
  persistent_ = std::make_unique<Scene>(*this, -1, "DontDestroyOnLoad");
  persistent_->loaded_ = true;
  active_ = std::make_unique<Scene>(*this, -1, "Untitled");
  active_->loaded_ = true;
  startWall_ = WallSeconds();
  LiveEngines().push_back(this);
}

Engine::~Engine() {
  // Current() has to name this engine while the callbacks below run; the previous one is put back
  // at the end.
  Engine* outer = g_current;
  g_current = this;
  // Quit callbacks come first, while both scenes and their behaviours still exist.
  NotifyQuit();
  routines_.StopAll();
  if (active_) UnloadScene(*active_);
  if (persistent_) UnloadScene(*persistent_);
  // OnDisable and OnDestroy can start routines during the unload, so a second stop is needed.
  routines_.StopAll();
  active_.reset();
  persistent_.reset();
  // Systems go after the scenes, so they still exist while components get their last callbacks.
  systems_.clear();
  std::erase(LiveEngines(), this);
  // Restoring a pointer to this engine would leave it dangling, so it becomes null instead.
  g_current = outer == this ? nullptr : outer;
}

Engine& Engine::Current() {
  Engine* e = TryCurrent();
  if (!e) throw std::logic_error("no engine exists");
  return *e;
}

Engine* Engine::TryCurrent() {
  if (g_current) return g_current;
  return LiveEngines().empty() ? nullptr : LiveEngines().back();
}

// The order of adding is the order in which hooks are called. The returned reference survives
// growth of the list, which moves only the owning pointers.
EngineSystem& Engine::AddSystem(std::unique_ptr<EngineSystem> system) {
  systems_.push_back(std::move(system));
  return *systems_.back();
}

// Calls one hook on the systems in order. A system that throws is counted and logged, and the next
// one still runs. The loop reads by index, so a hook may add systems, and those get the same call.
template <class F>
void Engine::ForEachSystem(const char* hook, F&& f) noexcept {
  for (size_t i = 0; i < systems_.size(); ++i) {
    EngineSystem& s = *systems_[i];
    try {
      f(s);
    } catch (const std::exception& e) {
      ++errorCount_;
      LogError("{}: {}", s.Name(), e.what());
    } catch (...) {
      ++errorCount_;
      LogError("{}: unknown exception in {}", s.Name(), hook);
    }
  }
}

void Engine::ReportError(const Component& owner, std::string_view what) noexcept {
  ++errorCount_;
  // Building the message can itself throw, and an exception leaving this noexcept function would
  // end the program.
  try {
    LogError("{}/{}: {}", owner.node_ ? owner.name() : std::string("?"), owner.TypeName(), what);
  } catch (...) {
  }
}

// ================================================================ the frame

void Engine::RunFrame(double frameSeconds) {
  // Restored at the end, so a frame run from inside another engine's callback hands Current() back
  // to that engine.
  Engine* outer = g_current;
  g_current = this;
  // While this is set, LoadScene only queues, which keeps a callback from destroying the scene it
  // is running in.
  inFrame_ = true;
  AdvanceTime(frameSeconds);        // 1
  ReadInput();                      // 2
  RunPhysicsSteps();                // 3
  RunUpdate();                      // 4
  ResumeFrameRoutines();            // 5
  AdvanceAnimation();               // 6
  RunLateUpdate();                  // 7
  Render();                         // 8
  ResumeEndOfFrameRoutines();       // 9
  ApplyDestructionAndSceneLoads();  // 10
  inFrame_ = false;
  g_current = outer;
}

// 1. The frame time, clamped and scaled; the unscaled time beside it.
void Engine::AdvanceTime(double frameSeconds) {
  // A negative or NaN frame time becomes 0, since both fail the comparison.
  double raw = frameSeconds > 0 ? frameSeconds : 0;
  // With a limit of 1/3 s and a timeScale of 0.5, a 2 s stall gives an unscaled delta of 1/3 s and
  // a scaled one of 1/6 s.
  double clamped = std::min(raw, clock_.maximumDeltaTime);
  clock_.frameCount += 1;
  clock_.unscaledDeltaTime = clamped;
  clock_.deltaTime = clamped * clock_.timeScale;
  clock_.unscaledTime += clamped;
  clock_.time += clock_.deltaTime;
}

// 2. Key and pointer edges of this frame.
void Engine::ReadInput() {
  input_.BeginFrame(clock_.frameCount);
  ForEachSystem("FrameBegin", [&](EngineSystem& s) { s.FrameBegin(*this); });
}

// 3. Physics steps at the fixed step while enough scaled time has accumulated.
void Engine::RunPhysicsSteps() {
  const double fixed = clock_.fixedDeltaTime;
  physicsAccumulator_ += clock_.deltaTime;
  // A 0.05 s frame at a 0.02 s step runs two steps and carries 0.01 s over to the next frame. The
  // tolerance keeps rounding from delaying a step that is due.
  while (physicsAccumulator_ + 1e-9 >= fixed) {
    physicsAccumulator_ -= fixed;
    clock_.fixedTime += fixed;
    clock_.inFixedStep = true;
    // Behaviours waiting since the last pass get Start before their first FixedUpdate.
    RunPendingStarts();
    CallStarted<&Behaviour::FixedUpdate>(fixedUpdaters_, fixedUpdaters_.size());
    const float dt = static_cast<float>(fixed);
    // Each phase finishes for all systems before the next begins, so contacts are delivered only
    // after every system has stepped.
    ForEachSystem("BeforePhysicsStep", [&](EngineSystem& s) { s.BeforePhysicsStep(*this, dt); });
    ForEachSystem("PhysicsStep", [&](EngineSystem& s) { s.PhysicsStep(*this, dt); });
    ForEachSystem("DeliverContacts", [&](EngineSystem& s) { s.DeliverContacts(*this); });
    routines_.ResumePhysicsStep();
    clock_.inFixedStep = false;
  }
}

// 4. Update of every enabled behaviour in creation order (Start first where pending).
void Engine::RunUpdate() {
  // Counted before the starts, which can add to the list. With 5 updaters and a Start that creates
  // 2 more, the new ones may get Start below but no Update this frame.
  const size_t n = updaters_.size();  // behaviours created during this pass start next frame
  RunPendingStarts();
  CallStarted<&Behaviour::Update>(updaters_, n);
}

// 5. Routines waiting for the next frame, for elapsed time or for a condition.
void Engine::ResumeFrameRoutines() {
  // Routines resume before AfterUpdate, so the systems see the state the routines leave.
  routines_.ResumeFrame();
  const float dt = static_cast<float>(clock_.deltaTime);
  ForEachSystem("AfterUpdate", [&](EngineSystem& s) { s.AfterUpdate(*this, dt); });
}

// 6. Animation controllers and players advance; animation events fire.
void Engine::AdvanceAnimation() {
  const float dt = static_cast<float>(clock_.deltaTime);
  ForEachSystem("Animate", [&](EngineSystem& s) { s.Animate(*this, dt); });
}

// 7. LateUpdate.
void Engine::RunLateUpdate() {
  // A behaviour created during Update is already listed here but not yet started, so CallStarted
  // passes over it.
  CallStarted<&Behaviour::LateUpdate>(lateUpdaters_, lateUpdaters_.size());
  const float dt = static_cast<float>(clock_.deltaTime);
  ForEachSystem("AfterLateUpdate", [&](EngineSystem& s) { s.AfterLateUpdate(*this, dt); });
}

// 8. Rendering, in windowed runs only.
void Engine::Render() {
  if (!options_.rendering) return;
  ForEachSystem("Render", [&](EngineSystem& s) { s.Render(*this); });
}

// 9. Routines waiting for the end of the frame.
void Engine::ResumeEndOfFrameRoutines() { routines_.ResumeEndOfFrame(); }

// 10. Deferred and due delayed destruction, then scene loads.
void Engine::ApplyDestructionAndSceneLoads() {
  // Destruction comes before scene loads, and compaction after both, when no frame pass is walking
  // the lists by index.
  ApplyDestruction();
  ApplySceneLoads();
  CompactLists();
  ForEachSystem("FrameEnd", [&](EngineSystem& s) { s.FrameEnd(*this); });
}

// One per-frame callback of the first `count` behaviours of a list that are enabled on an
// active node and started. Callbacks may create behaviours (the list grows, so it is read
// by index); a behaviour gone since the list was built reads as an empty handle.
template <void (Behaviour::*Callback)()>
void Engine::CallStarted(const std::vector<Ref<Behaviour>>& list, size_t count) noexcept {
  const ObjectTable& objects = Objects();
  for (size_t i = 0; i < count; ++i) {
    // This reference must not be used after the callback, which can grow the list and move its
    // storage.
    const Ref<Behaviour>& ref = list[i];
    Object* o = objects.Lookup(ref.Index(), ref.GenerationValue());
    if (!o) continue;
    auto* b = static_cast<Behaviour*>(o);
    // The flags are read just before the call, so a behaviour disabled by an earlier callback of
    // the same pass is skipped.
    if (b->live_ && b->started_) Guard(*b, [b] { (b->*Callback)(); });
  }
}

void Engine::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  // Start may create behaviours that start in this pass too; a bounded number of rounds
  // keeps a behaviour that creates one in every Start from spinning here forever.
  std::vector<Ref<Behaviour>> waiting;
  for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
    // Taking the queue out lets Start append to pendingStart_ without disturbing this loop; the
    // additions form the next round.
    std::vector<Ref<Behaviour>> batch;
    batch.swap(pendingStart_);
    for (const Ref<Behaviour>& ref : batch) {
      Behaviour* b = ref.Get();
      if (!b || b->started_ || b->destroyed_) continue;
      if (!b->live_) {
        // Behaviours that are not live are kept aside rather than requeued, or they would use up
        // all 16 rounds without progress.
        waiting.push_back(ref);
        continue;
      }
      // Set before the call, so Start runs at most once even if it throws.
      b->started_ = true;
      Guard(*b, [b] { b->Start(); });
    }
  }
  // The waiting ones go in front of any left over after the last round, which keeps older
  // behaviours ahead.
  pendingStart_.insert(pendingStart_.begin(), waiting.begin(), waiting.end());
}

// ================================================================ lifecycle

void Engine::OnComponentAttached(Component& c) {
  // Each behaviour enters the lists its callback bits ask for and waits for Start. Inside a build
  // scope Awake is put off, so it sees the finished subtree; otherwise the component wakes at once
  // if its node is active.
  if (c.isBehaviour_) {
    Ref<Behaviour> ref(static_cast<Behaviour*>(&c));
    behaviours_.push_back(ref);
    if (c.callbacks_ & kCallsFixedUpdate) fixedUpdaters_.push_back(ref);
    if (c.callbacks_ & kCallsUpdate) updaters_.push_back(ref);
    if (c.callbacks_ & kCallsLateUpdate) lateUpdaters_.push_back(ref);
    pendingStart_.push_back(ref);
  }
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
    if (!c.node_->activeInHierarchy_ || buildDepth_ > 0) return;
    // Set before Awake, so a change of active state made inside it cannot wake the component
    // again.
    c.awake_ = true;
    Guard(c, [&c] { c.Awake(); });
    if (c.destroyed_) return;
  }
  // live_ records which of the two callbacks was sent last, so OnEnable and OnDisable alternate
  // and a repeated Refresh does nothing. An enabled component gets OnEnable straight after Awake.
  const bool shouldLive = c.enabled_ && c.node_->activeInHierarchy_;
  if (shouldLive && !c.live_) {
    c.live_ = true;
    Guard(c, [&c] { c.OnEnable(); });
  } else if (!shouldLive && c.live_) {
    c.live_ = false;
    Guard(c, [&c] { c.OnDisable(); });
  }
}

// Recomputes whether a node is active from its own flag and its parent's state. It goes down only
// when the result changed, because that value is all the children take from their parent.
void Engine::RefreshSubtree(Node& n) {
  const bool active = n.activeSelf_ && (!n.parent_ || n.parent_->activeInHierarchy_);
  const bool changed = active != n.activeInHierarchy_;
  n.activeInHierarchy_ = active;
  if (!changed) return;
  for (size_t i = 0; i < n.components_.size(); ++i) {
    Component& c = *n.components_[i];
    // Deactivation stops a behaviour's routines before its OnDisable runs.
    if (!active && c.isBehaviour_) routines_.StopOwnedBy(static_cast<Behaviour&>(c));
    Refresh(c);
  }
  for (size_t i = 0; i < n.children_.size(); ++i) {
    Node& child = *n.children_[i];
    RefreshSubtree(child);
  }
}

// Scopes nest: a template instantiated during a scene build only raises and lowers the depth, and
// the outermost scope wakes everything.
Engine::BuildScope::BuildScope(Engine& engine) : engine_(engine) { ++engine_.buildDepth_; }

Engine::BuildScope::~BuildScope() {
  if (--engine_.buildDepth_ == 0) engine_.AwakePending();
}

void Engine::AwakePending() {
  // Components added while waking (outside any scope) wake at once in Refresh.
  std::vector<Ref<Component>> pending;
  // Awake can open a new build scope whose end calls this function again, so the list is emptied
  // before the first callback.
  pending.swap(pendingAwake_);
  for (const Ref<Component>& ref : pending) {
    if (Component* c = ref.Get()) Refresh(*c);
  }
}

// ================================================================ objects

Node& Engine::CreateNode(std::string name, Node* parent) {
  // A node without a parent becomes a root of the active scene; otherwise the parent owns it.
  if (!parent) return active_->CreateNode(std::move(name));
  auto node = std::make_unique<Node>(*this, std::move(name));
  Node& n = *node;
  n.parent_ = parent;
  n.activeInHierarchy_ = parent->activeInHierarchy_;
  parent->children_.push_back(std::move(node));
  return n;
}

Node& Engine::Instantiate(const Template& source, Vec3 position, Quat rotation, Node* parent) {
  if (!source) throw std::invalid_argument("Instantiate: the template is empty");
  // Holds Awake back until this function returns, so components wake with the root already placed.
  BuildScope scope(*this);
  Node& root = CreateNode(source.name + "(Clone)", parent);
  try {
    source.build(root);
  } catch (const std::exception& e) {
    // A failed builder does not undo its work: the partly built root is still placed, returned and
    // woken.
    ++errorCount_;
    LogError("{}: {}", source.name, e.what());
  }
  // Placed after the builder, so these values replace any position or rotation it gave the root.
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  return root;
}

// Same sequence, but the root keeps the transform its builder left.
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

void Engine::Destroy(Object& object, float delay) {
  Object* target = &object;
  // A transform stands for its node, so destroying it destroys the node with its whole subtree.
  if (auto* t = dynamic_cast<Transform*>(target)) target = &t->node();
  // Repeated requests after an immediate one are ignored. A delayed request leaves the flag clear,
  // so an immediate one can still overtake it; the late entry then finds an empty handle.
  if (target->destroying_) return;
  if (delay > 0) {
    // At time 10 a delay of 2.5 falls due at 12.5 in scaled time, so a timeScale of 0 holds it
    // back.
    destroyQueue_.push_back({Ref<Object>(target), clock_.time + delay});
  } else {
    target->destroying_ = true;
    // A due time of -1 lies before any clock time, so the entry is taken the next time the queue
    // is applied.
    destroyQueue_.push_back({Ref<Object>(target), -1});
  }
}

void Engine::DontDestroyOnLoad(Node& node) {
  if (node.scene() == persistent_.get() && !node.parent_) return;
  // Only roots move between scenes, so a child is first made a root; its own children go along,
  // since it owns them.
  if (node.parent_) node.transform().SetParent(static_cast<Transform*>(nullptr), true);
  std::unique_ptr<Node> owned = DetachNode(node);
  node.scene_ = persistent_.get();
  persistent_->roots_.push_back(std::move(owned));
}

// Removes the node from the list that owns it and hands ownership to the caller; dropping the
// result frees the node and its subtree. Null means it was in no list. The node's parent and scene
// pointers are left as they were.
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
      std::unique_ptr<Node> owned = std::move(*it);
      list->erase(it);
      return owned;
    }
  }
  return nullptr;
}

void Engine::CollectSubtree(Node& n, std::vector<Node*>& out) {
  // Parents come before their children, so in RunDestruction a parent's components get each
  // callback first.
  out.push_back(&n);
  for (size_t i = 0; i < n.children_.size(); ++i) CollectSubtree(*n.children_[i], out);
}

// OnDisable for every live component of the subtree, then OnDestroy for every awake one,
// routines stopped; the memory is freed by the caller.
void Engine::RunDestruction(Node& n) {
  std::vector<Node*> nodes;
  CollectSubtree(n, nodes);
  std::vector<Ref<Component>> components;
  for (Node* node : nodes) {
    // Marks the node so that a Destroy call on it from the callbacks below is ignored.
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
  for (const auto& ref : components) {
    Component* c = ref.Get();
    if (!c || c->destroyed_) continue;
    // Set before OnDestroy, so a component gets it at most once; one that never woke gets none.
    c->destroyed_ = true;
    c->destroying_ = true;
    if (c->awake_) Guard(*c, [c] { c->OnDestroy(); });
    if (c->isBehaviour_) routines_.StopOwnedBy(static_cast<Behaviour&>(*c));
  }
}

void Engine::DestroyNodeNow(Node& n) {
  // The callbacks run while the subtree is still attached; only then is it taken out and freed.
  RunDestruction(n);
  std::unique_ptr<Node> owned = DetachNode(n);
  // Tells CompactLists that there may be dead handles; it does not count them.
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
      // Moved out before the erase, so the component's destructor runs when the list no longer
      // holds its entry.
      std::unique_ptr<Component> owned = std::move(*it);
      list.erase(it);
      deadRefs_ += 1;
      return;  // owned frees the component here
    }
  }
}

void Engine::ApplyDestruction() {
  // Destroy calls made by OnDestroy are handled in the next round of this step.
  for (int round = 0; round < 16 && !destroyQueue_.empty(); ++round) {
    std::vector<PendingDestroy> due, later;
    for (auto& d : destroyQueue_) {
      (d.due <= clock_.time + 1e-9 ? due : later).push_back(d);
    }
    // Delayed entries go back before any callback runs, and new Destroy calls line up behind them.
    // Whatever is left after 16 rounds waits for the next frame.
    destroyQueue_.swap(later);
    if (due.empty()) break;
    for (const auto& d : due) {
      // Destroying a parent earlier in the batch also frees its children, whose handles then read
      // as null.
      Object* o = d.target.Get();
      if (!o) continue;
      if (auto* n = dynamic_cast<Node*>(o)) {
        DestroyNodeNow(*n);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (!c->destroyed_ || c->node_) DestroyComponentNow(*c);
      }
    }
  }
}

// ================================================================ scenes

void Engine::LoadScene(int index) {
  if (!sceneList_.Find(index)) {
    LogError("Scene {} is not in the scene list", index);
    return;
  }
  loadQueue_.push_back({index, nullptr});
  // Outside a frame the queue is worked off at once, unless an earlier asynchronous load is still
  // held back.
  if (!inFrame_) ApplySceneLoads();
}

bool Engine::LoadScene(std::string_view name) {
  const SceneEntry* e = sceneList_.Find(name);
  if (!e) {
    LogError("Scene {} is not in the scene list", name);
    return false;
  }
  LoadScene(e->index);
  return true;
}

// Never switches scenes within the call, even outside a frame. For an unknown index the operation
// comes back already done, so code waiting on it does not wait forever.
std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int index) {
  auto op = std::make_shared<SceneLoad>(index);
  if (!sceneList_.Find(index)) {
    LogError("Scene {} is not in the scene list", index);
    op->done_ = true;
    return op;
  }
  loadQueue_.push_back({index, op});
  return op;
}

void Engine::ReloadScene() {
  if (active_->buildIndex() < 0) {
    LogError("No scene from the scene list is loaded; nothing to reload");
    return;
  }
  LoadScene(active_->buildIndex());
}

void Engine::ApplySceneLoads() {
  while (!loadQueue_.empty()) {
    PendingLoad& load = loadQueue_.front();
    if (load.op) {
      if (!load.op->ready_) {
        load.op->ready_ = true;
        load.op->progress_ = 0.9f;
      }
      if (!load.op->allowSceneActivation) break;  // held back; later loads wait too
    }
    // Copied because the erase ends the reference, and removed before the switch so that loads
    // requested by the switch's callbacks join the end of the queue.
    PendingLoad taken = load;
    loadQueue_.erase(loadQueue_.begin());
    SwitchScene(taken.index);
    if (taken.op) {
      taken.op->progress_ = 1.0f;
      taken.op->done_ = true;
    }
  }
}

void Engine::UnloadScene(Scene& scene) {
  // Roots are taken from the back until none is left, so a root added by a teardown callback is
  // destroyed as well.
  scene.loaded_ = false;
  while (!scene.roots_.empty()) DestroyNodeNow(*scene.roots_.back());
}

void Engine::SwitchScene(int index) {
  const SceneEntry* entry = sceneList_.Find(index);
  if (!entry) return;
  // The old scene's teardown finishes before the new scene exists; nodes in the persistent scene
  // are untouched.
  UnloadScene(*active_);
  active_ = std::make_unique<Scene>(*this, index, entry->name);
  sceneLoadTime_ = clock_.time;
  {
    // Closing this scope wakes the components once the whole scene is built. If the builder
    // throws, what it made so far stays and the scene still counts as loaded.
    BuildScope scope(*this);
    try {
      if (entry->build) entry->build(*active_);
    } catch (const std::exception& e) {
      ++errorCount_;
      LogError("Scene {}: {}", entry->name, e.what());
    }
  }
  active_->loaded_ = true;
  CompactLists();
  // Systems learn of the new scene before the listeners of onSceneLoaded do.
  ForEachSystem("SceneChanged", [&](EngineSystem& s) { s.SceneChanged(*this); });
  onSceneLoaded(index);
}

void Engine::CompactLists() {
  // Saves the scans when nothing was destroyed since the last call.
  if (deadRefs_ == 0) return;
  deadRefs_ = 0;
  const auto dead = [](const Ref<Behaviour>& r) { return !r.Get(); };
  std::erase_if(behaviours_, dead);
  std::erase_if(fixedUpdaters_, dead);
  std::erase_if(updaters_, dead);
  std::erase_if(lateUpdaters_, dead);
  std::erase_if(pendingStart_, dead);
}

// ================================================================ finding

namespace {
// Visits a node before its children. False ends the whole walk, while an inactive node returns
// true, so only its subtree is skipped.
bool Visit(Node& n, const std::function<bool(Node&)>& visit, bool includeInactive) {
  if (!includeInactive && !n.activeInHierarchy()) return true;
  if (!visit(n)) return false;
  for (size_t i = 0; i < n.children().size(); ++i) {
    if (!Visit(*n.children()[i], visit, includeInactive)) return false;
  }
  return true;
}
}  // namespace

void Engine::ForEachNode(const std::function<bool(Node&)>& visit, bool includeInactive) const {
  // The active scene comes first, so its node wins when the persistent scene has one of the same
  // name.
  for (const Scene* scene : {active_.get(), persistent_.get()}) {
    for (size_t i = 0; i < scene->roots_.size(); ++i) {
      if (!Visit(*scene->roots_[i], visit, includeInactive)) return;
    }
  }
}

Node* Engine::Find(std::string_view nameOrPath) const {
  if (nameOrPath.empty()) return nullptr;
  if (nameOrPath.find('/') != std::string_view::npos) {
    // A leading slash is optional: "/Level/Door" and "Level/Door" look up the same path.
    std::string_view path = nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
    for (const Scene* scene : {active_.get(), persistent_.get()}) {
      if (Node* n = scene->FindRoot(path); n && n->activeInHierarchy()) return n;
    }
    return nullptr;
  }
  Node* found = nullptr;
  ForEachNode([&](Node& n) {
    if (n.name() == nameOrPath) found = &n;
    return !found;
  });
  return found;
}

Node* Engine::FindWithTag(std::string_view tag) const {
  Node* found = nullptr;
  ForEachNode([&](Node& n) {
    if (n.CompareTag(tag)) found = &n;
    return !found;
  });
  return found;
}

std::vector<Node*> Engine::FindNodesWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  ForEachNode([&](Node& n) {
    if (n.CompareTag(tag)) out.push_back(&n);
    return true;
  });
  return out;
}

// ================================================================ application, contacts

void Engine::SetApplicationPaused(bool paused) {
  if (app_.paused == paused) return;
  app_.paused = paused;
  // Taken once, so behaviours created by these callbacks are not told of the change.
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i].Get();
    if (b && b->live_) Guard(*b, [b, paused] { b->OnApplicationPause(paused); });
  }
}

void Engine::NotifyQuit() {
  if (quitNotified_) return;
  // Set first, so quit callbacks go out only once, even if this is called before the destructor
  // does so.
  quitNotified_ = true;
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i].Get();
    if (b && b->live_) Guard(*b, [b] { b->OnApplicationQuit(); });
  }
}

void Engine::DeliverTrigger(Node& receiver, ContactKind kind, ColliderBase& other) {
  if (!receiver.activeInHierarchy()) return;
  // A callback can destroy the other collider, so it is looked up again through a handle for each
  // receiver.
  Ref<ColliderBase> otherRef(&other);
  for (size_t i = 0; i < receiver.components_.size(); ++i) {
    Component* c = receiver.components_[i].get();
    // Tests awake_ and not live_, so a disabled behaviour on an active node still gets contacts.
    if (!c->isBehaviour_ || !c->awake_ || c->destroyed_) continue;
    auto* b = static_cast<Behaviour*>(c);
    ColliderBase* o = otherRef.Get();
    if (!o) return;  // destroyed by an earlier callback
    Guard(*b, [&] {
      switch (kind) {
        case ContactKind::TriggerEnter:
          b->OnTriggerEnter(*o);
          break;
        case ContactKind::TriggerStay:
          b->OnTriggerStay(*o);
          break;
        case ContactKind::TriggerExit:
          b->OnTriggerExit(*o);
          break;
        default:
          throw std::invalid_argument("DeliverTrigger needs a trigger contact kind");
      }
    });
  }
}

void Engine::DeliverCollision(Node& receiver, ContactKind kind, const Collision& collision) {
  if (!receiver.activeInHierarchy()) return;
  for (size_t i = 0; i < receiver.components_.size(); ++i) {
    Component* c = receiver.components_[i].get();
    if (!c->isBehaviour_ || !c->awake_ || c->destroyed_) continue;
    auto* b = static_cast<Behaviour*>(c);
    Guard(*b, [&] {
      switch (kind) {
        case ContactKind::CollisionEnter:
          b->OnCollisionEnter(collision);
          break;
        case ContactKind::CollisionStay:
          b->OnCollisionStay(collision);
          break;
        case ContactKind::CollisionExit:
          b->OnCollisionExit(collision);
          break;
        default:
          throw std::invalid_argument("DeliverCollision needs a collision contact kind");
      }
    });
  }
}

// ================================================================ statistics

size_t Engine::behaviourCount() const {
  // Dead handles stay listed until the next compaction, so the list's size could be too high.
  return static_cast<size_t>(std::count_if(behaviours_.begin(), behaviours_.end(),
                                           [](const Ref<Behaviour>& r) { return r.Get(); }));
}

size_t Engine::nodeCount() const {
  size_t count = 0;
  // The comma expression counts the node and returns true to go on; the last argument includes
  // inactive nodes.
  ForEachNode([&](Node&) { return ++count, true; }, true);
  return count;
}

}  // namespace cr
