#pragma once
// The simulated person's body as the sensor-mode autoplay player moves it: each hand goes in
// a straight line towards its goal at a person's speed, held within the arm's reach of its
// shoulder, and the simulated tracking engine gets the hand's place as a live target (sensor
// space, from the figure's placement of the scene). Steps move the body, grips close the
// hands, a motion script plays what live targets cannot (the T-pose). The tracked figure
// that comes back from the sensor is where the game sees the hands.

#include <array>
#include <optional>
#include <string>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "scenes/level_player.h"

namespace cr {
class SkeletonAvatar;
}

namespace scenes {

class SensorBody {
 public:
  // Metres per second: an arm moving at ease (below the 4 cm between two sensor frames that
  // make a touch a swing), and a swing.
  static constexpr float kEase = 0.8f;
  static constexpr float kSwing = 3.6f;
  static constexpr float kArrived = 0.01f;

  explicit SensorBody(cr::Ref<cr::SkeletonAvatar> avatar) : avatar_(avatar) {}

  // A tracked figure and a simulated engine that takes the body's keys.
  bool Ready() const;
  cr::Vec3 Shoulder(HandSide side) const;
  cr::Vec3 Hand(HandSide side) const;  // where the tracked hand is
  float ArmLength(HandSide side) const;
  // Whether the hand reaches the point from where the body stands.
  bool Reaches(HandSide side, cr::Vec3 point) const;

  // The hand heads for `goal` at `speed`; true once it is there (or as near as the arm goes).
  bool MoveHand(HandSide side, cr::Vec3 goal, float speed = kEase);
  void Grip(HandSide side, float grip);
  // The body steps so that its waist comes to stand `offset` (x, z) from where it was placed.
  void StepTo(cr::Vec3 offset);
  cr::Vec3 stepped() const { return stepped_; }
  // Whether the body stands where the last step took it.
  bool AtStance() const;
  // Whether the hand would reach the point with the body standing `stance` from its place.
  bool ReachesFrom(HandSide side, cr::Vec3 point, cr::Vec3 stance) const;
  // Hands the body to a motion script (live targets cleared), e.g. "tpose 3; stand".
  void PlayScript(const std::string& script);

  // Advances the hands by one frame and tells the engine.
  void Update(float dt);

  bool refused() const { return refused_; }

 private:
  struct HandMotion {
    std::optional<cr::Vec3> at;  // the live target now (scene)
    cr::Vec3 goal{0};
    float speed = kEase;
    std::optional<cr::Vec3> sent;
  };
  bool Send(const std::string& field, const std::string& value);
  cr::Vec3 Clamp(HandSide side, cr::Vec3 point) const;

  cr::Ref<cr::SkeletonAvatar> avatar_;
  std::array<HandMotion, 2> hands_;
  std::optional<cr::Vec3> torsoStart_;  // the tracked torso when the first step was taken
  cr::Vec3 stepped_{0};                 // where the body is to stand, from where it was placed
  cr::Vec3 standing_{0};                // where it stands
  bool refused_ = false;
};

}  // namespace scenes
