// The calibration room on the simulated tracking engine, headless and frame by frame: a
// virtual person walks in and holds a T-pose; the calibration succeeds once, the stored
// body calibration matches the simulated sensor, and the stick figure stands at the start
// point with its hands on the person's hands.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "avatars/skeleton_avatar.h"
#include "avatars/velkora_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/recenter_on_calibration.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "orientation/imu_rotation.h"
#include "platform/android/android.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/render/camera.h"
#include "platform/render/image_file.h"
#include "platform/render/ui.h"
#include "platform/render/window_host.h"
#include "scenes/calibration_scene.h"
#include "scenes/register.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"
#include "tests/platform/render/graphics_leaks.h"
#include "tests/platform/render/xvfb.h"
#include "tests/support/tracking_statics.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/velkora.h"

namespace scenes {
namespace {

using namespace cr;

// The simulator makes one frame per update in stepped mode, 1/30 s apart; the engine runs
// at the same rate so that simulated and game time agree.
constexpr double kFrame = 1.0 / 30.0;
// The program's own frame time.
constexpr double kDefaultFrame = 1.0 / 60.0;
// A sensor a little above the waist, looking slightly down at a person 3.2 m away: the whole
// body is in its view.
constexpr float kTiltDegrees = 6.0f;
constexpr float kSensorHeightMm = 1000.0f;
constexpr float kHoldSeconds = CalibrationScene::kCalibrationTime + 1.0f;

void ResetStatics() {
  cr::testing::ResetTrackingStatics();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
}

class CalibrationScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    Simulate(fmt::format("walkin 2 0 3200; stand 1; tpose {}; stand", kHoldSeconds));
    // The room base rotation the calibration stores goes to a folder of this test's own.
    configDir = std::filesystem::temp_directory_path() /
                fmt::format("castle-reach-calibration-{}", ::getpid());
    std::filesystem::remove_all(configDir);
    ::setenv("CASTLE_REACH_CONFIG_DIR", configDir.c_str(), 1);
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    ResetStatics();
    velkora::InstallNativeBinding();
  }
  void TearDown() override {
    engine.reset();
    cr::testing::EndTrackingStartUp();
    ResetStatics();
    velkora::ResetNativeFactory();
    ::unsetenv("VELKORA_SIM_CONFIG_TEXT");
    ::unsetenv("CASTLE_REACH_CONFIG_DIR");
    std::filesystem::remove_all(configDir);
  }

  // The simulated room with one person following the motion script; read when the
  // tracking engine is initialised.
  static void Simulate(const std::string& script) {
    const std::string config = fmt::format(
        "Simulator.Mode=stepped\n"
        "Simulator.People=0\n"
        "Simulator.SensorTilt={}\n"
        "Simulator.SensorHeight={}\n"
        "Simulator.Person.1.Script={}\n",
        kTiltDegrees, kSensorHeightMm, script);
    ::setenv("VELKORA_SIM_CONFIG_TEXT", config.c_str(), 1);
  }

  // One frame as the program runs it: through the window when there is one.
  void Frame(double seconds = kFrame) {
    if (window) {
      ASSERT_TRUE(window->BeginFrame(*engine));
    }
    engine->RunFrame(seconds);
    if (window) window->EndFrame(*engine);
  }
  // Walk in (2 s), stand (1 s), the T-pose, then 3 s more standing.
  static long Frames() { return static_cast<long>((3.0f + kHoldSeconds + 3.0f) / kFrame); }

  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::filesystem::path configDir;
  std::unique_ptr<test::Xvfb> xvfb;
  std::unique_ptr<WindowHost> window;
};

TEST_F(CalibrationScenario, TPoseCalibratesOnceAndPinsTheFigure) {
  ASSERT_TRUE(velkora::NativeEngineAvailable());
  RegisterAll(engine->scenes());
  engine->LoadScene(CalibrationScene::kName);
  Frame();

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

  float widestHands = 0;
  for (frame = 1; frame <= Frames(); ++frame) {
    Frame();
    if (CurrentUserTracker::CurrentUser() != 0) {
      widestHands = std::max(widestHands,
                             Magnitude(SkeletonAvatar::leftHandPos - SkeletonAvatar::rightHandPos));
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
  const float tiltX = DeltaAngle(0, tilt.x);
  EXPECT_NEAR(tiltX, kTiltDegrees, 2.0f);  // positive: the sensor looks down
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

// The figure is the player's mirror while they take the pose: from the first tracked frame
// until the calibration succeeds, every shown joint lies inside the camera's view, in front
// of it. Runs at the program's default frame time.
TEST_F(CalibrationScenario, BeforeTheFirstCalibrationTheFigureStandsInView) {
  RegisterAll(engine->scenes());
  engine->LoadScene(CalibrationScene::kName);
  Frame(kDefaultFrame);
  TPoseCalibration* calibration = TPoseCalibration::Instance();
  ASSERT_NE(calibration, nullptr);
  bool succeeded = false, poseTaken = false;
  calibration->onSuccess +=
      Delegate<void(Quat)>::FromCallable(&succeeded, [&](Quat) { succeeded = true; });
  calibration->onStart += Delegate<void()>::FromCallable(&poseTaken, [&] { poseTaken = true; });
  auto* avatar = FindObjectOfType<SkeletonAvatar>();
  ASSERT_NE(avatar, nullptr);

  int framesShown = 0, jointsOutOfView = 0;
  for (int frame = 0; frame < 5 * 60 && !succeeded; ++frame) {
    Frame(kDefaultFrame);
    Node* root = avatar->skeletonRoot();
    if (succeeded || root == nullptr || !root->activeSelf()) continue;
    Camera* eyes = Camera::main();
    ASSERT_NE(eyes, nullptr);
    ++framesShown;
    for (auto type : SkeletonAvatar::kJoints) {
      Node* joint = avatar->JointNode(type);
      if (joint == nullptr || !joint->activeSelf()) continue;
      const Vec3 v = eyes->WorldToViewportPoint(joint->transform().position());
      const bool inView = v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1;
      if (!inView) ++jointsOutOfView;
    }
  }
  EXPECT_TRUE(poseTaken);
  EXPECT_GT(framesShown, 60);
  EXPECT_EQ(jointsOutOfView, 0);
}

// A second visit of the calibration room: the scene-wide services of the first visit live
// on, their new copies remove themselves, and one success recentres once, shows its
// feedback and anchors the figure, which then moves with the player.
TEST_F(CalibrationScenario, AReloadedRoomKeepsOneOfEachServiceAndAnchorsTheFigure) {
  Simulate(fmt::format("walkin 2 0 3200; stand 1; tpose {}; stand 1; goto 1 0 4200; stand",
                       kHoldSeconds));
  RegisterAll(engine->scenes());
  engine->LoadScene(CalibrationScene::kName);
  for (int i = 0; i < 10; ++i) Frame();
  engine->LoadScene(CalibrationScene::kName);
  Frame();
  Frame();

  EXPECT_EQ(engine->FindObjectsOfType<TPoseCalibration>().size(), 1u);
  EXPECT_EQ(engine->FindObjectsOfType<CurrentUserTracker>().size(), 1u);
  EXPECT_EQ(engine->FindObjectsOfType<CalibrationInfo>().size(), 1u);
  EXPECT_EQ(engine->FindObjectsOfType<RecenterOnCalibration>().size(), 1u);

  int successes = 0, recenters = 0;
  bool doneShown = false;
  TPoseCalibration* calibration = TPoseCalibration::Instance();
  ASSERT_NE(calibration, nullptr);
  calibration->onSuccess +=
      Delegate<void(Quat)>::FromCallable(&successes, [&](Quat) { ++successes; });
  Headset::Instance().onRecentered +=
      Delegate<void()>::FromCallable(&recenters, [&] { ++recenters; });
  auto* avatar = FindObjectOfType<SkeletonAvatar>();
  ASSERT_NE(avatar, nullptr);
  auto* status = engine->Find("CalibrationStatus")->GetComponent<UIText>();
  ASSERT_NE(status, nullptr);

  // Walk in, stand, hold the pose, and half of the second's stand after it: the waist at the
  // start point.
  const long untilStepBack = static_cast<long>((3.0f + kHoldSeconds + 0.5f) / kFrame);
  for (long frame = 0; frame < untilStepBack; ++frame) {
    Frame();
    doneShown = doneShown || status->text == "Calibration\nDone";
  }
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(recenters, 1);
  EXPECT_TRUE(doneShown);
  Node* waist = avatar->JointNode(velkora::JointType::Waist);
  ASSERT_NE(waist, nullptr);
  EXPECT_NEAR(waist->transform().position().z, CalibrationScene::kStartPoint.z, 0.05f);

  // A metre further from the sensor is a metre nearer the camera.
  for (long frame = 0; frame < static_cast<long>(2.0 / kFrame); ++frame) Frame();
  EXPECT_NEAR(waist->transform().position().z, CalibrationScene::kStartPoint.z - 1.0f, 0.1f);
  Headset::Instance().onRecentered.RemoveTarget(&recenters);
  // The room base rotation the calibration stores goes to a folder of this test's own.
  configDir = std::filesystem::temp_directory_path() /
              fmt::format("castle-reach-calibration-{}", ::getpid());
  std::filesystem::remove_all(configDir);
  ::setenv("CASTLE_REACH_CONFIG_DIR", configDir.c_str(), 1);
}

// The same run in a window on a private X server: the last frame, well after the
// calibration, is kept as a screenshot and shows the stick figure in front of the camera.
TEST_F(CalibrationScenario, ScreenshotAfterSuccessShowsTheFigure) {
  if (!test::Xvfb::Available()) GTEST_SKIP() << "no Xvfb on this machine: window test skipped";
  xvfb = std::make_unique<test::Xvfb>();
  if (!xvfb->running()) GTEST_SKIP() << "Xvfb did not start: window test skipped";
  const std::string shot =
      (std::filesystem::current_path() / "calibration_after_success.png").string();
  std::filesystem::remove(shot);
  WindowHostOptions options;
  options.window = {.width = 640, .height = 360, .title = "calibration", .hidden = true};
  options.screenshots = {.file = shot, .atFrame = Frames() + 1};
  window = std::make_unique<WindowHost>(*engine, options);
  test::PinGraphicsDrivers();

  RegisterAll(engine->scenes());
  engine->LoadScene(CalibrationScene::kName);
  for (long frame = 0; frame <= Frames(); ++frame) Frame();
  ASSERT_TRUE(CalibrationInfo::Calibrated());
  ASSERT_EQ(window->stats().screenshots, 1);

  RgbaImage image;
  ASSERT_TRUE(ReadPng(shot, image));
  // The joints are yellow balls: count yellow pixels, and find them across the middle of
  // the picture, where the figure stands.
  int yellow = 0;
  int left = image.width, right = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto p = image.At(x, y);
      if (p.r > 120 && p.g > 90 && p.b < p.g / 2) {
        ++yellow;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  EXPECT_GT(yellow, 200) << "screenshot: " << shot;
  EXPECT_LT(left, image.width / 2);
  EXPECT_GT(right, image.width / 2);
}

// What a headless run of the program does: the default simulated person and the
// simulator in stepped mode on the game's clock, at the run's frame time. The T-pose is
// held long enough at any frame time, and the calibration succeeds once.
class CalibrationAtFrameTime : public CalibrationScenario,
                               public ::testing::WithParamInterface<double> {};

TEST_P(CalibrationAtFrameTime, TheDefaultPersonCalibratesOnce) {
  const double frameTime = GetParam();
  const std::string config =
      fmt::format("Simulator.Mode=stepped\nSimulator.StepTime={}\n", frameTime);
  ::setenv("VELKORA_SIM_CONFIG_TEXT", config.c_str(), 1);
  RegisterAll(engine->scenes());
  engine->LoadScene(CalibrationScene::kName);
  engine->RunFrame(frameTime);
  TPoseCalibration* calibration = TPoseCalibration::Instance();
  ASSERT_NE(calibration, nullptr);
  int successes = 0;
  calibration->onSuccess +=
      Delegate<void(Quat)>::FromCallable(&successes, [&](Quat) { ++successes; });
  // Walking in, standing and the T-pose take 6 s; 4 s more of standing.
  const long frames = std::lround(10.0 / frameTime);
  for (long frame = 0; frame < frames; ++frame) engine->RunFrame(frameTime);
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(CalibrationInfo::Calibrated());
  EXPECT_NEAR(std::stod(velkora::Velkora::GetConfigValue("Simulator.Time")), 10.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(HeadlessFrameTimes, CalibrationAtFrameTime,
                         ::testing::Values(1.0 / 30, 1.0 / 60, 1.0 / 144));

}  // namespace
}  // namespace scenes
