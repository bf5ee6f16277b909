/*
 * Puts an autoplay player into scenes as they load and keeps each player's tally of decisions. The
 * handler that InstallAutoplay registers matches the loaded scene's name and adds at most one
 * player component, on a new node.
 */
#include "scenes/autoplay_player.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "scenes/autoplay_consent.h"
#include "scenes/autoplay_gaze.h"
#include "scenes/autoplay_sensor.h"
#include "scenes/scene_order.h"

namespace scenes {

namespace {

void AddPlayer(int index) {
  cr::Engine& engine = cr::Engine::Current();
  const cr::SceneEntry* entry = engine.scenes().Find(index);
  if (entry == nullptr) return;
  // The node goes into the active scene, so the event must fire once the loaded scene is active.
  cr::Scene& scene = engine.activeScene();
  if (entry->name == kPrivacySceneName || entry->name == kCardboardPrivacySceneName) {
    scene.CreateNode("AutoplayConsent").AddComponent<AutoplayConsent>();
  } else if (entry->name == kLevelSceneName) {
    scene.CreateNode("SensorAutoplay").AddComponent<SensorAutoplay>();
  } else if (entry->name == kCardboardLevelSceneName) {
    scene.CreateNode("GazeAutoplay").AddComponent<GazeAutoplay>();
  }
}

}  // namespace

AutoplayOptions& CurrentAutoplayOptions() {
  static AutoplayOptions options;
  return options;
}

void InstallAutoplay(cr::Engine& engine) {
  engine.onSceneLoaded.Add(cr::Event<int>::Handler::Bind<&AddPlayer>());
  cr::Log("autoplay: playing by itself");
}

int AutoplayPlayer::Decisions(std::string_view kind) const {
  // The map's transparent comparator takes the view without building a string; an uncounted kind
  // gives 0 and adds no entry.
  const auto found = decisions_.find(kind);
  return found == decisions_.end() ? 0 : found->second;
}

void AutoplayPlayer::Decide(std::string_view kind, const std::string& text) {
  // A new kind starts at 0, so its first decision makes it 1.
  ++decisions_[std::string(kind)];
  cr::Log("autoplay: {}", text);
}

}  // namespace scenes
