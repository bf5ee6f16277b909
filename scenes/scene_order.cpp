#include "scenes/scene_order.h"

#include <stdexcept>

#include "scenes/calibration_scene.h"
#include "scenes/enemy_gallery.h"
#include "scenes/level_menu.h"
#include "scenes/privacy_scene.h"
#include "scenes/start_scene.h"

namespace scenes {

// The start scene goes on to the next index with the sensor, and to the no-sensor gate
// without it; each gate leads to its level.
const std::vector<SceneDefinition>& SceneOrder() {
  static const std::vector<SceneDefinition> order = {
      {kStartSceneName, BuildStartScene},
      {kPrivacySceneName, BuildPrivacyScene},
      {kLevelSceneName, BuildSensorLevel},
      {kCardboardLevelSceneName, BuildCardboardLevel},
      {kCardboardPrivacySceneName, BuildCardboardPrivacyScene},
      {CalibrationScene::kName, BuildCalibrationScene},
      {kEnemyGallerySceneName, BuildEnemyGallery},
  };
  return order;
}

int SceneIndex(std::string_view name) {
  const auto& order = SceneOrder();
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i].name == name) return static_cast<int>(i);
  }
  throw std::out_of_range("no scene named " + std::string(name));
}

}  // namespace scenes
