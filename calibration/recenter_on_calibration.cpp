#include "calibration/recenter_on_calibration.h"

#include "calibration/t_pose_calibration.h"
#include "platform/core/log.h"
#include "platform/headset/headset.h"

namespace cr {

void RecenterOnCalibration::Start() {
  if (auto* calibration = FindObjectOfType<TPoseCalibration>()) {
    calibration_ = Ref<TPoseCalibration>(calibration);
    calibration->onSuccess +=
        Delegate<void(Quat)>::FromCallable(this, [this](Quat) { OnCalibrationSuccess(); });
  }
}

void RecenterOnCalibration::OnDestroy() {
  if (auto* calibration = calibration_.Get()) calibration->onSuccess.RemoveTarget(this);
}

void RecenterOnCalibration::OnCalibrationSuccess() {
  Log("RecenterOnCalibration looks for the headset platforms' recenter operations at run "
      "time; a project built for one headset platform should call its recenter directly");
  // The desktop headset stands in for the primary platform, which is always present here,
  // so the secondary one is never tried.
  Headset::Instance().RecenterPose();
}

void OnCalibRecenter::OnEnable() {
  if (auto* calibration = tPoseCalibration.Get()) {
    calibration->onSuccess +=
        Delegate<void(Quat)>::FromCallable(this, [this](Quat) { OnCalibrationSuccess(); });
  }
}

void OnCalibRecenter::OnDisable() {
  if (auto* calibration = tPoseCalibration.Get()) calibration->onSuccess.RemoveTarget(this);
}

void OnCalibRecenter::OnCalibrationSuccess() { Headset::Instance().RecenterPose(); }

}  // namespace cr
