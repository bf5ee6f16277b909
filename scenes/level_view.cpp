/*
 * Seeds the headset's true rotation with a starting pitch and its present yaw, and only then
 * ensures an orientation service exists and attaches the follower to the eyes. A pitch override
 * must be in LevelHeadPitch before that call.
 */
#include "scenes/level_view.h"

#include "orientation/imu_rotation.h"
#include "orientation/imu_rotation_follower.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/headset/headset.h"

namespace scenes {

std::optional<float>& LevelHeadPitch() {
  static std::optional<float> pitch;
  return pitch;
}

void FollowTheFusedHead(cr::Scene& scene, cr::Node& eyes) {
  cr::Headset& headset = cr::Headset::Instance();
  // DeltaAngle gives the signed turn from 0, so an Euler reading of 340 degrees becomes -20.
  const float pitch =
      LevelHeadPitch().value_or(cr::DeltaAngle(0, cr::EulerAngles(eyes.transform().rotation()).x));
  const float yaw = cr::Headset::YawDegrees(headset.TrueHeadRotation());
  headset.SetTrueHeadRotation(cr::Euler(pitch, yaw, 0));
  cr::LogDebug("Level view: the head starts at pitch {:.1f}, yaw {:.1f} degrees", pitch, yaw);

  // One service for the process: a level loaded after another scene with the service keeps
  // that one.
  if (scene.engine().FindObjectOfType<cr::IMURotation>() == nullptr) {
    scene.CreateNode("IMURotation").AddComponent<cr::IMURotation>();
  }
  eyes.AddComponent<cr::IMURotationFollower>();
}

}  // namespace scenes
