#pragma once
// The calibration room: the tracking manager and the current user, the T-pose calibration
// with its on-screen feedback, recentring on success, the stored body calibration, the
// player's stick figure standing in front of the camera with the humanoid beside it, and
// the view turned by the head's orientation, whose room forward the calibration fixes.

#include "platform/engine/math.h"

namespace cr {
class Scene;
}

namespace scenes {

struct CalibrationScene {
  static constexpr const char* kName = "calibration";
  // Seconds the pose must be held.
  static constexpr float kCalibrationTime = 2.0f;
  // Where the waist of the figure is pinned after calibration (height and depth): far enough
  // for the whole body, feet included, to stand in the view of the eyes below.
  static constexpr cr::Vec3 kStartPoint{0.0f, 1.0f, 2.8f};
  // The player's eye point: the camera rig looks along +Z at the figure.
  static constexpr cr::Vec3 kCameraPosition{0.0f, 1.4f, 0.0f};
  // The humanoid stands this far beside the figure (to the camera's right).
  static constexpr cr::Vec3 kHumanoidBeside{0.9f, 0.0f, 0.0f};
};

void BuildCalibrationScene(cr::Scene& scene);

}  // namespace scenes
