// The engine itself: which one is current, setting it up and tearing it down, the
// application notifications and the counts.
#include "platform/engine/engine.h"

#include <chrono>
#include <stdexcept>

#include "platform/core/paths.h"

namespace cr {

namespace {
// Live engines, oldest first; the newest is the current one, except that an engine running
// a frame (or being torn down) is current while it does.
std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}
Engine* g_current = nullptr;

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Returns the previous engine so that a caller can put it back afterwards, which lets one engine
// work inside another's callbacks.
Engine* Engine::MakeCurrent(Engine* engine) {
  Engine* was = g_current;
  g_current = engine;
  return was;
}

// Members are initialised in declaration order: options_ comes first because the others read it,
// not the moved-from parameter, and clock_ exists before routines_ is given it.
Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      settings_(options_.settingsFile.empty() ? Settings() : Settings(options_.settingsFile)),
      configAssets_(options_.assetsDir.empty() ? FindAssetsDir() : options_.assetsDir),
      routines_(clock_) {
  // A step that is zero, negative or NaN falls back to 0.02.
  clock_.fixedDeltaTime = options_.fixedDeltaTime > 0 ? options_.fixedDeltaTime : 0.02;
  app_.host = options_.host;
  app_.language = options_.language ? *options_.language : LanguageFromEnvironment();
  persistent_ = std::make_unique<Scene>(*this, -1, "DontDestroyOnLoad");
  persistent_->loaded_ = true;
  active_ = std::make_unique<Scene>(*this, -1, "Untitled");
  active_->loaded_ = true;
  startWall_ = WallSeconds();
  // Listed last: if anything above throws, the destructor does not run, and an earlier entry would
  // be left dangling.
  LiveEngines().push_back(this);
}

// Becomes current first, so static-style calls made by the callbacks below reach this engine.
// Routines are stopped a second time because teardown callbacks may have started new ones. Systems
// go last, after the scenes whose components may still use them.
Engine::~Engine() {
  Engine* outer = MakeCurrent(this);
  NotifyQuit();
  routines_.StopAll();
  if (active_) UnloadScene(*active_);
  if (persistent_) UnloadScene(*persistent_);
  routines_.StopAll();
  active_.reset();
  persistent_.reset();
  systems_.clear();
  std::erase(LiveEngines(), this);
  // If this engine was already current, restoring it would leave a dangling pointer; null makes
  // TryCurrent fall back to the newest live engine.
  MakeCurrent(outer == this ? nullptr : outer);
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

// ================================================================ application

void Engine::SetApplicationPaused(bool paused) {
  if (app_.paused == paused) return;
  app_.paused = paused;
  // The count is taken up front, so behaviours created by these callbacks are not notified.
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i].Get();
    if (b && b->live_) Guard(*b, [b, paused] { b->OnApplicationPause(paused); });
  }
}

void Engine::NotifyQuit() {
  if (quitNotified_) return;
  // Set before the loop, so a callback that calls NotifyQuit again returns at once.
  quitNotified_ = true;
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i].Get();
    if (b && b->live_) Guard(*b, [b] { b->OnApplicationQuit(); });
  }
}

// ================================================================ statistics

size_t Engine::behaviourCount() const {
  // Handles of destroyed behaviours can still be in the list, so its size alone would count too
  // many.
  return static_cast<size_t>(std::count_if(behaviours_.begin(), behaviours_.end(),
                                           [](const Ref<Behaviour>& r) { return r.Get(); }));
}

size_t Engine::nodeCount() const {
  size_t count = 0;
  ForEachNode([&](Node&) { return ++count, true; }, true);
  return count;
}

}  // namespace cr
