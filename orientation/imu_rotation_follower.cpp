#include "orientation/imu_rotation_follower.h"

#include "orientation/imu_rotation.h"

namespace cr {

void IMURotationFollower::Start() { imuRotation_ = Ref<IMURotation>(&IMURotation::Instance()); }

void IMURotationFollower::LateUpdate() {
  if (const IMURotation* imu = imuRotation_.Get()) {
    node().transform().SetLocalRotation(imu->Rotation());
  }
}

}  // namespace cr
