// The calibration room streaming from the sensorbox program on loopback: the box is killed
// in the middle of the T-pose, and the calibration screen puts up its connection panel
// within a second of game time; the box is started again on the same ports, the panel goes
// and the calibration completes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "platform/android/android.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "scenes/calibration_scene.h"
#include "scenes/register.h"
#include "scenes/tracking_source.h"
#include "services/back_texture_creator.h"
#include "services/rgb_calibration_visualizer.h"
#include "services/sensor_disconnect_checker.h"
#include "tests/sim/sensorbox/sensorbox_process.h"
#include "tests/support/tracking_statics.h"
#include "tracking/native/native_velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"

namespace scenes {
namespace {

using namespace cr;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using velkora::test::SensorBoxProcess;

constexpr double kFrame = 1.0 / 60.0;

void ResetStatics() {
  cr::testing::ResetTrackingStatics();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
  SensorDisconnectChecker::ResetForTests();
  BackTextureCreator::newTextureEvent.Clear();
}

class CalibrationScreenFromSensorBox : public ::testing::Test {
 protected:
  void SetUp() override {
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    ResetStatics();
    script = std::filesystem::temp_directory_path() /
             ("calibration_screen_sensorbox_" + std::to_string(::getpid()) + ".script");
    // The person stands a moment and then holds the T-pose for good (a restarted box
    // starts the script again).
    std::ofstream(script) << "stand 1; tpose 120\n";
  }
  void TearDown() override {
    engine.reset();
    cr::testing::EndTrackingStartUp();
    ResetStatics();
    ResetTrackingSource();
    velkora::UninstallStreamClient();
    velkora::ResetNativeFactory();
    std::filesystem::remove(script);
  }

  // The program's own way into network mode, then the calibration room.
  void Load(const SensorBoxProcess& box) {
    velkora::InstallNativeBinding();
    velkora::InstallStreamClient();
    AppHooks hooks;
    InstallAppHooks(hooks);
    AppOptions options;
    options.tracking = TrackingSource::SensorBox;
    options.sensorBoxAddress = "127.0.0.1";
    options.sensorBoxUpdaterPort = box.UpdaterPort();
    options.sensorBoxDataPort = box.DataPort();
    engine = std::make_unique<Engine>();
    for (auto& created : hooks.engineCreated) created(*engine, options);
    RegisterAll(engine->scenes());
    engine->LoadScene(CalibrationScene::kName);
    engine->RunFrame(kFrame);
    calibration = TPoseCalibration::Instance();
    screen = FindObjectOfType<RGBCalibrationVisualizer>();
  }

  // One frame of game time, paced in real time: the network does not wait for a headless
  // clock.
  void Frame() {
    engine->RunFrame(kFrame);
    std::this_thread::sleep_for(16ms);
  }
  // Frames until done() holds; the game time it took, or -1 when it did not within limit
  // seconds of game time.
  double FramesUntil(const std::function<bool()>& done, double limit) {
    for (long i = 1; i <= std::lround(limit / kFrame); ++i) {
      Frame();
      if (done()) return i * kFrame;
    }
    return -1;
  }
  bool PanelShown() const {
    Node* panel = screen->ConnectionLostItems.Get();
    return panel != nullptr && panel->activeSelf();
  }

  std::filesystem::path script;
  std::unique_ptr<Engine> engine;
  TPoseCalibration* calibration = nullptr;
  RGBCalibrationVisualizer* screen = nullptr;
};

TEST_F(CalibrationScreenFromSensorBox, ABoxKilledMidCalibrationShowsThePanelUntilItIsBack) {
  auto box =
      std::make_unique<SensorBoxProcess>(0, 0, 1, std::vector<std::string>{"--script", script});
  ASSERT_TRUE(box->Started());
  ASSERT_TRUE(box->WaitReady());
  const uint16_t updaterPort = box->UpdaterPort(), dataPort = box->DataPort();
  Load(*box);
  ASSERT_NE(calibration, nullptr);
  ASSERT_NE(screen, nullptr);
  int successes = 0;
  calibration->onSuccess +=
      Delegate<void(Quat)>::FromCallable(&successes, [&successes](Quat) { ++successes; });

  // Into the T-pose, the screen streaming and no panel.
  ASSERT_GT(FramesUntil([&] { return calibration->calibrationStarted(); }, 20.0), 0);
  ASSERT_EQ(successes, 0);
  EXPECT_TRUE(screen->streamingEnabled);
  EXPECT_FALSE(PanelShown());

  box->Kill();
  const double shownAfter = FramesUntil([&] { return PanelShown(); }, 1.0);
  EXPECT_GT(shownAfter, 0) << "the connection panel did not show within 1 s of game time";
  FramesUntil([] { return false; }, 0.5);
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(successes, 0);

  box = std::make_unique<SensorBoxProcess>(updaterPort, dataPort, 1,
                                           std::vector<std::string>{"--script", script});
  ASSERT_TRUE(box->WaitReady());
  // The client retries once a second; the first message takes the panel down.
  EXPECT_GT(FramesUntil([&] { return !PanelShown(); }, 5.0), 0);

  // The restarted person stands and takes the pose again: the calibration completes and the
  // screen closes its streams.
  EXPECT_GT(FramesUntil([&] { return successes > 0; }, 15.0), 0);
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(CalibrationInfo::Calibrated());
  FramesUntil([] { return false; }, 0.2);
  EXPECT_FALSE(screen->streamingEnabled);
  EXPECT_FALSE(PanelShown());
}

}  // namespace
}  // namespace scenes
