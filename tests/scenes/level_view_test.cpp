// The level's eyes turn with the fused head: the head that the mouse (here the test) turns
// is read by the phone's sensors, fused, and the main camera follows, in both level modes.

#include "scenes/level_view.h"

#include <gtest/gtest.h>

#include "game/game_logic.h"
#include "orientation/imu_rotation.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/camera.h"
#include "platform/sensors/motion_sensors.h"
#include "scenes/register.h"
#include "scenes/scene_order.h"

namespace scenes {
namespace {

constexpr double kFrame = 1.0 / 60.0;  // the program's default frame time
// The phone's noise: the first compass reading alone can set the start a degree or two off.
constexpr float kStartNoise = 3.0f;

float Yaw(cr::Quat q) { return cr::Headset::YawDegrees(q); }
float Pitch(cr::Quat q) { return cr::DeltaAngle(0, cr::EulerAngles(q).x); }
float Roll(cr::Quat q) { return cr::DeltaAngle(0, cr::EulerAngles(q).z); }

class LevelView : public ::testing::TestWithParam<const char*> {
 protected:
  LevelView() {
    cr::game::GameLogic::ResetClassWide();
    cr::Headset::Instance().SetTrueHeadRotation(cr::kIdentity);
    cr::MotionSensors::Instance().SetSeed(7);  // the same noise whatever ran before
    cr::LanguageManager::Instance().LoadLanguage("en");
    RegisterAll(engine_.scenes());
    engine_.LoadScene(GetParam());
  }
  ~LevelView() override {
    cr::game::GameLogic::ResetClassWide();
    cr::Headset::Instance().SetTrueHeadRotation(cr::kIdentity);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.RunFrame(kFrame);
  }
  // The head turns about the vertical at degreesPerSecond for the given time.
  void TurnHead(float degreesPerSecond, float seconds) {
    cr::Headset& head = cr::Headset::Instance();
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      const cr::Vec3 e = cr::EulerAngles(head.TrueHeadRotation());
      head.SetTrueHeadRotation(
          cr::Euler(e.x, e.y + degreesPerSecond * static_cast<float>(kFrame), 0));
      engine_.RunFrame(kFrame);
    }
  }

  cr::Engine engine_;
};

TEST_P(LevelView, AHeadTurnReadByTheSensorsTurnsTheLevelsCamera) {
  Frames(3);
  cr::Camera* eyes = cr::Camera::main();
  ASSERT_NE(eyes, nullptr);
  cr::IMURotation* imu = cr::IMURotation::Registered();
  ASSERT_NE(imu, nullptr);
  EXPECT_TRUE(cr::MotionSensors::Instance().GyroEnabled());
  EXPECT_TRUE(cr::MotionSensors::Instance().CompassEnabled());

  // The head starts where the level's view was aimed: ahead, looking down at the diorama.
  const cr::Quat start = eyes->transform().rotation();
  EXPECT_GT(Pitch(start), 15.0f);
  EXPECT_NEAR(Yaw(start), 0, kStartNoise);
  EXPECT_LT(cr::Angle(start, cr::Headset::Instance().TrueHeadRotation()), kStartNoise);

  // Turned 45 degrees to the right over a second and held: the camera follows the fused
  // head, not the headset's own reading.
  TurnHead(45, 1);
  Frames(30);
  const cr::Quat turned = eyes->transform().rotation();
  EXPECT_NEAR(cr::DeltaAngle(Yaw(start), Yaw(turned)), 45, 1.0f);
  EXPECT_NEAR(Pitch(turned), Pitch(start), 1.0f);
  EXPECT_NEAR(Roll(turned), 0, 1.0f);  // the horizon stays level
  EXPECT_EQ(eyes->transform().localRotation(), imu->Rotation());

  // And back to the left, past the start.
  TurnHead(-60, 1.5f);
  Frames(30);
  EXPECT_NEAR(cr::DeltaAngle(Yaw(start), Yaw(eyes->transform().rotation())), -45, 1.5f);
}

// A head turned before the level opens (--head-yaw) keeps its yaw and looks down as the
// view was aimed.
TEST(LevelViewStart, AHeadTurnedBeforeTheLevelKeepsItsYaw) {
  cr::game::GameLogic::ResetClassWide();
  cr::Headset::Instance().SetTrueHeadRotation(cr::Euler(0, 30, 0));
  cr::MotionSensors::Instance().SetSeed(7);
  {
    cr::Engine engine;
    RegisterAll(engine.scenes());
    engine.LoadScene(kLevelSceneName);
    for (int i = 0; i < 3; ++i) engine.RunFrame(kFrame);
    const cr::Quat head = cr::Headset::Instance().TrueHeadRotation();
    EXPECT_NEAR(Yaw(head), 30, 1e-3f);
    EXPECT_GT(Pitch(head), 15.0f);
    cr::Camera* eyes = cr::Camera::main();
    ASSERT_NE(eyes, nullptr);
    EXPECT_LT(cr::Angle(eyes->transform().rotation(), head), kStartNoise);
  }
  cr::game::GameLogic::ResetClassWide();
  cr::Headset::Instance().SetTrueHeadRotation(cr::kIdentity);
}

// A pitch asked for (--head-pitch) replaces the authored view's; the yaw stays.
TEST(LevelViewStart, AnAskedPitchReplacesTheAuthoredOne) {
  cr::game::GameLogic::ResetClassWide();
  cr::Headset::Instance().SetTrueHeadRotation(cr::Euler(0, 20, 0));
  cr::MotionSensors::Instance().SetSeed(7);
  LevelHeadPitch() = 70.0f;
  {
    cr::Engine engine;
    RegisterAll(engine.scenes());
    engine.LoadScene(kLevelSceneName);
    for (int i = 0; i < 3; ++i) engine.RunFrame(kFrame);
    const cr::Quat head = cr::Headset::Instance().TrueHeadRotation();
    EXPECT_NEAR(Yaw(head), 20, 1e-3f);
    EXPECT_NEAR(Pitch(head), 70, 1e-3f);
  }
  LevelHeadPitch().reset();
  cr::game::GameLogic::ResetClassWide();
  cr::Headset::Instance().SetTrueHeadRotation(cr::kIdentity);
}

// A head turned and pitched before the level opens keeps a level horizon in the eyes: the
// fused rotation carries the turn and the pitch and no roll, at the start and after the
// fusion has settled.
TEST(LevelViewStart, ATurnedAndPitchedHeadSeesALevelHorizon) {
  struct Case {
    float yaw, pitch;
  };
  for (const Case c : {Case{15, 60}, Case{-40, 30}, Case{120, 75}, Case{0, 60}, Case{15, 0}}) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << ", pitch " << c.pitch);
    cr::game::GameLogic::ResetClassWide();
    cr::Headset::Instance().SetTrueHeadRotation(cr::Euler(0, c.yaw, 0));
    cr::MotionSensors::Instance().SetSeed(7);
    LevelHeadPitch() = c.pitch;
    {
      cr::Engine engine;
      RegisterAll(engine.scenes());
      engine.LoadScene(kLevelSceneName);
      for (int frames : {3, 300}) {
        SCOPED_TRACE(testing::Message() << "after " << frames << " frames");
        for (int i = 0; i < frames; ++i) engine.RunFrame(kFrame);
        cr::Camera* eyes = cr::Camera::main();
        ASSERT_NE(eyes, nullptr);
        const cr::Quat seen = eyes->transform().rotation();
        EXPECT_NEAR(cr::DeltaAngle(c.yaw, Yaw(seen)), 0, 2.0f);
        EXPECT_NEAR(Pitch(seen), c.pitch, 2.0f);
        EXPECT_NEAR(Roll(seen), 0, 1.0f);
      }
    }
    LevelHeadPitch().reset();
  }
  cr::game::GameLogic::ResetClassWide();
  cr::Headset::Instance().SetTrueHeadRotation(cr::kIdentity);
}

INSTANTIATE_TEST_SUITE_P(BothModes, LevelView,
                         ::testing::Values(kLevelSceneName, kCardboardLevelSceneName));

}  // namespace
}  // namespace scenes
