// Content switched by platform and sensor mode, and the camera mode that outlives scenes.

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "shell/camera_switcher.h"
#include "shell/enviroment_switcher.h"
#include "shell/game_version.h"

namespace cr {
namespace {

// One row of the table: the switcher's settings, the sensor mode of the game, and what should come
// of them.
struct SwitchCase {
  Platform target;
  NeedSensaro need;
  bool usedSensaro;
  // Whether the lists are applied, that is, shown objects turned on and hidden ones off. If false,
  // both stay as they were.
  bool switches;
  const char* line;  // logged, or nullptr
};

TEST(EnviromentSwitcher, SwitchesByPlatformAndSensorMode) {
  // The shipped platform data names Default.
  const SwitchCase cases[] = {
      {Platform::Default, NeedSensaro::NotNecessary, false, true, "Переключение"},
      {Platform::Default, NeedSensaro::NotNecessary, true, true, "Переключение"},
      {Platform::Default, NeedSensaro::Yes, true, true, "Переключение"},
      {Platform::Default, NeedSensaro::Yes, false, false, "Сенсаро нет, но он нужен"},
      {Platform::Default, NeedSensaro::No, true, false, "Сенсаро есть, но он не нужен"},
      {Platform::Default, NeedSensaro::No, false, true, "Переключение"},
      {Platform::GearVR, NeedSensaro::NotNecessary, true, false, nullptr},
  };
  // The sensor rule is consulted only when the platform matches. The GearVR row would pass it,
  // since the sensor is not necessary, yet it neither switches nor logs.
  for (const SwitchCase& c : cases) {
    GameVersion::ResetForTests();
    // The mode is static, so it is set after the reset and before the switcher wakes and reads it.
    GameVersion::usedSensaro = c.usedSensaro;
    LogCapture capture;
    Engine engine;
    Node& shown = engine.CreateNode("Shown");
    // Both objects start opposite to the switched state, so a switcher that does nothing can be
    // told from one that acts.
    shown.SetActive(false);
    Node& hidden = engine.CreateNode("Hidden");
    Node& node = engine.CreateNode("Switcher");
    node.SetActive(false);  // wakes with its settings in place
    auto& s = node.AddComponent<EnviromentSwitcher>();
    s.targetPlatform = c.target;
    s.needSensaro = c.need;
    s.showGO.push_back(&shown);
    s.hideGO.push_back(&hidden);
    node.SetActive(true);
    const std::string what = std::string(PlatformName(c.target)) + " need " +
                             std::to_string(static_cast<int>(c.need)) + " sensor " +
                             std::to_string(c.usedSensaro);
    EXPECT_EQ(shown.activeSelf(), c.switches) << what;
    EXPECT_EQ(hidden.activeSelf(), !c.switches) << what;
    // Looks for all three messages, so a wrong or additional line fails as surely as a missing
    // one.
    for (const char* line :
         {"Переключение", "Сенсаро нет, но он нужен", "Сенсаро есть, но он не нужен"}) {
      const bool expected = c.line != nullptr && std::string(line) == c.line;
      EXPECT_EQ(capture.Contains(line), expected) << what << ": " << line;
    }
  }
  // Leaves the static values as the other tests expect to find them.
  GameVersion::ResetForTests();
}

TEST(CameraSwitcher, TheModeChosenInOneSceneStartsTheNext) {
  CameraSwitcher::oneCameraMode = false;
  // Points at the nodes of the scene built last: the builder refills it on each load, so after the
  // second load the checks look at the new scene.
  struct Rig {
    Ref<Node> two1, two2, one;
    Ref<CameraSwitcher> switcher;
  } rig;
  Engine engine;
  auto build = [&rig](Scene& scene) {
    rig.two1 = &scene.CreateNode("TwoCamera1");
    rig.two2 = &scene.CreateNode("TwoCamera2");
    rig.one = &scene.CreateNode("OneCamera");
    // Each scene starts laid out for two cameras. In the second one, the single camera can
    // therefore only be on because the switcher applied the remembered mode.
    rig.one->SetActive(false);
    auto& s = scene.CreateNode("CameraSwitcher").AddComponent<CameraSwitcher>();
    s.twoCamera1 = rig.two1;
    s.twoCamera2 = rig.two2;
    s.oneCamera = rig.one;
    rig.switcher = &s;
  };
  engine.scenes().Add("first", build);
  engine.scenes().Add("second", build);
  engine.LoadScene(0);
  EXPECT_TRUE(rig.two1->activeSelf());
  // Flips the static mode and the nodes together. The next scene reads the mode, while the nodes
  // are rebuilt.
  rig.switcher->FastSwitchEnvOneCam();
  EXPECT_TRUE(CameraSwitcher::oneCameraMode);
  // No frame is run afterwards, so the mode has to be applied during loading itself.
  engine.LoadScene(1);
  EXPECT_FALSE(rig.two1->activeSelf());
  EXPECT_FALSE(rig.two2->activeSelf());
  EXPECT_TRUE(rig.one->activeSelf());
  rig.switcher->FastSwitchEnvOneCam();
  EXPECT_FALSE(CameraSwitcher::oneCameraMode);
  EXPECT_TRUE(rig.two1->activeSelf());
  // The mode outlives the engine as well, so it is put back for later tests.
  CameraSwitcher::oneCameraMode = false;
}

}  // namespace
}  // namespace cr
