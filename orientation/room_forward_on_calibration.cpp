/*
 * Passes each successful calibration's rotation to the orientation service as the new base and
 * logs the yaw that results. Start subscribes when a calibration instance exists, and OnDestroy
 * removes that subscription.
 */
#include "orientation/room_forward_on_calibration.h"

#include <fmt/format.h>

#include "calibration/t_pose_calibration.h"
#include "orientation/imu_rotation.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

void RoomForwardOnCalibration::Start() {
  if (auto* calibration = TPoseCalibration::Instance()) {
    calibration_ = Ref<TPoseCalibration>(calibration);
    calibration->onSuccess += Delegate<void(Quat)>::FromCallable(
        this, [this](Quat rotation) { OnCalibrationSuccess(rotation); });
  }
}

void RoomForwardOnCalibration::OnDestroy() {
  if (auto* calibration = calibration_.Get()) calibration->onSuccess.RemoveTarget(this);
}

void RoomForwardOnCalibration::OnCalibrationSuccess(Quat rotation) {
  IMURotation& imu = IMURotation::Instance();
  imu.SetBaseRotation(rotation);
  // The base is read back because it differs from the argument: the head's present rotation has
  // been divided out and only yaw kept.
  Log(fmt::format("Room base rotation set at calibration: yaw {:.1f} degrees {}",
                  DeltaAngle(0, EulerAngles(imu.baseRotation).y),
                  IMURotation::Describe(imu.baseRotation)));
}

}  // namespace cr
