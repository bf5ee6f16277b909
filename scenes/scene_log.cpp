/*
 * Hooks a handler to the engine's scene-loaded event that looks up the new index and logs it with
 * its name, or "?" when the list has no such entry.
 */
#include "scenes/scene_log.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace scenes {

namespace {
void LogScene(int index) {
  const cr::SceneEntry* entry = cr::Engine::Current().scenes().Find(index);
  cr::Log("Scene {} {}", index, entry ? entry->name : std::string("?"));
}
}  // namespace

void LogSceneChanges(cr::Engine& engine) {
  engine.onSceneLoaded.Add(cr::Event<int>::Handler::Bind<&LogScene>());
}

}  // namespace scenes
