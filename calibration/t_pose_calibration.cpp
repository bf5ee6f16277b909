/*
 * Watches the current user's skeleton frame by frame and turns a held pose into an orientation.
 * Update is the whole state machine: it rests during the cooldown, waits for the pose in
 * TryRecognise, then compares each frame with the starting positions in HoldCheck until the time
 * is up or a joint moves or fades. HeadAngles then gives the result to the onSuccess listeners.
 * The position arrays share their index with checkedJoints_, so Start must have sized them before
 * Update runs.
 */
#include "calibration/t_pose_calibration.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/sensors/motion_sensors.h"
#include "services/current_user_tracker.h"
#include "services/velkora_utils.h"

namespace cr {
namespace {

using velkora::JointType;

constexpr float kMinConfidence = 0.5f;
constexpr float kRadToDeg = 57.29578f;

struct Statics {
  Ref<TPoseCalibration> instance;
  Quat sensorOrientation{1, 0, 0, 0};
};

Statics& State() {
  static Statics s;
  return s;
}

}  // namespace

std::vector<JointType> TPoseCalibration::JointsOf(CalibrationType type) {
  if (type == CalibrationType::RightHand90DegreesUTurn) {
    return {JointType::Torso, JointType::Neck, JointType::RightShoulder, JointType::RightElbow,
            JointType::RightWrist};
  }
  return {JointType::Head,       JointType::Torso,     JointType::LeftShoulder,
          JointType::LeftElbow,  JointType::LeftWrist, JointType::RightShoulder,
          JointType::RightElbow, JointType::RightWrist};
}

TPoseCalibration* TPoseCalibration::Instance() {
  if (auto* known = State().instance.Get()) return known;
  auto* found = FindObjectOfType<TPoseCalibration>();
  if (found != nullptr) {
    State().instance = Ref<TPoseCalibration>(found);
    found->engine().DontDestroyOnLoad(found->node().root());
  }
  return found;
}

Quat TPoseCalibration::SensorOrientation() { return State().sensorOrientation; }

void TPoseCalibration::ResetForTests() { State() = Statics{}; }

void TPoseCalibration::Awake() {
  // Instance() also registers: with no holder yet, the search picks one and this object stays if
  // it is the one found.
  if (Instance() != this) {
    Log("Destroy TPoseCalibration on " + node().name());
    Destroy(this);
  }
}

void TPoseCalibration::Start() {
  // A later copy that removed itself at creation does nothing before it goes: above all it
  // must not take its scene node along to the persistent scene.
  if (IsDestroying()) return;
  checkedType_ = calibrationType;
  checkedJoints_ = JointsOf(checkedType_);
  engine().DontDestroyOnLoad(node().root());
  timer_ = 0;
  cooldown_ = 0;
  calibrationStarted_ = false;
  initPositions_.assign(checkedJoints_.size(), Vec3(0));
  currentPositions_.assign(checkedJoints_.size(), Vec3(0));
}

void TPoseCalibration::OnDestroy() {
  if (State().instance.Get() == this) State().instance = {};
}

void TPoseCalibration::Update() {
  if (IsDestroying()) return;
  const float dt = Time::unscaledDeltaTime();
  if (cooldown_ > 0) {
    cooldown_ -= dt;
    return;
  }
  // Without a user or skeleton the frame is skipped, not failed: a hold in progress keeps its
  // timer and starting positions and goes on when the skeleton returns.
  if (CurrentUserTracker::CurrentUser() == 0) return;
  auto skeleton = CurrentUserTracker::CurrentSkeleton();
  if (!skeleton) return;
  if (!calibrationStarted_) {
    TryRecognise(*skeleton);
    return;
  }
  // The test comes before the hold check, so success uses the arm positions of the last frame that
  // passed. With a time of 3 and steps of 0.5, the frame at 3 still reports progress 1 and moves
  // the timer to 3.5; the next frame succeeds.
  if (timer_ > calibrationTime) {
    calibrationStarted_ = false;
    timer_ = 0;
    cooldown_ = calibrationTime;
    if (onSuccess.Count() > 0) onSuccess(HeadAngles(*skeleton));
    return;
  }
  HoldCheck(*skeleton);
  if (calibrationStarted_) {
    onProgress(timer_ / calibrationTime);
    timer_ += dt;
  } else {
    timer_ = 0;
    onFail();
  }
}

Vec3 TPoseCalibration::Position(JointType joint, const std::vector<Vec3>& positions) const {
  for (size_t i = 0; i < checkedJoints_.size(); ++i) {
    if (checkedJoints_[i] == joint) return positions[i];
  }
  return Vec3(0);
}

bool TPoseCalibration::PoseMatches(const std::vector<Vec3>& p) const {
  auto P = [&](JointType j) { return Position(j, p); };
  if (checkedType_ == CalibrationType::RightHand90DegreesUTurn) {
    const Vec3 a = P(JointType::Neck) - P(JointType::Torso);
    const Vec3 b = P(JointType::RightElbow) - P(JointType::RightShoulder);
    const Vec3 c = P(JointType::RightWrist) - P(JointType::RightElbow);
    if (std::abs(Angle(a, b) - 90.0f) > maxAngle) return false;
    if (std::abs(Angle(b, c) - 90.0f) > maxAngle) return false;
    // The upper arm must also stay close to a plane of constant z. With maxAngle 30 the sine is
    // 0.5, so an upper arm 300 long may reach at most 150 along z.
    if (std::abs(b.z) / Magnitude(b) > std::sin(maxAngle * 3.14159265f / 180.0f)) return false;
    return true;
  }
  const Vec3 s0 = P(JointType::LeftWrist) - P(JointType::RightWrist);
  const Vec3 segments[] = {
      P(JointType::LeftWrist) - P(JointType::LeftElbow),
      P(JointType::LeftElbow) - P(JointType::LeftShoulder),
      P(JointType::LeftShoulder) - P(JointType::RightShoulder),
      P(JointType::RightShoulder) - P(JointType::RightElbow),
      P(JointType::RightElbow) - P(JointType::RightWrist),
  };
  // Straight arms make every segment point the same way as the line from right wrist to left
  // wrist, so one bent elbow is enough to fail.
  for (const Vec3& s : segments) {
    if (Angle(s0, s) > maxAngle) return false;
  }
  return true;
}

void TPoseCalibration::TryRecognise(const velkora::Skeleton& skeleton) {
  for (size_t i = 0; i < checkedJoints_.size(); ++i) {
    const velkora::Joint joint = skeleton.GetJoint(checkedJoints_[i]);
    if (joint.confidence < kMinConfidence) return;
    initPositions_[i] = VelkoraUtils::ToVector3(joint);
  }
  if (!PoseMatches(initPositions_)) return;
  calibrationStarted_ = true;
  onStart();
}

void TPoseCalibration::HoldCheck(const velkora::Skeleton& skeleton) {
  for (size_t i = 0; i < checkedJoints_.size(); ++i) {
    const velkora::Joint joint = skeleton.GetJoint(checkedJoints_[i]);
    if (joint.confidence < kMinConfidence) {
      calibrationStarted_ = false;
      return;
    }
    currentPositions_[i] = VelkoraUtils::ToVector3(joint);
  }
  for (size_t i = 0; i < checkedJoints_.size(); ++i) {
    // Drift is measured from the starting positions, not from the last frame, so slow creeping
    // counts too. At 10000 a joint may be up to 100 units away: an offset of (60, 60, 0) gives
    // 7200 and passes, (80, 80, 0) gives 12800 and fails.
    if (SqrMagnitude(initPositions_[i] - currentPositions_[i]) > maxSqrDifference) {
      calibrationStarted_ = false;
      return;
    }
  }
}

Quat TPoseCalibration::HeadAngles(const velkora::Skeleton& skeleton) {
  const bool tpose = checkedType_ != CalibrationType::RightHand90DegreesUTurn;
  // Both poses give a line pointing from the body's right to its left, so they share the yaw
  // formula: (100, 0, 0) gives 0 degrees and (100, 0, 100) gives -45.
  const Vec3 d = tpose ? Position(JointType::LeftWrist, currentPositions_) -
                             Position(JointType::RightWrist, currentPositions_)
                       : Position(JointType::RightShoulder, currentPositions_) -
                             Position(JointType::RightElbow, currentPositions_);
  const float angleY = std::atan2(d.z, d.x) * -kRadToDeg;
  const Vec3 g = MotionSensors::Instance().Gravity();
  const float angleX = std::atan2(g.z, -g.y) * -kRadToDeg;
  // Neck and torso are read from the given skeleton because the neck is not among the T-pose
  // joints. An offset of (0, 100, 100) gives a tilt of 45 degrees.
  const Vec3 n = VelkoraUtils::ToVector3(skeleton.GetJoint(JointType::Neck)) -
                 VelkoraUtils::ToVector3(skeleton.GetJoint(JointType::Torso));
  State().sensorOrientation = Euler(std::atan2(n.z, n.y) * kRadToDeg, 0, 0);
  Log(fmt::format("Gravity vector: ({:.3f}, {:.3f}, {:.3f}); AngleX: {:.0f}; AngleY: {:.0f}", g.x,
                  g.y, g.z, angleX, angleY));
  return Euler(angleX, angleY, 0);
}

}  // namespace cr
