// Scene loads: queued by index or name (at once outside a frame), in the background with
// a held activation, and applied at the end of the frame.
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

// An index missing from the list is refused here and not queued. During a frame the load only
// waits in loadQueue_, so the running scene stays in place until ApplySceneLoads.
void Engine::LoadScene(int index) {
  if (!sceneList_.Find(index)) {
    LogError("Scene {} is not in the scene list", index);
    return;
  }
  loadQueue_.push_back({index, nullptr});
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

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int index) {
  auto op = std::make_shared<SceneLoad>(index);
  if (!sceneList_.Find(index)) {
    LogError("Scene {} is not in the scene list", index);
    // Callers get an object even for an unknown index: isDone() is true at once while progress()
    // stays 0.
    op->done_ = true;
    return op;
  }
  // Unlike LoadScene, this does not drain the queue, even outside a frame.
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
    // Copied and erased before the switch: the erase ends the reference, and a builder that asks
    // for another scene can append to the queue during SwitchScene.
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
  // Cleared before any node goes, so code run by the destruction already sees isLoaded() as false.
  // The loop below relies on DestroyNodeNow taking the node out of roots_.
  scene.loaded_ = false;
  while (!scene.roots_.empty()) DestroyNodeNow(*scene.roots_.back());
}

void Engine::SwitchScene(int index) {
  const SceneEntry* entry = sceneList_.Find(index);
  if (!entry) return;
  UnloadScene(*active_);
  active_ = std::make_unique<Scene>(*this, index, entry->name);
  sceneLoadTime_ = clock_.time;
  {
    BuildScope scope(*this);
    // A throwing builder does not undo the switch: the error is counted, and the scene is still
    // marked loaded and announced.
    try {
      if (entry->build) entry->build(*active_);
    } catch (const std::exception& e) {
      ++errorCount_;
      LogError("Scene {}: {}", entry->name, e.what());
    }
  }
  active_->loaded_ = true;
  CompactLists();
  ForEachSystem("SceneChanged", [&](EngineSystem& s) { s.SceneChanged(*this); });
  onSceneLoaded(index);
}

}  // namespace cr
