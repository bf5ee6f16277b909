// The app from its first scene, run headless as the program runs it: the start scene's
// wait, the consent gate (passed by the mouse or by stored consent), the sensor-mode or
// no-sensor level with its menu, and the Back key's way out to the launcher.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/castle-reach/modules.h"
#include "calibration/calibration_info.h"
#include "game/game_logic.h"
#include "platform/android/app_launcher.h"
#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/camera.h"
#include "platform/render/ui.h"
#include "scenes/dev_driver.h"
#include "scenes/register.h"
#include "scenes/scene_order.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "shell/game_version.h"
#include "shell/menu_button.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;  // the program's default frame time

// The program's run from scene 0, with the engine systems of the built libraries.
struct AppRun {
  explicit AppRun(android::InitAnswer answer = android::InitAnswer::Ok, bool consent = false,
                  bool dev = false, bool autoWave = false, int firstScene = 0) {
    Reset();
    android::StandInSettings settings = android::Settings();
    settings.answer = answer;
    settings.delay = std::chrono::milliseconds(0);
    android::SetSettings(settings);
    app::InstallModules(hooks);
    options.headless = true;
    options.dev = dev;
    scenes::CurrentDevOptions().autoWave = autoWave;
    engine = std::make_unique<Engine>(EngineOptions{
        .host = dev ? HostKind::Editor : HostKind::Desktop, .language = SystemLanguage::English});
    if (consent) engine->settings().SetInt("acceptedprivacy", 1);
    engine->input().AddSource(script);
    for (auto& created : hooks.engineCreated) created(*engine, options);
    scenes::RegisterAll(engine->scenes());
    engine->LoadScene(firstScene);
  }
  ~AppRun() {
    for (auto& shutdown : hooks.shutdown) shutdown(*engine);
    engine.reset();
    Reset();
  }
  static void Reset() {
    game::GameLogic::ResetClassWide();
    VelkoraManager::ResetForTests();
    VelkoraLoader::ResetForTests();
    GameVersion::ResetForTests();
    android::ResetSettings();
    android::Launcher::Reset();
    android::Java::StopAnswerThreads();
    scenes::CurrentDevOptions() = {};
    Stereo::SetEnabled(false);
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
  }

  std::string SceneName() { return engine->activeScene().name(); }
  // The scenes the run passed through, one entry per change, within `seconds`.
  std::vector<std::string> Chain(double seconds) {
    std::vector<std::string> chain{SceneName()};
    for (double t = 0; t < seconds && !engine->quitRequested(); t += kFrame) {
      engine->RunFrame(kFrame);
      if (chain.back() != SceneName()) chain.push_back(SceneName());
    }
    return chain;
  }
  void Click(const UIElement& element) {
    const Vec4 r = element.rect;
    const int64_t next = engine->clock().frameCount + 1;
    script->Click(next, {r.x + r.z / 2, r.y + r.w / 2});
    engine->RunFrame(kFrame);
    engine->RunFrame(kFrame);
  }
  template <class T>
  T& Named(const char* node) {
    Node* n = engine->Find(node);
    T* t = n ? n->GetComponent<T>() : nullptr;
    if (!t) throw std::runtime_error(std::string("no ") + node);
    return *t;
  }

  AppHooks hooks;
  AppOptions options;
  std::shared_ptr<ScriptedInput> script = std::make_shared<ScriptedInput>();
  std::unique_ptr<Engine> engine;
};

using Chain = std::vector<std::string>;

TEST(AppFlow, WithoutConsentTheStartSceneLeadsToTheConsentWindowInPortrait) {
  LogCapture log;
  AppRun run;
  EXPECT_EQ(run.Chain(5), (Chain{"start", "privacy"}));
  EXPECT_TRUE(GameVersion::usedSensaro);
  EXPECT_TRUE(log.Contains("Current Platform Default"));
  EXPECT_NE(run.engine->Find("PrivacyWindow"), nullptr);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  EXPECT_FALSE(Stereo::enabled());
}

TEST(AppFlow, StoredConsentGoesOnToTheSensorModeLevel) {
  AppRun run(android::InitAnswer::Ok, true);
  EXPECT_EQ(run.Chain(4), (Chain{"start", "privacy", "level"}));
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_NE(run.engine->Find("Menu"), nullptr);
  EXPECT_EQ(run.engine->Find("GameLogic"), nullptr);  // waits for the endless game
}

// A library's fatal-error handler (a display that goes away calls exit()) ends the program
// in the middle of a frame: the static teardown must not trip over the tracking modules the
// level still holds.
TEST(AppFlowDeathTest, AnExitInTheMiddleOfTheSensorModeLevelTearsDownCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        AppRun run(android::InitAnswer::Ok, true);
        run.Chain(4);
        if (run.SceneName() != "level" || VelkoraManager::HandTracker() == nullptr) std::exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The sensor-mode level, reached through the start scene or loaded directly, listens through
// one tracking manager with the level's modules; the runtime is pumped once per frame, so
// the default simulated person moves at the game's pace and its T-pose is held long
// enough to calibrate.
TEST(AppFlow, TheSensorModeLevelHasOneManagerPumpedOncePerFrameAndCalibrates) {
  const struct {
    const char* name;
    int firstScene;
  } cases[] = {{"through the start scene", 0},
               {"loaded directly", scenes::SceneIndex(scenes::kLevelSceneName)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CalibrationInfo::ResetForTests();
    AppRun run(android::InitAnswer::Ok, true, false, false, c.firstScene);
    for (double t = 0; t < 4 && run.SceneName() != "level"; t += kFrame)
      run.engine->RunFrame(kFrame);
    ASSERT_EQ(run.SceneName(), "level");
    run.engine->RunFrame(kFrame);  // a later copy is gone at the end of its first frame

    const auto managers = run.engine->FindObjectsOfType<VelkoraManager>(true);
    EXPECT_EQ(managers.size(), 1u);
    ASSERT_FALSE(managers.empty());
    EXPECT_TRUE(managers[0]->handsTrackerModuleOn);
    EXPECT_TRUE(managers[0]->AppliedModuleStates().hand);
    ASSERT_NE(VelkoraManager::HandTracker(), nullptr);

    // The simulated sensor makes 30 frames per second of its time, which the runtime
    // advances by one frame time per pump.
    int skeletons = 0;
    using Handler = decltype(VelkoraManager::onSkeletonTrackerUpdate)::Handler;
    const Handler count = Handler::FromCallable(&skeletons, [&](const auto&) { ++skeletons; });
    VelkoraManager::onSkeletonTrackerUpdate += count;
    for (int frame = 0; frame < 120; ++frame) run.engine->RunFrame(kFrame);
    VelkoraManager::onSkeletonTrackerUpdate -= count;
    EXPECT_NEAR(skeletons, 60, 1);

    // The default person walks in, stands, and holds a T-pose for 3 s of its time, longer
    // than the level's 2 s hold.
    for (double t = 0; t < 8 && !CalibrationInfo::Calibrated(); t += kFrame)
      run.engine->RunFrame(kFrame);
    EXPECT_TRUE(CalibrationInfo::Calibrated());
  }
}

TEST(AppFlow, WithoutTheTrackingSoftwareTheNoSensorWayPassesItsOwnGate) {
  AppRun run(android::InitAnswer::ManagerNotInstalled, true);
  EXPECT_EQ(run.Chain(4), (Chain{"start", "privacy-cardboard", "level-cardboard"}));
  EXPECT_FALSE(GameVersion::usedSensaro);
  EXPECT_EQ(run.engine->Find("VelkoraManager"), nullptr);  // no tracking without a sensor
  EXPECT_TRUE(run.Named<EndlessGameButton>("EndlessGameButton").cardboard);
}

TEST(AppFlow, TheMouseTicksTheToggleAndAcceptsLikeAScreenControl) {
  AppRun run;
  run.Chain(4);
  ASSERT_EQ(run.SceneName(), "privacy");
  auto& accept = run.Named<UIButton>("AcceptButton");
  run.Click(run.Named<UIImage>("AcceptButton"));  // not yet: the toggle is off
  EXPECT_EQ(run.SceneName(), "privacy");
  run.Click(run.Named<UIImage>("AgreeToggle"));
  EXPECT_TRUE(run.Named<UIToggle>("AgreeToggle").isOn());
  EXPECT_TRUE(accept.interactable);
  run.Click(run.Named<UIImage>("AcceptButton"));
  EXPECT_EQ(run.SceneName(), "level");
  EXPECT_EQ(run.engine->settings().GetInt("acceptedprivacy"), 1);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
}

TEST(AppFlow, TheConsentTextIsBrokenIntoLinesInsideItsBox) {
  AppRun run;
  run.Chain(4);
  const auto& text = run.Named<UIText>("Text");
  ASSERT_TRUE(text.font()) << "no system font";
  EXPECT_GT(text.layout().lines, 3);
  EXPECT_LE(text.layout().size.x * text.fontSize, text.rect.z + 1);
}

// Without the sensor there is no tracking manager (whose own Escape quits at once): the
// Back key alone decides.
TEST(AppFlow, BackHeldTwoFramesQuitsAndAsksForTheLauncher) {
  LogCapture log;
  {
    AppRun run(android::InitAnswer::ManagerNotInstalled);
    run.script->KeyPress(Key::Escape, 30, 2);
    run.Chain(2);
    EXPECT_TRUE(run.engine->quitRequested());
    EXPECT_EQ(run.engine->clock().frameCount, 31);
  }
  EXPECT_EQ(log.Count("No package with name (com.Qalmori.LauncherGearVR on device."), 1u);
}

TEST(AppFlow, TheDevelopmentDriverStartsTheEndlessGameFromTheMenu) {
  AppRun run(android::InitAnswer::Ok, true, true, true);
  run.Chain(6);
  ASSERT_EQ(run.SceneName(), "level");
  EXPECT_NE(run.engine->Find("GameLogic"), nullptr);
  EXPECT_EQ(run.engine->Find("Menu"), nullptr);  // hidden
  EXPECT_TRUE(game::GameLogic::instance);
}

TEST(AppFlow, AMouseHoldOnAMenuButtonPressesItInTheDevelopmentEditor) {
  AppRun run(android::InitAnswer::Ok, true, true, false);
  run.Chain(4);
  ASSERT_EQ(run.SceneName(), "level");
  auto& exit = run.Named<ExitButton>("ExitButton");
  Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  const Vec3 at = camera->WorldToScreenPoint(exit.transform().position());
  const int64_t next = run.engine->clock().frameCount + 1;
  run.script->Pointer({at.x, at.y}, next);
  run.script->Button(0, true, next);
  run.Chain(1.0);
  EXPECT_TRUE(exit.pressed);
  EXPECT_GT(exit.material->GetColor(Material::kEmission).r, 0.0f);
  EXPECT_FALSE(run.engine->quitRequested());
  run.Chain(1.5);
  EXPECT_TRUE(run.engine->quitRequested());  // held for 2 s
}

}  // namespace
}  // namespace cr
