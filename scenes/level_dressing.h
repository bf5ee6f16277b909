#pragma once
// The game level's look, laid over the built diorama without moving any of its nodes: the
// sun casts shadows over the whole table (so a hand's shadow shows how high it is), the
// eyes clear to a sky gradient, and distant things fade into a haze of the horizon's
// colour. The look lasts while the level is loaded; the next scene starts from the
// renderer's defaults.

#include "platform/engine/behaviour.h"
#include "platform/render/render_list.h"

namespace cr {
class Scene;
}  // namespace cr

namespace scenes {

// Holds the level's sky, fog and shadow square in the renderer's settings from its Awake
// until it is destroyed.
class LevelEnvironment : public cr::Behaviour {
  CR_TYPE_NAME(LevelEnvironment)
 public:
  cr::RenderEnvironment environment;

  void Awake() override;
  void OnDestroy() override;
};

// The look of the level in `scene`, once its view, light and diorama are built.
void DressLevel(cr::Scene& scene);

}  // namespace scenes
