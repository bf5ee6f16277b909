#pragma once
// The list of scenes: one builder per scene, each in its own file; the order here gives the
// scene indices the menus load by. A new scene adds its builder's declaration and one line
// to SceneOrder().

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene.h"

namespace scenes {

struct SceneDefinition {
  std::string name;  // the short name (--scene NAME)
  cr::SceneBuilder build;
};

const std::vector<SceneDefinition>& SceneOrder();
// The index of a scene by its short name; throws std::out_of_range for unknown names.
int SceneIndex(std::string_view name);

// The short names of the scenes the app's flow loads by index.
inline constexpr const char* kPrivacySceneName = "privacy";
inline constexpr const char* kLevelSceneName = "level";
inline constexpr const char* kCardboardLevelSceneName = "level-cardboard";
inline constexpr const char* kCardboardPrivacySceneName = "privacy-cardboard";

// The game level: the diorama around the player with the road, the traps' places, the
// shop, the wave button and the enemies' exits.
void BuildLevel(cr::Scene& scene);

}  // namespace scenes
