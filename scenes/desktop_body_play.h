#pragma once
// Body play at a desktop: the player drives the simulated person in front of the simulated
// sensor through its live targets, and the tracked body does the rest on the same road a
// real sensor's skeleton takes (tracking engine, manager, current user, calibration, figure,
// hand nodes).
//
//   mouse            the active hand reaches for the point under the pointer, as far as the
//                    arm reaches (a fast flick of the mouse is a fast hand)
//   left button      closes the active hand (grip)
//   Tab              switches the active hand
//   W A S D, arrows  a step forward, left, back or right, within the sensor's view
//   T (held)         the T-pose, to calibrate
//   F1               shows or hides the keys
//
// The person keeps to its motion script (walking in, the first calibration) until the
// pointer first moves or a key of the above is used. Only in a window, unless told
// otherwise; a tracking engine that refuses the simulator's keys ends it quietly.

#include <optional>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"
#include "scenes/level_player.h"

namespace cr {
class SkeletonAvatar;
class UIText;
}  // namespace cr

namespace scenes {

class DesktopBodyPlay : public cr::Behaviour {
  CR_TYPE_NAME(DesktopBodyPlay)
 public:
  cr::Ref<cr::SkeletonAvatar> avatar;
  cr::Ref<cr::UIText> help;  // the keys, shown with F1
  cr::Ref<cr::UIText> hint;  // the active hand and where the keys are
  bool onlyInWindow = true;
  float stepLength = 0.25f;  // metres per step key
  HandSide activeHand = HandSide::Right;

  static constexpr const char* kHelpText =
      "Mouse: the active hand reaches for the pointer (as far as the arm goes)\n"
      "Left button: close the active hand (grip)\n"
      "Tab: switch the active hand\n"
      "W A S D or arrows: step forward, left, back, right\n"
      "T (hold): T-pose to calibrate\n"
      "V: the overview or your own eyes\n"
      "F1: show or hide these keys";

  void Start() override;
  void Update() override;

  // The scene point the active hand was last sent to, if any.
  std::optional<cr::Vec3> lastHandTarget() const { return lastTarget_; }
  bool engaged() const { return engaged_; }

 private:
  int PersonId() const;
  bool Send(const std::string& field, const std::string& value);
  void AimActiveHand(const cr::SkeletonAvatar& figure);
  void StepBody(const cr::SkeletonAvatar& figure, cr::Vec3 step);
  void ShowHint();

  std::optional<cr::Vec2> lastPointer_;
  std::optional<cr::Vec3> lastTarget_;
  bool engaged_ = false;
  bool refused_ = false;
  bool tPose_ = false;
};

// The body play with its help overlay, driving the figure's person.
void AddDesktopBodyPlay(cr::Scene& scene, cr::SkeletonAvatar& avatar);

}  // namespace scenes
