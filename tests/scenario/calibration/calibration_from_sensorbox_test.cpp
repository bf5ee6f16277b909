// The calibration room played from a running sensorbox program on loopback, chosen the way
// the program's --tracking sensorbox option chooses it: the room's tracking manager streams
// from the network, and the virtual person's T-pose calibrates the room.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"
#include "tests/sim/sensorbox/sensorbox_process.h"
#include "tests/support/tracking_statics.h"
#include "tracking/native/native_velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"

namespace scenes {
namespace {

using namespace cr;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;

void ResetStatics() {
  cr::testing::ResetTrackingStatics();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
}

class CalibrationFromSensorBox : public ::testing::Test {
 protected:
  void SetUp() override {
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    ResetStatics();
    script = std::filesystem::temp_directory_path() /
             ("calibration_sensorbox_" + std::to_string(::getpid()) + ".script");
    std::ofstream(script) << "stand 1; tpose 4; stand 1; loop\n";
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

  std::filesystem::path script;
  std::unique_ptr<Engine> engine;
};

TEST_F(CalibrationFromSensorBox, TheVirtualPersonsTPoseCalibratesTheRoomOverTheNetwork) {
  velkora::test::SensorBoxProcess box(0, 0, 1, {"--script", script.string()});
  ASSERT_TRUE(box.Started());
  ASSERT_TRUE(box.WaitReady());

  // The tracking the program installs, then the scenes' own hooks.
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

  // The network does not wait for a headless clock: frames run in real time.
  const auto end = Clock::now() + 30s;
  while (!CalibrationInfo::Calibrated() && Clock::now() < end) {
    engine->RunFrame(kFrame);
    std::this_thread::sleep_for(16ms);
  }
  auto tracker =
      std::dynamic_pointer_cast<velkora::StreamSkeletonTracker>(VelkoraManager::SkeletonTracker());
  ASSERT_TRUE(tracker);
  EXPECT_EQ(tracker->ServerIPAddress(), "127.0.0.1");
  EXPECT_EQ(tracker->WorkerOptions().dataPort, box.DataPort());
  EXPECT_TRUE(CalibrationInfo::Calibrated());
  EXPECT_NE(CurrentUserTracker::CurrentUser(), 0);
}

}  // namespace
}  // namespace scenes
