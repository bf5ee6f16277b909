// The calibration room on the simulated tracking engine, headless and frame by frame: a
// virtual person walks in and holds a T-pose; the calibration succeeds once, the stored
// body calibration matches the simulated sensor, and the stick figure stands at the start
// point with its hands on the person's hands.

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "platform/android/android.h"
#include "platform/engine/world.h"
#include "platform/headset/headset.h"
#include "platform/render/ui.h"
#include "scenes/calibration_scene.h"
#include "scenes/register.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/velkora.h"

namespace scenes {
namespace {

using namespace cr;

// The simulator makes one frame per update in stepped mode, 1/30 s apart; the engine runs
// at the same rate so that simulated and game time agree.
constexpr double kFrame = 1.0 / 30.0;
constexpr float kTiltDegrees = 12.0f;
constexpr float kSensorHeightMm = 1100.0f;
constexpr float kHoldSeconds = CalibrationScene::kCalibrationTime + 1.0f;

void ResetStatics() {
  VelkoraManager::ResetForTests();
  CurrentUserTracker::ResetForTests();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
  velkora::Velkora::Reset();
}

class CalibrationScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string config = fmt::format(
        "Simulator.Mode=stepped\n"
        "Simulator.People=0\n"
        "Simulator.SensorTilt={}\n"
        "Simulator.SensorHeight={}\n"
        "Simulator.Person.1.Script=walkin 2 0 2400; stand 1; tpose {}; stand\n",
        kTiltDegrees, kSensorHeightMm, kHoldSeconds);
    ::setenv("VELKORA_SIM_CONFIG_TEXT", config.c_str(), 1);
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    ResetStatics();
    velkora::InstallNativeBinding();
  }
  void TearDown() override {
    engine.reset();
    android::Java::StopAnswerThreads();
    android::ResetSettings();
    ResetStatics();
    velkora::ResetNativeFactory();
    ::unsetenv("VELKORA_SIM_CONFIG_TEXT");
  }

  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_F(CalibrationScenario, TPoseCalibratesOnceAndPinsTheFigure) {
  ASSERT_TRUE(velkora::NativeEngineAvailable());
  RegisterAll(engine->scenes());
  engine->LoadScene(CalibrationScene::kName);
  engine->RunFrame(kFrame);

  TPoseCalibration* calibration = TPoseCalibration::Instance();
  ASSERT_NE(calibration, nullptr);
  std::vector<long> successFrames;
  Quat headAngles{1, 0, 0, 0};
  long frame = 0;
  calibration->onSuccess += Delegate<void(Quat)>::FromCallable(&successFrames, [&](Quat q) {
    successFrames.push_back(frame);
    headAngles = q;
  });
  auto* avatar = FindObjectOfType<SkeletonAvatar>();
  ASSERT_NE(avatar, nullptr);
  int recenters = 0;
  Headset::Instance().onRecentered +=
      Delegate<void()>::FromCallable(&recenters, [&] { ++recenters; });

  // Walk in (2 s), stand (1 s), T-pose, then stand: run until 3 s after the hold ends.
  float widestHands = 0;
  const long frames = static_cast<long>((3.0f + kHoldSeconds + 3.0f) / kFrame);
  for (frame = 1; frame <= frames; ++frame) {
    engine->RunFrame(kFrame);
    if (CurrentUserTracker::CurrentUser() != 0) {
      widestHands = std::max(widestHands, Magnitude(SkeletonAvatar::leftHandPos -
                                                    SkeletonAvatar::rightHandPos));
    }
  }

  ASSERT_EQ(successFrames.size(), 1u);
  // A level phone and a person squarely facing the sensor: no pitch, no yaw.
  EXPECT_LT(Angle(headAngles, kIdentity), 3.0f);
  EXPECT_EQ(recenters, 1);
  Headset::Instance().onRecentered.RemoveTarget(&recenters);
  EXPECT_TRUE(CalibrationInfo::Calibrated());

  // The tilt correction undoes the sensor's downward look.
  const Vec3 tilt = EulerAngles(CalibrationInfo::SensorOrientation());
  const float tiltX = tilt.x > 180 ? tilt.x - 360 : tilt.x;
  EXPECT_NEAR(std::abs(tiltX), kTiltDegrees, 2.0f);
  EXPECT_NEAR(CalibrationInfo::FloorHeight(), kSensorHeightMm / 1000.0f, 0.02f);

  // The person stands where the calibration found them: the waist is pinned to the start
  // point's height and depth.
  Node* waist = avatar->JointNode(velkora::JointType::Waist);
  ASSERT_NE(waist, nullptr);
  ASSERT_TRUE(waist->activeSelf());
  const Vec3 w = waist->transform().position();
  EXPECT_NEAR(w.y, CalibrationScene::kStartPoint.y, 0.01f);
  EXPECT_NEAR(w.z, CalibrationScene::kStartPoint.z, 0.01f);

  // The hand slots follow the person: wide apart in the T-pose, close at the sides now,
  // and on the figure's hand joints.
  const float handsNow = Magnitude(SkeletonAvatar::leftHandPos - SkeletonAvatar::rightHandPos);
  EXPECT_GT(widestHands, 1.2f);
  EXPECT_LT(handsNow, 0.8f);
  EXPECT_LT(Magnitude(SkeletonAvatar::leftHandPos -
                      avatar->JointNode(velkora::JointType::LeftHand)->transform().position()),
            1e-4f);

  // The feedback went back to the text after the first calibration (empty here).
  Node* status = engine->Find("CalibrationStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetComponent<UIText>()->text, "");
}

}  // namespace
}  // namespace scenes
