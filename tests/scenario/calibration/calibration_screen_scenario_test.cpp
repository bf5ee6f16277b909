// The calibration screen of the calibration room on the simulated tracking engine, headless
// and frame by frame: the sensor's pictures reach the screen, a sensor disconnect in the
// middle of the T-pose puts up the connection panel, the reconnect takes it down, and the
// calibration then completes. A reconnect storm leaves no frame or picture behind.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "platform/android/android.h"
#include "platform/engine/engine.h"
#include "platform/render/renderers.h"
#include "scenes/calibration_scene.h"
#include "scenes/register.h"
#include "services/back_texture_creator.h"
#include "services/rgb_calibration_visualizer.h"
#include "services/sensor_disconnect_checker.h"
#include "tests/support/tracking_statics.h"
#include "tracking/native/binding.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/velkora.h"

namespace scenes {
namespace {

using namespace cr;

constexpr double kFrame = 1.0 / 60.0;

int64_t EngineCounter(const char* name) {
  auto fn = reinterpret_cast<int64_t (*)(const char*)>(
      velkora::native::EngineLibrary().Resolve("velkorasim_GetCounter"));
  return fn(name);
}

void ResetStatics() {
  cr::testing::ResetTrackingStatics();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
  SensorDisconnectChecker::ResetForTests();
  BackTextureCreator::newTextureEvent.Clear();
}

class CalibrationScreenScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    // Walk in, stand, then a T-pose that outlasts the calibration with a second of lost
    // sensor in it, and ends before the rest after the success is over.
    Simulate("walkin 2 0 3200; stand 1; tpose 3.5; stand");
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    ResetStatics();
    velkora::InstallNativeBinding();
  }
  // One person following the script, the simulator stepping with the game's frames; read
  // when the tracking engine is initialised.
  static void Simulate(const std::string& script) {
    const std::string config = fmt::format(
        "Simulator.Mode=stepped\nSimulator.StepTime={}\nSimulator.People=0\n"
        "Simulator.Person.1.Script={}\n",
        kFrame, script);
    ::setenv("VELKORA_SIM_CONFIG_TEXT", config.c_str(), 1);
  }
  void TearDown() override {
    engine.reset();
    cr::testing::EndTrackingStartUp();
    ResetStatics();
    velkora::ResetNativeFactory();
    ::unsetenv("VELKORA_SIM_CONFIG_TEXT");
  }

  void Load() {
    RegisterAll(engine->scenes());
    engine->LoadScene(CalibrationScene::kName);
    engine->RunFrame(kFrame);
    calibration = TPoseCalibration::Instance();
    ASSERT_NE(calibration, nullptr);
    calibration->onSuccess +=
        Delegate<void(Quat)>::FromCallable(&successes, [this](Quat) { ++successes; });
    screen = FindObjectOfType<RGBCalibrationVisualizer>();
    ASSERT_NE(screen, nullptr);
  }
  void Run(double seconds) {
    for (long i = 0; i < std::lround(seconds / kFrame); ++i) engine->RunFrame(kFrame);
  }
  bool PanelShown() const {
    Node* panel = screen->ConnectionLostItems.Get();
    return panel != nullptr && panel->activeSelf();
  }
  bool PicturesShown() const {
    Node* items = screen->VisualiserItems.Get();
    return items != nullptr && items->activeSelf();
  }
  static void Disconnect(bool on) {
    velkora::Velkora::SetConfigValue("Simulator.Disconnected", on ? "1" : "0");
  }

  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  TPoseCalibration* calibration = nullptr;
  RGBCalibrationVisualizer* screen = nullptr;
  int successes = 0;
};

TEST_F(CalibrationScreenScenario, ADisconnectMidCalibrationShowsThePanelUntilTheSensorIsBack) {
  ASSERT_TRUE(velkora::NativeEngineAvailable());
  Load();
  // Walk in and stand (3 s), and half a second into the T-pose.
  Run(3.5);
  ASSERT_TRUE(calibration->calibrationStarted());
  ASSERT_EQ(successes, 0);
  EXPECT_TRUE(screen->streamingEnabled);
  EXPECT_TRUE(PicturesShown());
  EXPECT_FALSE(PanelShown());

  // The colour picture is on the screen's quad, at the sensor's size.
  MeshRenderer* colour = screen->sprt.Get();
  ASSERT_NE(colour, nullptr);
  TexturePtr picture = colour->material().mainTexture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width(), 640);
  EXPECT_EQ(picture->height(), 480);

  Disconnect(true);
  double shownAfter = -1;
  for (long i = 1; i <= std::lround(1.0 / kFrame); ++i) {
    engine->RunFrame(kFrame);
    if (PanelShown()) {
      shownAfter = i * kFrame;
      break;
    }
  }
  ASSERT_GT(shownAfter, 0) << "the connection panel did not show within 1 s";
  EXPECT_FALSE(PicturesShown());
  Run(0.5);
  EXPECT_TRUE(PanelShown());
  EXPECT_FALSE(PicturesShown());
  EXPECT_EQ(successes, 0);

  Disconnect(false);
  Run(0.5);
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(PicturesShown());

  // The pose is still held: the calibration completes and the screen closes its streams.
  Run(4.0);
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(CalibrationInfo::Calibrated());
  EXPECT_FALSE(screen->streamingEnabled);
  EXPECT_FALSE(PanelShown());
}

// Disconnect and reconnect with every sensor frame for 10 s: the screen ends with the panel down
// and its pictures up, the pictures are the same two textures, and no frame of the engine is left
// alive beyond what it held before.
TEST_F(CalibrationScreenScenario, AReconnectStormLeavesNothingBehind) {
  ASSERT_TRUE(velkora::NativeEngineAvailable());
  // A player who never takes the pose: the screen streams all the time.
  Simulate("walkin 2 0 3200; stand");
  Load();
  Run(1.0);
  auto* creator = FindObjectOfType<BackTextureCreator>();
  ASSERT_NE(creator, nullptr);
  const TexturePtr colourBefore = creator->GetRGBTexture();
  const TexturePtr userBefore = creator->GetUserTexture();
  ASSERT_NE(colourBefore, nullptr);
  ASSERT_NE(userBefore, nullptr);
  const int64_t itemsBefore = EngineCounter("liveDataItems");

  const uint64_t versionBefore = colourBefore->version();
  bool on = false;
  int panelFrames = 0;
  for (long i = 0; i < std::lround(10.0 / kFrame); ++i) {
    // The sensor makes a frame every second update (30 per second): switch once per
    // sensor frame, so that every other frame is lost.
    if (i % 2 == 0) on = !on;
    Disconnect(on);
    engine->RunFrame(kFrame);
    if (PanelShown()) ++panelFrames;
  }
  // Every lost frame put the panel up, every new picture took it down again.
  EXPECT_GT(panelFrames, 250);
  EXPECT_GT(colourBefore->version(), versionBefore + 100);
  Disconnect(false);
  Run(0.5);
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(PicturesShown());
  EXPECT_EQ(creator->GetRGBTexture(), colourBefore);
  EXPECT_EQ(creator->GetUserTexture(), userBefore);
  EXPECT_EQ(colourBefore.use_count(), userBefore.use_count());
  EXPECT_LE(EngineCounter("liveDataItems"), itemsBefore);
}

}  // namespace
}  // namespace scenes
