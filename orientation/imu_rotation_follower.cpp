#include "orientation/imu_rotation_follower.h"

#include "orientation/imu_rotation.h"
#include "platform/headset/headset.h"

namespace cr {

void IMURotationFollower::Start() {
  imuRotation_ = Ref<IMURotation>(&IMURotation::Instance());
  // The window's head stand-in must not turn this camera behind the fusion's back.
  Headset::Instance().HoldCameraForFusedHead();
  holdsCamera_ = true;
}

void IMURotationFollower::OnDestroy() {
  if (holdsCamera_) Headset::Instance().ReleaseCameraForFusedHead();
  holdsCamera_ = false;
}

void IMURotationFollower::LateUpdate() {
  if (const IMURotation* imu = imuRotation_.Get()) {
    node().transform().SetLocalRotation(imu->Rotation());
  }
}

}  // namespace cr
