/*
 * Subscribes to the calibration's success event in Start and, on each success, turns the
 * correction node by the yaw between gaze and body; OnDestroy unsubscribes.
 */
#include "orientation/head_rotation_setter.h"

#include "calibration/t_pose_calibration.h"
#include "orientation/yaw_math.h"
#include "platform/engine/engine.h"

namespace cr {

void HeadRotationSetter::Start() {
  if (auto* calibration = FindObjectOfType<TPoseCalibration>()) {
    calibration_ = Ref<TPoseCalibration>(calibration);
    calibration->onSuccess += Delegate<void(Quat)>::FromCallable(
        this, [this](Quat rotation) { OnCalibrationSuccess(rotation); });
  }
}

void HeadRotationSetter::OnDestroy() {
  if (auto* calibration = calibration_.Get()) calibration->onSuccess.RemoveTarget(this);
}

void HeadRotationSetter::OnCalibrationSuccess(Quat rotation) {
  Node* basis = headBasisTransform.Get();
  Node* correction = yAxisCorrectionTransform.Get();
  Node* gaze = gazeDirectionTransform.Get();
  if (basis == nullptr || correction == nullptr || gaze == nullptr) return;
  const Quat gazeYaw =
      orientation::YawOf(orientation::ForwardIn(basis->transform(), gaze->transform()));
  const Quat bodyYaw = orientation::YawOf(rotation * kForward);
  Transform& t = correction->transform();
  // Gaze yaw 30 and body yaw 90 add a 60 degree turn to what earlier calibrations left, because
  // the factor multiplies the current local rotation instead of replacing it.
  t.SetLocalRotation(t.localRotation() * (bodyYaw * Inverse(gazeYaw)));
}

}  // namespace cr
