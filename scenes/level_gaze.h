#pragma once
// The gaze of the no-sensor level. The gaze controller rides the player's eyes (the main
// camera, turned by the fused head: the phone's motion sensors, on a desktop the mouse):
//   - the dwell cursor in the middle of the view: a dim ring with a bright ring over it that
//     fills clockwise over the dwell (its skinned segments grow one after the other in the
//     fill animation "Take 001");
//   - the striking hand at the lower right of the view, whose swings "Hit1" to "Hit5" follow
//     the controller's integer "Hit" each time the hand shows;
//   - the gaze carrier of towers: it stays where the gaze meets the scene (a little inside
//     what it meets), so that a tower bought by dwell rides to where the player looks and is
//     set down on the ground looked at.
// The wave button's slam pad and the sell zone are tagged "Interactive" here, so that the
// gaze dwells on them instead of taking them for empty scene.

#include "platform/engine/behaviour.h"

namespace cr {
class Scene;
}

namespace scenes {

// Places the carrier where the gaze ray of its node meets the scene (the ray of the gaze
// controller: same origin, direction, length and layers), kDepth beyond the surface.
class GazeCarrierFollower : public cr::Behaviour {
  CR_TYPE_NAME(GazeCarrierFollower)
 public:
  static constexpr float kDepth = 0.04f;
  cr::Ref<cr::Node> carrier;

  void FixedUpdate() override;
};

// On the striking hand: each time the hand shows, its swing starts again from rest, so
// the swing the controller picked plays even when it is the same as the last one.
class GazeSwing : public cr::Behaviour {
  CR_TYPE_NAME(GazeSwing)
 public:
  void OnEnable() override;
};

// Adds the gaze controller, its cursor, hand and tower carrier to the level's eyes. Call it
// after the level's menu is built: the controller presses a menu button after the button's
// own reset of each physics step.
void AddLevelGaze(cr::Scene& scene, cr::Node& eyes);

}  // namespace scenes
