#pragma once
// The level's presentation helpers: the enemy signs show their names in the interface
// language on a caption board cut to the words (and a small figure of the enemy above), the
// one audio listener of the run rides on the eyes, and the headset's field of view is held.

#include <string_view>

#include "platform/engine/behaviour.h"

namespace cr {
class Engine;
class Node;
class Scene;
}  // namespace cr

namespace scenes {

// The enemy kinds' sign boards, by the sign node's name, with their language key.
struct SignKind {
  const char* node;
  const char* key;
};
inline constexpr SignKind kEnemySigns[] = {{"ImpTablet", "SignMonster"},
                                           {"monkeyTablet", "SignMonkey"},
                                           {"ZOmbieTablet", "SignZombie"},
                                           {"helicopterTablet", "SignHelicopter"}};

// The first node of that name, hidden ones included (the game's part of the level waits
// hidden behind the menu while the level is built).
cr::Node* FindEvenHidden(cr::Engine& engine, std::string_view name);

// Turns a sign board (a board with a coloured square on it) into a localised caption: the
// square becomes a board showing the texture of `key` in the loaded language, its width
// cut to the words of each language, with a small figure of the enemy above it. `viewer`
// decides which face is the front.
void DressSign(cr::Node& sign, const char* key, const cr::Node* viewer);

// Keeps its node (with the audio listener) at the main camera, found again after a scene
// change.
class EarsOnTheEyes : public cr::Behaviour {
  CR_TYPE_NAME(EarsOnTheEyes)
 public:
  void LateUpdate() override;

 private:
  cr::Ref<cr::Node> eyes_;
};

// All of the above in the level `scene`.
void AddLevelPresentation(cr::Scene& scene);

}  // namespace scenes
