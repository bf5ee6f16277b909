#pragma once
// The calibration screen that hangs before the player's eyes in the tracked scenes: the
// sensor's mirrored colour picture with the player painted red over it, the calibration's
// progress text, the controller's calibration bar, and the panel shown while the sensor
// connection is lost; with the sensor connection monitor and the picture maker beside it.

namespace cr {
class Node;
class Scene;
}  // namespace cr

namespace scenes {

struct CalibrationScreen {
  // Distance of the screen in front of the eyes, and its width (metres); the pictures keep
  // the sensor's 4:3.
  static constexpr float kDistance = 1.2f;
  static constexpr float kWidth = 0.8f;
  static constexpr const char* kConnectionLostText = "SENSOR CONNECTION LOST";
};

// Builds the screen under the camera rig `eyes` (the node whose camera the player looks
// through).
void BuildCalibrationScreen(cr::Scene& scene, cr::Node& eyes);

}  // namespace scenes
