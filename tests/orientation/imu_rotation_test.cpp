#include "orientation/imu_rotation.h"

#include <gtest/gtest.h>

#include "orientation/base_rotation_text.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/sensors/motion_sensor_feed.h"
#include "platform/sensors/motion_sensors.h"
#include "tracking/runtime/testing/scripted_engine.h"
#include "tracking/runtime/velkora.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;

float Yaw(Quat q) { return DeltaAngle(0, EulerAngles(q).y); }

class IMURotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velkora::Velkora::Reset();
    Headset::Instance().SetTrueHeadRotation(kIdentity);
    // Exact readings: the feed would give the sensors a phone's noise when first added.
    MotionSensorFeed::Of(engine);
    MotionSensors::Instance().SetNoise({});
    MotionSensors::Instance().SetGyroBias(Vec3(0));
  }
  void TearDown() override {
    velkora::Velkora::Reset();
    Headset::Instance().SetTrueHeadRotation(kIdentity);
  }
  IMURotation& Make() { return engine.CreateNode("IMURotation").AddComponent<IMURotation>(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
  }
  // The head turns about the vertical at degreesPerSecond for the given time.
  void Turn(float degreesPerSecond, float seconds) {
    const int n = static_cast<int>(seconds / kFrame);
    for (int i = 0; i < n; ++i) {
      Headset& h = Headset::Instance();
      h.SetTrueHeadRotation(Euler(0, degreesPerSecond * static_cast<float>(kFrame), 0) *
                            h.TrueHeadRotation());
      engine.RunFrame(kFrame);
    }
  }
  static Quat Truth() { return Headset::Instance().TrueHeadRotation(); }

  Engine engine;
};

TEST_F(IMURotationTest, StillPhoneStaysWhereGravityAndCompassPutItWithoutCorrecting) {
  velkora::testing::ScriptedEngine scripted;
  velkora::Velkora::Init("", velkora::Velkora::RELEASE);
  const Quat head = Euler(10, 40, 0);
  Headset::Instance().SetTrueHeadRotation(head);
  IMURotation& imu = Make();
  Frames(2);  // the start's second step sets the rotation from gravity and the compass
  EXPECT_LT(Angle(imu.rotation, head), 0.05f);
  bool corrected = false;
  for (int i = 0; i < 600; ++i) {
    Frames(1);
    corrected = corrected || imu.correctionOn;
  }
  EXPECT_LT(Angle(imu.rotation, head), 0.05f);
  EXPECT_FALSE(corrected);
  EXPECT_LT(Angle(imu.Rotation(), head), 0.05f);  // identity base rotation
}

TEST_F(IMURotationTest, CompassCorrectionSwitchesOnAboveTwentyAndOffBelowThree) {
  IMURotation& imu = Make();
  Frames(2);
  struct Step {
    float deviation;
    bool on;
  };
  // On above 20 degrees, kept while shrinking to 3, off below 3, and not on again below 20.
  for (Step s : {Step{15, false}, Step{25, true}, Step{10, true}, Step{3.5f, true},
                 Step{2.5f, false}, Step{10, false}}) {
    imu.rotation = Truth() * Euler(0, s.deviation, 0);
    Frames(1);
    EXPECT_EQ(imu.correctionOn, s.on) << s.deviation;
    // The head is still: the compass never pulls, the deviation stays.
    EXPECT_NEAR(Angle(imu.rotation, Truth()), s.deviation, 0.05f) << s.deviation;
  }
}

TEST_F(IMURotationTest, CompassPullsTheYawBackOnlyWhileTheHeadTurns) {
  IMURotation& imu = Make();
  Frames(2);
  imu.rotation = Truth() * Euler(0, 25, 0);
  Turn(5, 2);  // slower than 10 degrees per second: switched on, but no pull
  EXPECT_TRUE(imu.correctionOn);
  EXPECT_NEAR(Angle(imu.rotation, Truth()), 25, 0.2f);
  Turn(40, 8);
  EXPECT_LT(Angle(imu.rotation, Truth()), 3.0f);
  EXPECT_FALSE(imu.correctionOn);
}

// Below the switch the compass still pulls, slowly and only while the head turns, so a
// deviation of a few degrees (a gyro bias, a noisy first reading) does not stay for good.
// The strong pull would leave about 4.3 degrees after the first second of turning.
TEST_F(IMURotationTest, DeviationBelowTheSwitchShrinksSlowlyWhileTheHeadTurns) {
  struct Case {
    float driftCoeff;
    float afterOneSecondAtLeast;
    float afterTenSecondsAtMost;
  };
  for (Case c : {Case{0.15f, 5.5f, 2.5f}, Case{0.0f, 7.8f, 8.2f}}) {
    Headset::Instance().SetTrueHeadRotation(kIdentity);
    Engine local;
    MotionSensorFeed::Of(local);
    IMURotation& imu = local.CreateNode("IMURotation").AddComponent<IMURotation>();
    imu.magneticDriftCoeff = c.driftCoeff;
    for (int i = 0; i < 2; ++i) local.RunFrame(kFrame);
    imu.rotation = Truth() * Euler(0, 8, 0);
    for (int i = 0; i < 120; ++i) local.RunFrame(kFrame);  // still: nothing pulls
    EXPECT_NEAR(Angle(imu.rotation, Truth()), 8, 0.05f) << c.driftCoeff;
    auto turn = [&](float seconds) {
      for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
        Headset& h = Headset::Instance();
        h.SetTrueHeadRotation(Euler(0, 40 * static_cast<float>(kFrame), 0) * h.TrueHeadRotation());
        local.RunFrame(kFrame);
        EXPECT_FALSE(imu.correctionOn);
      }
    };
    turn(1);
    EXPECT_GT(Angle(imu.rotation, Truth()), c.afterOneSecondAtLeast) << c.driftCoeff;
    turn(9);
    EXPECT_LT(Angle(imu.rotation, Truth()), c.afterTenSecondsAtMost) << c.driftCoeff;
  }
}

TEST_F(IMURotationTest, BaseRotationRoundTripKeepsOnlyTheYaw) {
  velkora::testing::ScriptedEngine scripted;
  velkora::Velkora::Init("", velkora::Velkora::RELEASE);
  IMURotation& imu = Make();
  Frames(2);
  imu.SetBaseRotation(Euler(0, 90, 0));
  const std::string stored = scripted.ConfigValue(IMURotation::ROOM_BASE_ROTATION);
  EXPECT_EQ(stored.size(), 24u);
  imu.baseRotation = kIdentity;
  imu.LoadBaseRotation();
  EXPECT_NEAR(Yaw(imu.baseRotation), 90, 1e-3f);

  struct Case {
    Quat stored;
    float yaw;
  };
  for (Case c : {Case{Euler(30, 45, 0), 45}, Case{Euler(-20, -120, 15), -120}}) {
    velkora::Velkora::SetConfigValue(IMURotation::ROOM_BASE_ROTATION,
                                     orientation::EncodeBaseRotation(c.stored));
    imu.LoadBaseRotation();
    const Vec3 e = EulerAngles(imu.baseRotation);
    EXPECT_NEAR(DeltaAngle(0, e.x), 0, 1e-3f);
    EXPECT_NEAR(DeltaAngle(0, e.y), c.yaw, 1e-2f);
    EXPECT_NEAR(DeltaAngle(0, e.z), 0, 1e-3f);
  }

  // The base rotation comes from the head's present rotation: a calibration that sees the
  // body 30 degrees right of where the head points makes the view read 30 degrees.
  Headset::Instance().SetTrueHeadRotation(Euler(0, -50, 0));
  Frames(1);
  imu.InitRotation();
  imu.SetBaseRotation(Euler(5, 30, 0));
  Frames(1);
  EXPECT_NEAR(Yaw(imu.Rotation()), 30, 0.2f);
}

TEST_F(IMURotationTest, EmptyStoredValueLeavesTheBaseRotation) {
  velkora::testing::ScriptedEngine scripted;
  velkora::Velkora::Init("", velkora::Velkora::RELEASE);
  IMURotation& imu = Make();
  Frames(2);
  EXPECT_EQ(imu.baseRotation, kIdentity);
  imu.baseRotation = Euler(0, 12, 0);
  imu.LoadBaseRotation();
  EXPECT_NEAR(Yaw(imu.baseRotation), 12, 1e-4f);
}

TEST_F(IMURotationTest, FailedLoadEndsTheStartButTheFusionGoesOn) {
  velkora::testing::ScriptedEngine scripted;
  for (const char* stored : {"not a rotation", "AAAA"}) {
    velkora::Velkora::Reset();
    velkora::Velkora::Init("", velkora::Velkora::RELEASE);
    velkora::Velkora::SetConfigValue(IMURotation::ROOM_BASE_ROTATION, stored);
    Headset::Instance().SetTrueHeadRotation(Euler(0, 60, 0));
    Engine local;
    MotionSensorFeed::Of(local);
    MotionSensors::Instance().SetNoise({});
    IMURotation& imu = local.CreateNode("IMURotation").AddComponent<IMURotation>();
    for (int i = 0; i < 3; ++i) local.RunFrame(kFrame);
    // No initial rotation from gravity and the compass: still at the start's identity.
    EXPECT_LT(Angle(imu.rotation, kIdentity), 0.05f) << stored;
    Headset::Instance().SetTrueHeadRotation(Euler(0, 80, 0));
    local.RunFrame(kFrame);
    EXPECT_NEAR(Yaw(imu.rotation), 20, 1.0f) << "the gyroscope still turns it";
  }
}

// The game without the depth sensor has no tracking runtime: nothing is stored, which is no
// failure, and the rotation still starts where gravity and the compass put the head.
TEST_F(IMURotationTest, WithoutATrackingRuntimeTheStartStillSetsTheRotationFromTheSensors) {
  LogCapture log;
  const Quat head = Euler(20, 60, 0);
  Headset::Instance().SetTrueHeadRotation(head);
  IMURotation& imu = Make();
  Frames(2);  // the frame of the start's second step already reads the result
  EXPECT_LT(Angle(imu.Rotation(), head), 0.05f);
  EXPECT_EQ(imu.baseRotation, kIdentity);
  EXPECT_TRUE(log.Contains(
      "IMURotation: no tracking runtime, so no stored room base rotation; the room's forward is "
      "the compass's"));
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(IMURotationTest, OneServiceForTheProcess) {
  IMURotation& first = IMURotation::Instance();
  EXPECT_EQ(first.node().name(), "IMURotation");
  EXPECT_EQ(&IMURotation::Instance(), &first);
  Frames(1);
  Make();
  Frames(2);
  EXPECT_EQ(IMURotation::Registered(), &first);
  EXPECT_EQ(FindObjectsOfType<IMURotation>().size(), 1u);
}

}  // namespace
}  // namespace cr
