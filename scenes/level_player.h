#pragma once
// The player's body in the sensor-mode level: the tracking manager, the current user, the
// T-pose calibration with its on-screen feedback, recentring and the stored body
// calibration, and the player's stick figure standing at the play spot, its waist pinned
// there by each calibration. Each hand joint of the figure carries a hand node: the hand
// model with its fingers (curled by the grip pressure), a trigger volume and the two speed
// probes. The right hand is the touch hand, the left the slam hand; BuildPlayerHand is where
// a hand gets the behaviour of its role.
//
// The hand's road adds no frame: the tracking manager, the figure and the hands update in
// that order within one frame, and a hand node copies its joint's placement exactly.
//
// With the tracking engine (not a sensor box), the scene link tells the simulated engine
// where the scene lies, and in a window the desktop player drives the simulated person with
// the mouse and keys.

#include "platform/engine/math.h"

namespace cr {
class Node;
class Scene;
class SkeletonAvatar;
}  // namespace cr

namespace scenes {

enum class HandRole { Touch, Slam };
enum class HandSide { Left, Right };

struct LevelPlayer {
  // The floor point the player stands on, in the notch of the table behind the castle.
  static constexpr cr::Vec3 kPlaySpot{0.0f, 0.0f, 0.0f};
  // Where a calibration pins the waist (only its height and depth count).
  static constexpr cr::Vec3 kWaist{0.0f, 1.0f, 0.0f};
  // Seconds the T-pose must be held.
  static constexpr float kCalibrationTime = 2.0f;
  static constexpr HandRole kRightHandRole = HandRole::Touch;
  static constexpr HandRole kLeftHandRole = HandRole::Slam;
  // Node names of the hands.
  static constexpr const char* kRightHandName = "RightHand";
  static constexpr const char* kLeftHandName = "LeftHand";
};

// Everything above, built into the level being loaded.
void BuildLevelPlayer(cr::Scene& scene);

// One hand node following the figure's hand joint, with its model, fingers, trigger and
// probes; `role` is the hand's part in the game.
cr::Node& BuildPlayerHand(cr::Scene& scene, cr::SkeletonAvatar& avatar, HandSide side,
                          HandRole role);

}  // namespace scenes
