#include "scenes/scene_order.h"

#include "scenes/calibration_scene.h"

namespace scenes {

const std::vector<SceneDefinition>& SceneOrder() {
  static const std::vector<SceneDefinition> order = {
      {"level", BuildLevel},
      {CalibrationScene::kName, BuildCalibrationScene},
  };
  return order;
}

}  // namespace scenes
