#pragma once
// A development room that shows the enemies' models side by side, close up, in the
// level's light, sky and shadows: the monster, the monkey, the zombie and a hovering
// helicopter with its rotors turning. Nothing in it plays; it is for looking: every
// second one of them is struck, to show the hit feedback.

#include "platform/engine/behaviour.h"

namespace cr {
class Scene;
}

namespace scenes {

inline constexpr const char* kEnemyGallerySceneName = "enemies";

// Takes kStrike hit points off the shown enemies in turn, one every kEvery seconds.
class GalleryStrikes : public cr::Behaviour {
  CR_TYPE_NAME(GalleryStrikes)
 public:
  static constexpr float kHealth = 1000;
  static constexpr float kStrike = 7;
  static constexpr float kEvery = 0.5f;

  float next = kEvery;
  int turn = 0;

  void Update() override;
};

void BuildEnemyGallery(cr::Scene& scene);

}  // namespace scenes
