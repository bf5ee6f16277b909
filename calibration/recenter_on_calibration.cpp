/*
 * Answers each successful calibration by recentring the headset pose, ignoring the head angles the
 * event brings. One behaviour finds the calibration itself and keeps to a single process-wide
 * instance; the other takes the calibration set on it and listens only while enabled. Both
 * subscribe with themselves as the delegate's target, and that same target is what later removes
 * the subscription.
 */
#include "calibration/recenter_on_calibration.h"

#include "calibration/t_pose_calibration.h"
#include "platform/core/log.h"
#include "platform/headset/headset.h"

namespace cr {
namespace {

Ref<RecenterOnCalibration>& RecenterInstance() {
  static Ref<RecenterOnCalibration> instance;
  return instance;
}

}  // namespace

void RecenterOnCalibration::Awake() {
  RecenterOnCalibration* known = RecenterInstance().Get();
  if (known == nullptr) {
    RecenterInstance() = Ref<RecenterOnCalibration>(this);
  } else if (known != this) {
    Destroy(this);
  }
}

void RecenterOnCalibration::Start() {
  if (IsDestroying()) return;  // a later copy, on its way out
  if (auto* calibration = TPoseCalibration::Instance()) {
    calibration_ = Ref<TPoseCalibration>(calibration);
    calibration->onSuccess +=
        Delegate<void(Quat)>::FromCallable(this, [this](Quat) { OnCalibrationSuccess(); });
  }
}

void RecenterOnCalibration::OnDestroy() {
  if (auto* calibration = calibration_.Get()) calibration->onSuccess.RemoveTarget(this);
  // A later copy is destroyed too, so only the registered instance may clear the slot; otherwise
  // the survivor would be forgotten and the next copy would take its place beside it.
  if (RecenterInstance().Get() == this) RecenterInstance() = {};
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
