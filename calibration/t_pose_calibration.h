#pragma once
// Recognises a calibration pose held still for `calibrationTime` and reports the head
// angles (phone pitch from gravity, body yaw from the arm line); stores the sensor tilt
// estimated from the upright torso. Runs by itself whenever there is a current user, and
// rests for one calibration time after each success.

#include <vector>

#include "platform/core/event.h"
#include "platform/engine/engine.h"
#include "tracking/model/model.h"

namespace cr {

enum class CalibrationType : int32_t { TPose = 0, RightHand90DegreesUTurn = 1 };

class TPoseCalibration : public Behaviour {
 public:
  CR_TYPE_NAME(TPoseCalibration)

  // Settings.
  CalibrationType calibrationType = CalibrationType::TPose;
  float calibrationTime = 0;
  float maxAngle = 30;
  float maxSqrDifference = 10000;

  Event<> onStart;
  Event<float> onProgress;
  Event<> onFail;
  Event<Quat> onSuccess;

  // The calibration of the loaded scenes (marked to survive scene changes), or null. Never
  // creates one.
  static TPoseCalibration* Instance();
  static Quat SensorOrientation();
  float CalibrationTime() const { return calibrationTime; }

  // State, readable for displays and tests.
  bool calibrationStarted() const { return calibrationStarted_; }
  float timer() const { return timer_; }
  float cooldown() const { return cooldown_; }
  const std::vector<velkora::JointType>& checkedJoints() const { return checkedJoints_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The checked joints of a pose, in the order of the position arrays.
  static std::vector<velkora::JointType> JointsOf(CalibrationType type);
  // The pose tests on one set of positions (indexed like JointsOf).
  bool PoseMatches(const std::vector<Vec3>& positions) const;

  static void ResetForTests();

 private:
  void TryRecognise(const velkora::Skeleton& skeleton);
  void HoldCheck(const velkora::Skeleton& skeleton);
  Quat HeadAngles(const velkora::Skeleton& skeleton);
  Vec3 Position(velkora::JointType joint, const std::vector<Vec3>& positions) const;

  // The pose being checked, fixed at start, and its joints.
  CalibrationType checkedType_ = CalibrationType::TPose;
  std::vector<velkora::JointType> checkedJoints_ = JointsOf(CalibrationType::TPose);
  std::vector<Vec3> initPositions_;
  std::vector<Vec3> currentPositions_;
  float timer_ = 0;
  float cooldown_ = 0;
  bool calibrationStarted_ = false;
};

}  // namespace cr
