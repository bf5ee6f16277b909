#include "calibration/t_pose_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/sensors/motion_sensors.h"
#include "services/current_user_tracker.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

using testing::JointOf;
using testing::TPoseSkeleton;
using velkora::JointType;

constexpr double kFrame = 1.0 / 60.0;

// Records the calibration's events frame by frame.
struct Recorder {
  int frame = 0;
  std::vector<std::string> events;
  std::vector<float> progress;
  std::vector<int> successFrames;
  void Attach(TPoseCalibration& c) {
    c.onStart += Delegate<void()>::FromCallable(this, [this] { events.push_back("start"); });
    c.onFail += Delegate<void()>::FromCallable(this, [this] { events.push_back("fail"); });
    c.onProgress +=
        Delegate<void(float)>::FromCallable(this, [this](float p) { progress.push_back(p); });
    c.onSuccess += Delegate<void(Quat)>::FromCallable(this, [this](Quat) {
      events.push_back("success");
      successFrames.push_back(frame);
    });
  }
};

class TPoseCalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentUserTracker::ResetForTests();
    TPoseCalibration::ResetForTests();
    calibration = &engine.CreateNode("Calibration").AddComponent<TPoseCalibration>();
    calibration->calibrationTime = 2;
    // A phone held upright and level: gravity straight down its own -Y.
    MotionSensors::Instance().EnableGyro(true);
    MotionSensors::Instance().Sample(Quat{1, 0, 0, 0}, static_cast<float>(kFrame));
  }
  void TearDown() override {
    MotionSensors::Instance().EnableGyro(false);
    MotionSensors::Instance().Reset();
    CurrentUserTracker::ResetForTests();
    TPoseCalibration::ResetForTests();
  }
  // One frame in which the sensor reports `skeleton` as its only user.
  void Frame(const velkora::Skeleton& skeleton) {
    auto data = testing::DataOf({skeleton});
    CurrentUserTracker::OnSkeletonFrame(data.get());
    ++recorder.frame;
    engine.RunFrame(kFrame);
  }

  Engine engine;
  TPoseCalibration* calibration = nullptr;
  Recorder recorder;
};

TEST_F(TPoseCalibrationTest, HeldPoseSucceedsAfterCalibrationTimeThenRests) {
  recorder.Attach(*calibration);
  const auto pose = TPoseSkeleton();
  Frame(pose);
  ASSERT_EQ(recorder.events, std::vector<std::string>{"start"});

  // The timer adds the unscaled frame time after each progress report; success comes in
  // the first frame that finds it above calibrationTime.
  int expectedProgress = 0;
  for (float timer = 0; !(timer > 2.0f); timer += static_cast<float>(kFrame)) ++expectedProgress;
  for (int i = 0; i < expectedProgress + 1; ++i) Frame(pose);

  ASSERT_EQ(recorder.progress.size(), static_cast<size_t>(expectedProgress));
  EXPECT_FLOAT_EQ(recorder.progress[0], 0.0f);
  EXPECT_NEAR(recorder.progress[1], 1.0f / 120.0f, 1e-6);
  EXPECT_NEAR(recorder.progress[2], 2.0f / 120.0f, 1e-6);
  EXPECT_LE(recorder.progress.back(), 1.0f);
  ASSERT_EQ(recorder.successFrames, std::vector<int>{expectedProgress + 2});

  // Resting for calibrationTime: nothing happens although the pose is still held.
  for (int i = 0; i < 119; ++i) Frame(pose);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "success"}));
  EXPECT_EQ(recorder.progress.size(), static_cast<size_t>(expectedProgress));
  for (int i = 0; i < 3; ++i) Frame(pose);
  EXPECT_EQ(recorder.events.back(), "start");
}

TEST_F(TPoseCalibrationTest, ArmAngleToleranceDecidesRecognition) {
  // Raise the left wrist so that the elbow-to-wrist segment makes the given angle with the
  // arm line; the wrist-to-wrist vector moves with it, so compare against a fresh line.
  struct Case {
    float degrees;
    bool recognised;
  };
  for (Case c : {Case{29, true}, Case{31, false}}) {
    auto pose = TPoseSkeleton();
    std::vector<Vec3> p(8);
    const auto joints = TPoseCalibration::JointsOf(CalibrationType::TPose);
    for (size_t i = 0; i < joints.size(); ++i) {
      const auto& r = JointOf(pose, joints[i]).real;
      p[i] = Vec3(r.x, r.y, r.z);
    }
    // Both wrists level; each elbow raised or lowered halfway between shoulder and wrist,
    // so that the four outer segments make exactly c.degrees with the wrist-to-wrist line.
    // Indices follow JointsOf: 2 LeftShoulder, 3 LeftElbow, 4 LeftWrist, 5 RightShoulder,
    // 6 RightElbow, 7 RightWrist.
    const float rise = 260.0f * std::tan(c.degrees * 3.14159265f / 180.0f);
    p[2] = Vec3(-180, 420, 2000);
    p[3] = Vec3(-440, 420 + rise, 2000);
    p[4] = Vec3(-700, 420, 2000);
    p[5] = Vec3(180, 420, 2000);
    p[6] = Vec3(440, 420 - rise, 2000);
    p[7] = Vec3(700, 420, 2000);
    // The shoulder-to-shoulder segment stays on the line; the four others make the angle.
    EXPECT_EQ(calibration->PoseMatches(p), c.recognised) << c.degrees << " degrees";
  }
}

TEST_F(TPoseCalibrationTest, WristMovementBeyondToleranceFailsTheHold) {
  struct Case {
    float move;
    bool fails;
  };
  for (Case c : {Case{99, false}, Case{101, true}}) {
    TearDown();
    SetUp();
    Recorder rec;
    rec.Attach(*calibration);
    auto pose = TPoseSkeleton();
    Frame(pose);  // recognised
    Frame(pose);  // held
    // Move the wrist along the arm line so that the pose itself stays a T-pose.
    JointOf(pose, JointType::LeftWrist).real.x -= c.move;
    Frame(pose);
    const bool failed = !rec.events.empty() && rec.events.back() == "fail";
    EXPECT_EQ(failed, c.fails) << c.move << " units";
  }
}

TEST_F(TPoseCalibrationTest, NeverRecognisedPoseRaisesNothingAndLowConfidenceStops) {
  recorder.Attach(*calibration);
  auto arms_down = TPoseSkeleton();
  JointOf(arms_down, JointType::LeftWrist).real = {-200, -100, 2000};
  for (int i = 0; i < 10; ++i) Frame(arms_down);
  EXPECT_TRUE(recorder.events.empty());

  auto pose = TPoseSkeleton();
  Frame(pose);
  JointOf(pose, JointType::Head).confidence = 0.4f;
  Frame(pose);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
}

TEST_F(TPoseCalibrationTest, SuccessWithoutListenersKeepsSensorOrientationSilently) {
  LogCapture log;
  calibration->calibrationTime = 0.05f;
  auto pose = TPoseSkeleton();
  // Lean the torso so that a computed tilt would not be the identity.
  JointOf(pose, JointType::Neck).real.z = 1900;
  // Success is silent here; the rest that follows it shows that it happened.
  for (int i = 0; i < 20 && !(calibration->cooldown() > 0.0f); ++i) Frame(pose);
  ASSERT_GT(calibration->cooldown(), 0.0f);
  const Quat q = TPoseCalibration::SensorOrientation();
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  for (const auto& line : log.Texts()) EXPECT_NE(line.rfind("Gravity vector", 0), 0u) << line;
}

TEST_F(TPoseCalibrationTest, SuccessReportsYawFromTheArmLineAndStoresTheTilt) {
  LogCapture log;
  std::vector<Quat> results;
  calibration->onSuccess +=
      Delegate<void(Quat)>::FromCallable(&results, [&](Quat q) { results.push_back(q); });
  calibration->calibrationTime = 0.05f;
  auto pose = TPoseSkeleton();
  // Neck leaning towards the sensor by 45 degrees over the torso.
  JointOf(pose, JointType::Neck).real = {0, 450, 2250};
  for (int i = 0; i < 10 && results.empty(); ++i) Frame(pose);
  ASSERT_EQ(results.size(), 1u);
  const Vec3 tilt = EulerAngles(TPoseCalibration::SensorOrientation());
  EXPECT_NEAR(tilt.x, 45.0f, 0.01f);
  // Wrists on a line across the sensor's view: yaw atan2(0, -1400) * -57.3 = -180; the
  // level phone gives no pitch.
  const Vec3 angles = EulerAngles(results[0]);
  EXPECT_NEAR(std::fmod(angles.x + 360.0f, 360.0f), 0.0f, 0.01f);
  EXPECT_NEAR(std::fmod(angles.y + 360.0f, 360.0f), 180.0f, 0.01f);
  bool logged = false;
  for (const auto& line : log.Texts()) logged |= line.rfind("Gravity vector: (", 0) == 0;
  EXPECT_TRUE(logged);
}

TEST_F(TPoseCalibrationTest, SecondCalibrationRemovesItself) {
  LogCapture log;
  auto& node = engine.CreateNode("Extra");
  node.AddComponent<TPoseCalibration>();
  engine.RunFrame(kFrame);
  EXPECT_TRUE(log.Contains("Destroy TPoseCalibration on Extra"));
  EXPECT_EQ(node.GetComponent<TPoseCalibration>(), nullptr);
  EXPECT_EQ(TPoseCalibration::Instance(), calibration);
}

}  // namespace
}  // namespace cr
