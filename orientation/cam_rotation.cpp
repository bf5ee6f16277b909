/*
 * Turns the view to follow the player's tracked head. Update waits for a current player, lets
 * CheckVersion decide whether a camera joint is reported, subscribes to calibration if so, and
 * then applies the joint or, on IOS, the sensor's rotation. The decision is static and shared by
 * all instances, while the subscription belongs to each instance.
 */
#include "orientation/cam_rotation.h"

#include <cmath>

#include "calibration/t_pose_calibration.h"
#include "orientation/sensor_rotation.h"
#include "orientation/yaw_math.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "services/current_user_tracker.h"
#include "services/velkora_utils.h"
#include "shell/game_version.h"
#include "tracking/controller/controller.h"

namespace cr {
namespace {

using velkora::JointType;

// A camera joint's Y axis this long counts as a real orientation.
constexpr float kUnitAxis = 0.9f;
// GearVR: yaw differences above this are corrected at once, smaller ones drift in.
constexpr float kSnapDegrees = 40.0f;
constexpr float kDriftPerFrame = 0.01f;

// Elements 1, 4 and 7 form the middle column of a 3x3 matrix stored row by row. Without confidence
// or a matrix the result is zero, which fails the length test in CheckVersion.
Vec3 CameraJointYAxis(const velkora::Joint& joint) {
  if (joint.Confidence() == 0 || !joint.Orient().Matrix()) return kZero;
  const auto& m = *joint.Orient().Matrix();
  return {m[1], m[4], m[7]};
}

}  // namespace

// Clears only the shared decision. An existing object's firstCheck_ stays set, so that object will
// not subscribe to a calibration again.
void CamRotation::ResetForTests() {
  versionChecked = false;
  cameraJointVersion = false;
}

void CamRotation::Start() {
  if (GameVersion::currentPlatform == Platform::IOS) {
    if (auto* sensor = sensorRotation.Get()) sensor->SetEnabled(true);
    Log("sensor rotation on");
  }
}

void CamRotation::OnDestroy() {
  if (!cameraJointVersion) return;
  // The handler captures this object, so it must be removed before the object goes away, or a
  // later calibration would call into a destroyed one.
  if (auto* calibration = calibration_.Get()) calibration->onSuccess.RemoveTarget(this);
}

void CamRotation::Update() {
  if (CurrentUserTracker::CurrentUser() == 0) return;
  if (!versionChecked) CheckVersion();
  // Runs once per object and after CheckVersion, since the subscription depends on its result. A
  // calibration object that appears later is not picked up.
  if (!firstCheck_) {
    firstCheck_ = true;
    if (cameraJointVersion) {
      if (auto* calibration = FindObjectOfType<TPoseCalibration>()) {
        calibration_ = Ref<TPoseCalibration>(calibration);
        calibration->onSuccess +=
            Delegate<void(Quat)>::FromCallable(this, [this](Quat rot) { NativeRecenter(rot); });
      }
    }
  }
  if (cameraJointVersion) FollowCameraJoint();
  if (GameVersion::currentPlatform == Platform::IOS) {
    if (const auto* sensor = sensorRotation.Get()) {
      node().transform().SetLocalRotation(sensor->Rotation());
    }
  }
}

// The outcome holds until ResetForTests: a missing skeleton at this moment also counts as having
// no camera joint.
void CamRotation::CheckVersion() {
  const auto skeleton = CurrentUserTracker::CurrentSkeleton();
  const Vec3 y = skeleton ? CameraJointYAxis(skeleton->GetJoint(JointType::None)) : kZero;
  if (glm::length(y) > kUnitAxis) {
    cameraJointVersion = true;
    Log("VERSION with camera joint");
  } else {
    Log("VERSION without camera joint");
  }
  versionChecked = true;
}

void CamRotation::FollowCameraJoint() {
  const auto skeleton = CurrentUserTracker::CurrentSkeleton();
  if (!skeleton) return;
  const Quat q = TPoseCalibration::SensorOrientation() *
                 VelkoraUtils::ToQuaternion(skeleton->GetJoint(JointType::None));
  if (GameVersion::currentPlatform == Platform::Default) {
    if (Node* camera = vrCamera.Get()) {
      camera->transform().SetEulerAngles(EulerAngles(q) + Vec3(0, 180, 0));
    }
  } else if (GameVersion::currentPlatform == Platform::GearVR) {
    CorrectGearVrYaw(q);
  }
}

void CamRotation::CorrectGearVrYaw(Quat q) {
  Node* base = headBase.Get();
  Node* camera = gearvrCamera.Get();
  Node* correction = yCorrection.Get();
  if (base == nullptr || camera == nullptr || correction == nullptr) return;
  // The gaze is measured within headBase, and d is the turn from the gaze's yaw to the body's:
  // gaze at 10 degrees and body at 60 give 50.
  const Quat gazeYaw =
      orientation::YawOf(orientation::ForwardIn(base->transform(), camera->transform()));
  const Quat bodyYaw = orientation::YawOf(q * kForward);
  const Quat d = bodyYaw * Inverse(gazeYaw);
  const Vec3 turned = orientation::YawOnly(d) * kForward;
  // atan2 keeps the difference within -180 to 180 degrees, so yaws of 175 and -175 are 10 degrees
  // apart, not 350.
  const float difference = std::atan2(turned.x, turned.z) * orientation::kRadToDeg;
  Transform& t = correction->transform();
  const Quat target = t.localRotation() * d * Euler(0, 180, 0);
  // A difference of 50 degrees goes to the target in this frame; one of 30 covers 1 % of the way
  // and continues in the next frame from there.
  t.SetLocalRotation(Slerp(t.localRotation(), target,
                           std::abs(difference) > kSnapDegrees ? 1.0f : kDriftPerFrame));
}

// The tilt comes from the sensor's orientation and only the yaw from `rot`. Both are passed in
// radians: a yaw of 30 degrees becomes 210, about 3.67.
void CamRotation::NativeRecenter(Quat rot) {
  if (!cameraJointVersion) return;
  const float tilt = EulerAngles(TPoseCalibration::SensorOrientation()).x * kDeg2Rad;
  const float yaw = (EulerAngles(rot).y + 180.0f) * kDeg2Rad;
  velkora::PublicNativeImporter::velkora_Recenter(CurrentUserTracker::CurrentUser(), tilt, yaw);
}

}  // namespace cr
