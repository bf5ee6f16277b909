#pragma once
// The engine, and the engine layer in one include: the scene objects, the frame loop and the
// services behaviours reach through static-style calls (Time::, Input::, Random::, Prefs::,
// SceneManager::, Application::, and the free functions below).
//
// Where each job of the engine lives: the frame loop in frame_loop.cpp, creation, waking and
// destruction of objects in object_lifecycle.cpp, scene loading in scene_loading.cpp,
// finding nodes in finding.cpp, systems in systems.cpp, contact delivery in
// contact_delivery.cpp, error isolation in error_isolation.cpp.
//
// One frame (Engine::RunFrame), in this order:
//   1. AdvanceTime: the frame time is clamped to 1/3 s and multiplied by the time scale.
//   2. ReadInput: key and pointer edges of this frame.
//   3. RunPhysicsSteps: while 0.02 s of scaled time has accumulated: pending Starts, every
//      enabled behaviour's FixedUpdate, one physics step, its contact events, then the
//      routines waiting for a physics step.
//   4. RunUpdate: pending Starts, then every enabled behaviour's Update in creation order.
//   5. ResumeFrameRoutines: routines waiting for the next frame, for time or a condition.
//   6. AdvanceAnimation: controllers and players advance; animation events fire.
//   7. RunLateUpdate.
//   8. Render (windowed runs only).
//   9. ResumeEndOfFrameRoutines.
//  10. ApplyDestructionAndSceneLoads: deferred destruction, delayed destructions that are
//      due, and scene loads take effect.
// An exception thrown out of any callback is caught, logged at error level as
// "<node name>/<TypeName>: <what>", and the frame goes on with the next callback.
//
// The engine and its objects belong to the thread that runs the frames.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/engine/app.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/component.h"
#include "platform/engine/config_assets.h"
#include "platform/engine/contact.h"
#include "platform/engine/handle.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/node.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/system.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"
#include "platform/engine/type_name.h"

namespace cr {

struct EngineOptions {
  double fixedDeltaTime = 0.02;
  uint64_t seed = 0;
  HostKind host = HostKind::Desktop;
  // System language; unset: from the environment (LC_ALL, LC_MESSAGES, LANG).
  std::optional<SystemLanguage> language;
  // Settings file; empty: settings live in memory only (the default for tests).
  std::filesystem::path settingsFile;
  // Assets folder; empty: cr::FindAssetsDir() (next to the program, install prefix,
  // source tree).
  std::filesystem::path assetsDir;
  // True when a window renders (step 8 runs); headless runs leave it false.
  bool rendering = false;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine behaviours talk to: the most recently created one that still lives.
  // Throws std::logic_error when there is none.
  static Engine& Current();
  static Engine* TryCurrent();

  // ---- the frame loop
  void RunFrame(double frameSeconds);
  bool inFrame() const { return inFrame_; }

  // ---- services
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  InputState& input() { return input_; }
  RandomGenerator& random() { return random_; }
  Settings& settings() { return settings_; }
  ConfigAssets& configAssets() { return configAssets_; }
  ApplicationState& application() { return app_; }
  RoutineScheduler& routines() { return routines_; }
  SceneList& scenes() { return sceneList_; }
  const EngineOptions& options() const { return options_; }
  void SetRendering(bool on) { options_.rendering = on; }

  // ---- systems (system.h), called in the order added
  EngineSystem& AddSystem(std::unique_ptr<EngineSystem> system);
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    return static_cast<T&>(AddSystem(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& s : systems_) {
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    }
    return nullptr;
  }

  // ---- objects
  // A new active node: a root of the active scene, or a child of parent (at its origin).
  Node& CreateNode(std::string name, Node* parent = nullptr);
  // Clones a template (template.h) at a world position and rotation.
  Node& Instantiate(const Template& source, Vec3 position, Quat rotation, Node* parent = nullptr);
  // Clones a template as a child of parent (or a root) with the builder's own placement.
  Node& Instantiate(const Template& source, Node* parent = nullptr);
  // Destroys a node (with its children) or a component at the end of the frame, or
  // `delay` seconds of game time later. Destroying a Transform destroys its node.
  void Destroy(Object& object, float delay = 0);
  // Moves a node (detached from its parent, keeping its world placement) to the
  // persistent scene, which survives scene changes.
  void DontDestroyOnLoad(Node& node);

  // While a BuildScope lives, new components wait with Awake/OnEnable until the outermost
  // scope ends; then they wake in creation order. Scene loads and Instantiate use it.
  class BuildScope {
   public:
    explicit BuildScope(Engine& engine);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  // ---- moved nodes: mirrors of placements (the physics world) follow only what moved.
  // Once TrackMoves was called, every node whose transform, parent or layer changes is
  // listed once until the list is taken; a node's children moved with it.
  void TrackMoves() { trackMoves_ = true; }
  // A component that mirrors its node's placement (a collider, a rigid body) counts itself
  // in (+1) and out (-1) here, so that moves of subtrees without one are not listed.
  void CountMirror(Node& node, int delta) {
    for (Node* n = &node; n; n = n->parent_) n->mirrors_ += delta;
  }
  void MarkMoved(Node& node) {
    if (!trackMoves_ || node.moveListed_ || node.mirrors_ == 0) return;
    node.moveListed_ = true;
    moved_.emplace_back(&node);
  }
  // Hands over the topmost of the nodes listed since the last call (the others moved with
  // them), replacing out's contents; nodes destroyed since are left out.
  void TakeMovedNodes(std::vector<Ref<Node>>& out);

  // ---- finding (active nodes of the active and the persistent scene, unless told)
  Node* Find(std::string_view nameOrPath) const;  // "Name" anywhere, or "/Root/Child"
  Node* FindWithTag(std::string_view tag) const;
  std::vector<Node*> FindNodesWithTag(std::string_view tag) const;
  // Visits nodes depth first (creation order); stops when visit returns false.
  void ForEachNode(const std::function<bool(Node&)>& visit, bool includeInactive = false) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    ForEachNode([&](Node& n) { return !(found = n.GetComponent<T>()); }, includeInactive);
    return found;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachNode(
        [&](Node& n) {
          for (T* t : n.GetComponents<T>()) out.push_back(t);
          return true;
        },
        includeInactive);
    return out;
  }
  // The T in the loaded scenes, or a new one on a new root node named after the class
  // (moved to the persistent scene when surviveSceneChanges).
  template <class T>
  T& FindOrCreateSingleton(bool surviveSceneChanges = false) {
    if (T* t = FindObjectOfType<T>()) return *t;
    Node& n = CreateNode(TypeNameOf<T>());
    T& t = n.AddComponent<T>();
    if (surviveSceneChanges) DontDestroyOnLoad(n);
    return t;
  }

  // ---- scenes (scene.h)
  void LoadScene(int index);              // at step 10, or at once outside a frame
  bool LoadScene(std::string_view name);  // false (and an error line) for unknown names
  std::shared_ptr<SceneLoad> LoadSceneAsync(int index);
  void ReloadScene();
  Scene& activeScene() { return *active_; }
  int activeSceneIndex() const { return active_->buildIndex(); }
  Scene& persistentScene() { return *persistent_; }
  double sceneLoadTime() const { return sceneLoadTime_; }
  Event<int> onSceneLoaded;  // the new active scene's index

  // ---- application (app.h)
  void Quit() { app_.quitRequested = true; }
  bool quitRequested() const { return app_.quitRequested; }
  // Pauses or resumes: every enabled behaviour gets OnApplicationPause(paused).
  void SetApplicationPaused(bool paused);
  // Sends OnApplicationQuit to every enabled behaviour (once; the destructor does it if
  // nobody did).
  void NotifyQuit();

  // ---- contacts (called by the physics system, contact.h)
  void DeliverTrigger(Node& receiver, ContactKind kind, ColliderBase& other);
  void DeliverCollision(Node& receiver, ContactKind kind, const Collision& collision);

  // ---- error isolation
  // Runs f, catching and logging anything it throws as "<node>/<TypeName>: <what>".
  template <class F>
  void Guard(const Component& owner, F&& f) noexcept {
    try {
      f();
    } catch (const std::exception& e) {
      ReportError(owner, e.what());
    } catch (...) {
      ReportError(owner, "unknown exception");
    }
  }
  void ReportError(const Component& owner, std::string_view what) noexcept;
  int64_t errorCount() const { return errorCount_; }

  // ---- statistics
  size_t behaviourCount() const;
  size_t nodeCount() const;

 private:
  friend class Node;
  friend class Component;
  friend class Transform;
  friend class Behaviour;

  // The ten steps of RunFrame.
  void AdvanceTime(double frameSeconds);
  void ReadInput();
  void RunPhysicsSteps();
  void RunUpdate();
  void ResumeFrameRoutines();
  void AdvanceAnimation();
  void RunLateUpdate();
  void Render();
  void ResumeEndOfFrameRoutines();
  void ApplyDestructionAndSceneLoads();

  void RunPendingStarts();
  template <void (Behaviour::*Callback)()>
  void CallStarted(const std::vector<Ref<Behaviour>>& list, size_t count) noexcept;
  // Calls f on every system in the order added; a throw is logged as "<Name>: <what>".
  template <class F>
  void ForEachSystem(const char* hook, F&& f) noexcept {
    for (size_t i = 0; i < systems_.size(); ++i) {
      EngineSystem& s = *systems_[i];
      try {
        f(s);
      } catch (const std::exception& e) {
        ReportSystemError(s, hook, e.what());
      } catch (...) {
        ReportSystemError(s, hook, nullptr);
      }
    }
  }
  // Logs a system's failure in a hook; what is null for a throw that is no std::exception.
  void ReportSystemError(const EngineSystem& system, const char* hook, const char* what) noexcept;
  // Makes engine the current one; returns the one that was.
  static Engine* MakeCurrent(Engine* engine);
  void OnComponentAttached(Component& c);
  void Refresh(Component& c);
  void RefreshSubtree(Node& n);
  void AwakePending();
  void DestroyNodeNow(Node& n);
  void DestroyComponentNow(Component& c);
  void RunDestruction(Node& n);
  void CollectSubtree(Node& n, std::vector<Node*>& out);
  std::unique_ptr<Node> DetachNode(Node& n);
  void ApplyDestruction();
  void ApplySceneLoads();
  void SwitchScene(int index);
  void UnloadScene(Scene& scene);
  void CompactLists();

  EngineOptions options_;
  Clock clock_;
  InputState input_;
  RandomGenerator random_;
  Settings settings_;
  ConfigAssets configAssets_;
  ApplicationState app_;
  RoutineScheduler routines_;
  SceneList sceneList_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;

  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  double sceneLoadTime_ = 0;

  std::vector<Ref<Behaviour>> behaviours_;  // creation order
  // The behaviours whose class has its own FixedUpdate / Update / LateUpdate, in creation
  // order: the frame loop walks only these.
  std::vector<Ref<Behaviour>> fixedUpdaters_;
  std::vector<Ref<Behaviour>> updaters_;
  std::vector<Ref<Behaviour>> lateUpdaters_;
  std::vector<Ref<Behaviour>> pendingStart_;
  std::vector<Ref<Component>> pendingAwake_;  // held back by a BuildScope
  int buildDepth_ = 0;

  struct PendingDestroy {
    Ref<Object> target;
    double due;
  };
  std::vector<PendingDestroy> destroyQueue_;
  struct PendingLoad {
    int index;
    std::shared_ptr<SceneLoad> op;  // null for LoadScene
  };
  std::vector<PendingLoad> loadQueue_;

  bool trackMoves_ = false;
  std::vector<Ref<Node>> moved_;

  double physicsAccumulator_ = 0;
  double startWall_ = 0;
  bool inFrame_ = false;
  bool quitNotified_ = false;
  int64_t errorCount_ = 0;
  size_t deadRefs_ = 0;
};

// ---- static-style helpers on the current engine
Node& CreateNode(std::string name, Node* parent = nullptr);
Node& Instantiate(const Template& source, Vec3 position, Quat rotation, Node* parent = nullptr);
Node& Instantiate(const Template& source, Node* parent = nullptr);
void Destroy(Object& object, float delay = 0);
void Destroy(Object* object, float delay = 0);  // nullptr: nothing
template <class T>
void Destroy(const Ref<T>& object, float delay = 0) {
  Destroy(static_cast<Object*>(object.Get()), delay);
}
void DontDestroyOnLoad(Node& node);
Node* Find(std::string_view nameOrPath);
Node* FindWithTag(std::string_view tag);
std::vector<Node*> FindNodesWithTag(std::string_view tag);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Engine::Current().FindObjectsOfType<T>(includeInactive);
}
template <class T>
T& FindOrCreateSingleton(bool surviveSceneChanges = false) {
  return Engine::Current().FindOrCreateSingleton<T>(surviveSceneChanges);
}

}  // namespace cr
