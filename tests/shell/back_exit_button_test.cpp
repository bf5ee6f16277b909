// The Back key: the first hold quits only in its second frame, later presses at once; on
// the way out the launcher app is asked to start.

#include "shell/back_exit_button.h"

#include <gtest/gtest.h>

#include "platform/android/app_launcher.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kNoLauncher = "No package with name (com.Qalmori.LauncherGearVR on device.";

class BackExitButtonTest : public ::testing::Test {
 protected:
  BackExitButtonTest() {
    android::ResetSettings();
    android::Launcher::Reset();
    engine_ = std::make_unique<Engine>();
    engine_->input().AddSource(script_);
    button_ = &engine_->CreateNode("BackExitButton").AddComponent<BackExitButton>();
  }
  ~BackExitButtonTest() override {
    engine_.reset();
    android::ResetSettings();
    android::Launcher::Reset();
  }
  // Runs frames 1..frames; returns the frame in which the game asked to quit, or 0.
  int64_t RunUntilQuit(int64_t frames) {
    for (int64_t i = 0; i < frames; ++i) {
      engine_->RunFrame(kFrame);
      if (engine_->quitRequested()) return engine_->clock().frameCount;
    }
    return 0;
  }

  std::shared_ptr<ScriptedInput> script_ = std::make_shared<ScriptedInput>();
  std::unique_ptr<Engine> engine_;
  BackExitButton* button_ = nullptr;
};

TEST_F(BackExitButtonTest, HandsTheActivityToTheLauncherAtStart) {
  engine_->RunFrame(kFrame);
  EXPECT_EQ(android::Launcher::StartedActivity(), android::Java::CurrentActivity().name);
}

TEST_F(BackExitButtonTest, TheFirstSingleFramePressOnlyArmsLaterOnesQuit) {
  script_->KeyPress(Key::Escape, 3, 1);  // one frame
  EXPECT_EQ(RunUntilQuit(10), 0);
  EXPECT_TRUE(button_->escInitiated);
  script_->KeyPress(Key::Escape, 12, 1);  // armed: one frame is enough now
  EXPECT_EQ(RunUntilQuit(10), 12);
}

TEST_F(BackExitButtonTest, HoldingTwoFramesQuitsInTheSecond) {
  script_->KeyPress(Key::Escape, 3, 2);
  EXPECT_EQ(RunUntilQuit(10), 4);
}

TEST_F(BackExitButtonTest, DisabledExitNeverQuits) {
  button_->exitEnabled = false;
  script_->KeyPress(Key::Escape, 2, 20);
  EXPECT_EQ(RunUntilQuit(30), 0);
  EXPECT_EQ(button_->escTimer, 0.0f);
}

TEST_F(BackExitButtonTest, WithoutTheLauncherTheWayOutOnlyLogs) {
  LogCapture capture;
  engine_.reset();  // the app goes
  EXPECT_EQ(capture.Count(kNoLauncher), 1u);
  EXPECT_TRUE(android::Launcher::LaunchedPackages().empty());
}

TEST_F(BackExitButtonTest, AnInstalledLauncherIsStartedOnTheWayOut) {
  android::StandInSettings settings = android::Settings();
  settings.installedPackages = {"com.example.other", "com.Qalmori.LauncherGearVR"};
  android::SetSettings(settings);
  EXPECT_TRUE(BackExitButton::DoesPackageExist("com.Qalmori.LauncherGearVR"));
  EXPECT_FALSE(BackExitButton::DoesPackageExist("com.Qalmori.Other"));
  LogCapture capture;
  engine_.reset();
  EXPECT_EQ(capture.Count(kNoLauncher), 0u);
  EXPECT_EQ(android::Launcher::LaunchedPackages(),
            std::vector<std::string>{"com.Qalmori.LauncherGearVR"});
}

}  // namespace
}  // namespace cr
