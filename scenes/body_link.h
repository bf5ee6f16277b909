#pragma once
// Where the tracked body meets the scene: the placement of sensor space in the level's
// scene that the player's figure uses (the calibration's sensor tilt and floor height, the
// figure's half turn and anchoring offset), turned around so that a scene point can be
// handed to the tracking engine as a sensor point.
//
// `SceneLink` publishes that placement and the level's named targets to the simulated
// tracking engine ("Simulator.SceneFrame", "Simulator.ScenePoint.<name>"), so that motion
// scripts can reach for "JustButton" in scene coordinates and still land on it after a new
// calibration or a change of layout. It writes when the placement changed, and once a second
// for an engine that started afresh; it goes quiet for good when the tracking engine refuses
// the keys (a real sensor).

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace cr {
class SkeletonAvatar;
}

namespace scenes {

// The sensor point (millimetres) the figure places at a scene point (metres).
cr::Vec3 SceneToSensor(const cr::SkeletonAvatar& avatar, cr::Vec3 scenePoint);
// The same as a matrix: sensor millimetres from scene metres.
cr::Mat4 SensorFromScene(const cr::SkeletonAvatar& avatar);
// The value of "Simulator.SceneFrame": the matrix's three rows of four numbers.
std::string SceneFrameValue(const cr::Mat4& sensorFromScene);

// The level's targets a hand reaches for, by node name.
const std::vector<std::string>& LevelTargetNames();

class SceneLink : public cr::Behaviour {
  CR_TYPE_NAME(SceneLink)
 public:
  cr::Ref<cr::SkeletonAvatar> avatar;
  std::vector<std::string> pointNames = LevelTargetNames();

  void Update() override;

  // Whether the tracking engine took the last placement.
  bool published() const { return published_; }

 private:
  bool Write(const std::string& key, const std::string& value);
  void PublishPoints();

  std::optional<cr::Mat4> last_;
  float sinceWritten_ = 0;
  bool published_ = false;
  bool refused_ = false;
};

}  // namespace scenes
