#pragma once
// The calibration room: the tracking manager and the current user, the T-pose calibration
// with its on-screen feedback, recentring on success, the stored body calibration and the
// player's stick figure standing in front of the camera.

#include "platform/engine/math.h"

namespace cr {
class Scene;
}

namespace scenes {

struct CalibrationScene {
  static constexpr const char* kName = "calibration";
  // Seconds the pose must be held.
  static constexpr float kCalibrationTime = 2.0f;
  // Where the waist of the figure is pinned after calibration (height and depth).
  static constexpr cr::Vec3 kStartPoint{0.0f, 1.0f, 2.5f};
  // The player's eye point: the camera rig looks along +Z at the figure.
  static constexpr cr::Vec3 kCameraPosition{0.0f, 1.4f, 0.0f};
};

void BuildCalibrationScene(cr::Scene& scene);

}  // namespace scenes
