// The desktop keys that stand for the hand-held controller, in the calibration room on the
// simulated tracking engine: a key press goes through the simulated controller and the
// controller bridge to the controller layer, lights the button on the pointer model, and a
// controller calibration picks the holding hand; the sensor key disconnects and reconnects.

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
#include "platform/render/ui.h"
#include "pointer/pointer_passing.h"
#include "pointer/snr_input.h"
#include "scenes/calibration_scene.h"
#include "scenes/controller_dev_keys.h"
#include "scenes/controller_pointer.h"
#include "scenes/register.h"
#include "services/rgb_calibration_visualizer.h"
#include "services/sensor_disconnect_checker.h"
#include "tests/support/tracking_statics.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/velkora.h"

namespace scenes {
namespace {

using namespace cr;

constexpr double kFrame = 1.0 / 60.0;

void ResetStatics() {
  cr::testing::ResetTrackingStatics();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
  SensorDisconnectChecker::ResetForTests();
  PointerPassing::ResetForTests();
  SnrInput::ResetForTests();
}

class ControllerKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string config = fmt::format(
        "Simulator.Mode=stepped\nSimulator.StepTime={}\nSimulator.People=0\n"
        "Simulator.Person.1.Script=walkin 2 0 3200; stand\n",
        kFrame);
    ::setenv("VELKORA_SIM_CONFIG_TEXT", config.c_str(), 1);
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    ResetStatics();
    velkora::InstallNativeBinding();
    RegisterAll(engine->scenes());
    engine->LoadScene(CalibrationScene::kName);
    Run(1);
  }
  void TearDown() override {
    engine.reset();
    cr::testing::EndTrackingStartUp();
    ResetStatics();
    velkora::ResetNativeFactory();
    ::unsetenv("VELKORA_SIM_CONFIG_TEXT");
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine->RunFrame(kFrame);
  }
  void Key(cr::Key key, bool down) {
    engine->input().QueueKey(key, down);
    Run(1);
  }
  Node* Lit(const char* name) const { return engine->Find(name); }

  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_F(ControllerKeys, AHeldKeyHoldsTheButtonAndLightsItOnThePointer) {
  ASSERT_TRUE(velkora::NativeEngineAvailable());
  Node* lit = Lit("ALit");
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->transform().localScale(), Vec3(0));

  Key(cr::Key::Alpha8, true);
  Run(2);  // queued in this update, delivered inside the next one
  EXPECT_TRUE(SnrInput::Get(SnrInput::Button::A));
  EXPECT_TRUE(SnrInput::GetDown(SnrInput::Button::A));
  EXPECT_EQ(lit->transform().localScale(), Vec3(1));
  EXPECT_FALSE(SnrInput::Get(SnrInput::Button::B));

  Key(cr::Key::Alpha8, false);
  Run(2);
  EXPECT_FALSE(SnrInput::Get(SnrInput::Button::A));
  EXPECT_TRUE(SnrInput::GetUp(SnrInput::Button::A));
  EXPECT_EQ(lit->transform().localScale(), Vec3(0));

  // 1 to 5 are the traps' keys in the level: none of them presses a controller button.
  for (cr::Key key : {cr::Key::Alpha1, cr::Key::Alpha2, cr::Key::Alpha3, cr::Key::Alpha4}) {
    Key(key, true);
    Run(2);
    for (auto button :
         {SnrInput::Button::Menu, SnrInput::Button::Home, SnrInput::Button::A, SnrInput::Button::B})
      EXPECT_FALSE(SnrInput::Get(button));
    Key(key, false);
  }
}

TEST_F(ControllerKeys, F1ShowsAndHidesTheControllerKeys) {
  auto* keys = FindObjectOfType<ControllerDevKeys>();
  ASSERT_NE(keys, nullptr);
  UIText* text = keys->help.Get();
  ASSERT_NE(text, nullptr);
  Node* help = &text->node();
  EXPECT_FALSE(help->activeSelf());
  for (const char* line : {"6 7 8 9: Menu, Home, A, B", "I J K L", "C: calibrate", "X: sensor"})
    EXPECT_NE(text->text.find(line), std::string::npos) << line;
  Key(cr::Key::F1, true);
  EXPECT_TRUE(help->activeSelf());
  Key(cr::Key::F1, false);
  Key(cr::Key::F1, true);
  EXPECT_FALSE(help->activeSelf());
}

TEST_F(ControllerKeys, TheStickKeysTiltTheStick) {
  Node* stick = engine->Find("Stick");
  ASSERT_NE(stick, nullptr);
  Key(cr::Key::L, true);
  Run(2);
  EXPECT_EQ(SnrInput::GetStickPos(), Vec2(1, 0));
  EXPECT_LT(Magnitude(stick->transform().localRotation() * Vec3(0, 1, 0) -
                      Euler(16, 0, -90) * Vec3(0, 1, 0)),
            1e-4f);
  Key(cr::Key::L, false);
  Run(2);
  EXPECT_EQ(SnrInput::GetStickPos(), Vec2(0, 0));
}

// The scan at start already ran one calibration (the right hand); the key runs another,
// whose progress reaches the calibration screen's bar and then hides it.
TEST_F(ControllerKeys, TheCalibrationKeyCalibratesTheControllerOnTheScreen) {
  Run(15);
  EXPECT_EQ(PointerPassing::hand, 2);
  auto* screen = FindObjectOfType<RGBCalibrationVisualizer>();
  ASSERT_NE(screen, nullptr);
  Node* bar = screen->controllerCalibrationUI.Get();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->activeSelf());

  velkora::Velkora::SetConfigValue("Simulator.Controller.Hand", "left");
  Key(cr::Key::C, true);
  Key(cr::Key::C, false);
  Run(3);
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_GT(screen->controllerProgressbar->fillAmount(), 0.0f);
  Run(15);
  EXPECT_FALSE(bar->activeSelf());
  EXPECT_EQ(PointerPassing::hand, 1);
}

TEST_F(ControllerKeys, TheSensorKeyPutsThePanelUpAndTakesItDown) {
  auto* screen = FindObjectOfType<RGBCalibrationVisualizer>();
  ASSERT_NE(screen, nullptr);
  Run(30);
  Key(cr::Key::X, true);
  Key(cr::Key::X, false);
  Run(10);
  EXPECT_TRUE(screen->ConnectionLostItems->activeSelf());
  Key(cr::Key::X, true);
  Key(cr::Key::X, false);
  Run(10);
  EXPECT_FALSE(screen->ConnectionLostItems->activeSelf());
}

}  // namespace
}  // namespace scenes
