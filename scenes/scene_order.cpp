#include "scenes/scene_order.h"

namespace scenes {

const std::vector<SceneDefinition>& SceneOrder() {
  static const std::vector<SceneDefinition> order = {
      {"level", BuildLevel},
  };
  return order;
}

}  // namespace scenes
