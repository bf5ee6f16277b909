#pragma once
// A development room that shows the enemies' models side by side, close up, in the
// level's light, sky and shadows: the monster, the monkey, the zombie and a hovering
// helicopter with its rotors turning. Nothing in it plays; it is for looking.

namespace cr {
class Scene;
}

namespace scenes {

inline constexpr const char* kEnemyGallerySceneName = "enemies";

void BuildEnemyGallery(cr::Scene& scene);

}  // namespace scenes
