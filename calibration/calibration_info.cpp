/*
 * Keeps the sensor's tilt, the calibrated torso position and the floor height in one process-wide
 * state, which static getters read without needing a component. The component feeds it: Awake
 * claims the single instance slot, Start subscribes to calibration success and user frames, and a
 * success computes new values from the current skeleton and the last user frame. Marker
 * corrections and the manual height write to the same state directly. Destroying the component
 * ends the subscriptions but leaves the values in place.
 */
#include "calibration/calibration_info.h"

#include <cmath>

#include "calibration/t_pose_calibration.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"
#include "services/velkora_utils.h"

namespace cr {
namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kMillimetresToMetres = 0.001f;

struct Statics {
  Quat sensorOrientation{1, 0, 0, 0};
  Quat sensorOrientationMarker{1, 0, 0, 0};
  Vec3 torsoCalibrationPos{0, 0, 2.5f};
  bool calibrated = false;
  float floorHeight = 1;
  Ref<CalibrationInfo> instance;
};

Statics& State() {
  static Statics s;
  return s;
}

using UserFrameHandler = Delegate<void(const std::shared_ptr<velkora::UserFrame>&)>;

}  // namespace

Quat CalibrationInfo::SensorOrientation() { return State().sensorOrientation; }
Vec3 CalibrationInfo::TorsoCalibrationPos() { return State().torsoCalibrationPos; }
bool CalibrationInfo::Calibrated() { return State().calibrated; }
float CalibrationInfo::FloorHeight() { return State().floorHeight; }
Quat CalibrationInfo::SensorOrientationMarker() { return State().sensorOrientationMarker; }

void CalibrationInfo::SetSensorHeightManually(float newHeight) { State().floorHeight = newHeight; }

void CalibrationInfo::OnMarkerCorrectionEvent(Quat q) {
  State().sensorOrientationMarker = q;
  // Each event closes 1% of the remaining angle: with the marker 10 degrees away, the first moves
  // the orientation by 0.1 degree. Single noisy readings therefore hardly show.
  State().sensorOrientation = Slerp(State().sensorOrientation, q, 0.01f);
}

void CalibrationInfo::ResetForTests() { State() = Statics{}; }

void CalibrationInfo::Awake() {
  CalibrationInfo* known = State().instance.Get();
  if (known == nullptr) {
    State().instance = Ref<CalibrationInfo>(this);
  } else if (known != this) {
    Destroy(this);
  }
}

void CalibrationInfo::Start() {
  if (IsDestroying()) return;  // a later copy, on its way out
  engine().DontDestroyOnLoad(node().root());
  // With the flag off nothing is subscribed, so the floor height is not tracked either.
  if (!useCalibrationSensorOrientation) return;
  if (auto* calibration = TPoseCalibration::Instance()) {
    calibration_ = Ref<TPoseCalibration>(calibration);
    calibration->onSuccess +=
        Delegate<void(Quat)>::FromCallable(this, [this](Quat) { OnCalibrationSuccess(); });
  }
  VelkoraManager::onUserTrackerUpdate += UserFrameHandler::FromCallable(
      this, [this](const std::shared_ptr<velkora::UserFrame>& frame) { userFrame_ = frame; });
  listening_ = true;
}

void CalibrationInfo::OnDestroy() {
  // A duplicate being destroyed must not clear the slot that the first instance holds.
  if (State().instance.Get() == this) State().instance = {};
  if (!listening_) return;
  if (auto* calibration = calibration_.Get()) calibration->onSuccess.RemoveTarget(this);
  VelkoraManager::onUserTrackerUpdate.RemoveTarget(this);
  userFrame_ = nullptr;
}

void CalibrationInfo::OnCalibrationSuccess() {
  Statics& s = State();
  s.calibrated = true;
  auto skeleton = CurrentUserTracker::CurrentSkeleton();
  if (skeleton) {
    const Vec3 t = VelkoraUtils::ToVector3(skeleton->GetJoint(velkora::JointType::Torso));
    const Vec3 n = VelkoraUtils::ToVector3(skeleton->GetJoint(velkora::JointType::Neck));
    const Vec3 v = n - t;
    // The pitch that turns the torso-to-neck line upright, taking the user to stand straight. For
    // v = (0, 200, 20) it is about -5.7 degrees.
    s.sensorOrientation = Euler(std::atan2(v.z, v.y) * -kRadToDeg, 0, 0);
    Vec3 torso = s.sensorOrientation * (kMillimetresToMetres * t);
    torso.x = 0;
    s.torsoCalibrationPos = torso;
  }
  if (trackFloorHeight && userFrame_) {
    const Vec3 p = kMillimetresToMetres * VelkoraUtils::ToVector3(userFrame_->Floor());
    const Vec3 m = VelkoraUtils::ToVector3(userFrame_->FloorNormal());
    // The distance from the sensor to the floor plane along its normal. Floor point (0, -0.8, 2.5)
    // with normal (0, 1, 0) gives 0.8 m. A normal close to zero has no usable direction, so the
    // old height stays.
    if (SqrMagnitude(m) > 0.01f) s.floorHeight = -glm::dot(Normalized(m), p);
  }
}

}  // namespace cr
