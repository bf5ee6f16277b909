// The consent gate: stored consent passes straight on in landscape; anything else shows
// the window upright in portrait without stereo until Apply; the toggle flips whatever it
// is told; a broken settings file counts as not accepted and loses nothing later.

#include "shell/privacy_policy_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"

namespace cr {
namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;
// The level's place in the scene list. It must match the order of the Add calls in Open: start 0,
// privacy 1, level 2.
constexpr int kLevel = 2;

// Orientation and stereo are static state shared by all tests in the process, so they are reset
// both before and after each one.
class PrivacyGate : public ::testing::Test {
 protected:
  PrivacyGate() { ResetScreen(); }
  ~PrivacyGate() override { ResetScreen(); }
  static void ResetScreen() {
    Stereo::SetEnabled(true);  // as on a headset
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
  }

  // The gate scene 1 of a list whose scene 2 is the level; loads the gate and runs a frame.
  void Open(Engine& engine) {
    engine.scenes().Add("start", [](Scene&) {});
    engine.scenes().Add("privacy", [this](Scene& scene) {
      Node& window = scene.CreateNode("PrivacyWindow");
      // The window starts hidden, so a test that finds it active knows that the gate opened it.
      window.SetActive(false);
      window_ = &window;
      Node& toggleNode = scene.CreateNode("Toggle");
      toggle_ = &toggleNode.AddComponent<UIToggle>();
      button_ = &scene.CreateNode("Accept").AddComponent<UIButton>();
      // Disabled at first, so that only the toggle can enable it.
      button_->interactable = false;
      gate_ = &scene.CreateNode("Gate").AddComponent<PrivacyPolicyController>();
      // The gate's fields are filled in after AddComponent has returned, so nothing it does at
      // creation can depend on them.
      gate_->privacyWindow = &window;
      gate_->levelId = kLevel;
      gate_->toggleAccept = toggle_;
      gate_->acceptBtn = button_;
    });
    engine.scenes().Add("level", [](Scene& scene) { scene.CreateNode("Castle"); });
    engine.LoadScene(1);
    // Loading builds the scene, and the frame gives the gate the chance to read the settings and
    // either show the window or move on.
    engine.RunFrame(kFrame);
  }
  static bool InLevel(Engine& engine) { return engine.activeSceneIndex() == kLevel; }

  // These objects belong to the gate scene, not to the fixture. Once the level has loaded, tests
  // should look at the engine, the settings and the screen instead.
  Ref<Node> window_;
  Ref<UIToggle> toggle_;
  Ref<UIButton> button_;
  Ref<PrivacyPolicyController> gate_;
};

TEST_F(PrivacyGate, StoredConsentSkipsTheWindowAndLoadsTheLevelInLandscape) {
  Engine engine;
  engine.settings().SetInt("acceptedprivacy", 1);
  // Starting in portrait proves that landscape comes from the gate and is not left over from the
  // reset.
  Screen::SetOrientation(ScreenOrientation::Portrait);
  Open(engine);
  EXPECT_TRUE(InLevel(engine));
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_TRUE(Stereo::enabled());
}

TEST_F(PrivacyGate, AnythingButOneIsNotAccepted) {
  // No value, 0, 2, the text "1" and the float 1.0. The last two show that the stored type counts
  // too: only the integer 1 is consent.
  const std::function<void(Settings&)> stored[] = {
      [](Settings&) {},
      [](Settings& s) { s.SetInt("acceptedprivacy", 0); },
      [](Settings& s) { s.SetInt("acceptedprivacy", 2); },
      [](Settings& s) { s.SetString("acceptedprivacy", "1"); },
      [](Settings& s) { s.SetFloat("acceptedprivacy", 1.0f); },
  };
  for (size_t i = 0; i < std::size(stored); ++i) {
    // The previous round left the screen in portrait with stereo off, which would let the checks
    // below pass without the gate doing anything.
    ResetScreen();
    Engine engine;
    stored[i](engine.settings());
    Open(engine);
    EXPECT_FALSE(InLevel(engine)) << i;
    EXPECT_TRUE(window_->activeSelf()) << i;
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait) << i;
    EXPECT_FALSE(Stereo::enabled()) << i;
  }
}

TEST_F(PrivacyGate, TheToggleFlipsWhateverItIsToldAndGatesTheButton) {
  Engine engine;
  Open(engine);
  ASSERT_FALSE(toggle_->isOn());
  // The argument is ignored: told false while off, the toggle goes on, and told true while on, it
  // goes off. The button follows the toggle's new state, not the argument.
  gate_->SwitchToogleAccept(false);
  EXPECT_TRUE(toggle_->isOn());
  EXPECT_TRUE(button_->interactable);
  gate_->SwitchToogleAccept(true);
  EXPECT_FALSE(toggle_->isOn());
  EXPECT_FALSE(button_->interactable);
}

TEST_F(PrivacyGate, ApplyStoresConsentRestoresTheViewAndMovesOn) {
  Engine engine;
  // An unrelated setting, which must survive the storing of consent.
  engine.settings().SetString("Language", "ru");
  Open(engine);
  gate_->Apply();  // outside a frame the level loads at once
  EXPECT_TRUE(InLevel(engine));
  EXPECT_EQ(engine.settings().GetInt("acceptedprivacy"), 1);
  EXPECT_EQ(engine.settings().GetString("Language"), "ru");
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_TRUE(Stereo::enabled());
}

TEST_F(PrivacyGate, WithdrawingShowsTheWindowAgain) {
  Engine engine;
  Open(engine);
  // Recreates the state after consent without calling Apply, which would leave the gate scene.
  engine.settings().SetInt("acceptedprivacy", 1);
  window_->SetActive(false);
  gate_->WithdrawConsent();
  // The default of -1 tells a stored 0 from a missing key: withdrawing writes 0 and does not erase
  // the entry.
  EXPECT_EQ(engine.settings().GetInt("acceptedprivacy", -1), 0);
  EXPECT_TRUE(window_->activeSelf());
}

TEST_F(PrivacyGate, ThePolicyOpensInTheBrowser) {
  LogCapture capture;
  Engine engine;
  Open(engine);
  gate_->ShowPrivacyPolicy();
  // The application remembers the last address it opened, so the test can check the request there
  // as well as in the log.
  EXPECT_EQ(engine.application().lastOpenedUrl, gate_->privacyPolicyURL);
  EXPECT_TRUE(capture.Contains("Opening URL " + gate_->privacyPolicyURL));
  gate_->privacyPolicyURL = "file:///etc/passwd";  // never handed to a browser
  gate_->ShowPrivacyPolicy();
  // The refused address must not even be recorded as opened.
  EXPECT_NE(engine.application().lastOpenedUrl, gate_->privacyPolicyURL);
}

TEST_F(PrivacyGate, ABrokenSettingsFileIsNotAcceptedAndKeepsLaterSettings) {
  const fs::path dir = fs::path(::testing::TempDir()) / "privacy_gate_broken_settings";
  fs::create_directories(dir);
  const fs::path file = dir / "settings.json";
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // engine reads it. It does contain the accepted value, but as the JSON is incomplete that value
  // must not be used.
  std::ofstream(file) << "{\"acceptedprivacy\": 1, ";  // cut short
  {
    // The inner block ends the engine's life before the file is read again, so the checks below
    // see what was really saved.
    Engine engine(EngineOptions{.settingsFile = file});
    Open(engine);
    EXPECT_FALSE(InLevel(engine));
    EXPECT_TRUE(window_->activeSelf());
    engine.settings().SetString("Language", "en");
    gate_->Apply();
  }
  // A fresh Settings object reads from disk. Both values being there shows that the broken file
  // was replaced by a readable one.
  Settings reread(file);
  EXPECT_EQ(reread.GetInt("acceptedprivacy"), 1);
  EXPECT_EQ(reread.GetString("Language"), "en");
  // Reached even when an EXPECT above fails, since those do not leave the test.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cr
