#pragma once
// The sensor-mode level, headless without a tracking engine (the hands stay down), with its
// tutorial started from the menu. The tests stand in for the player: they open the portal,
// damage enemies and place towers by setting what the hands would set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/auto_picker.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/tower_enabled.h"
#include "game/tutorial_spawner.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "scenes/register.h"
#include "shell/game_version.h"
#include "shell/menu_button.h"
#include "tutorial/tutorial.h"

namespace cr::tutorial::testing {

class TutorialLevel : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.02;

  // The no-sensor level unless told otherwise: no tracking engine to miss.
  explicit TutorialLevel(const char* scene = "level-cardboard") {
    game::GameLogic::ResetClassWide();
    LanguageManager::Instance().LoadLanguage("en");
    scenes::RegisterAll(engine_.scenes());
    Load(scene);
  }
  ~TutorialLevel() override {
    game::GameLogic::ResetClassWide();
    GameVersion::ResetForTests();
  }

  // The tests play the steps themselves: the no-sensor level's gaze, which would strike
  // whatever the resting view looks at, is switched off.
  void Load(const char* scene) {
    engine_.LoadScene(scene);
    if (auto* gaze = FindObjectOfType<game::AutoPicker>()) gaze->SetEnabled(false);
    Frame();
  }
  void Frame() { engine_.RunFrame(kFrame); }
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) Frame();
  }
  // Runs until `done` holds, at most `seconds`; whether it came.
  template <class F>
  bool RunUntil(F done, double seconds) {
    for (double t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  void StartTutorial() {
    auto* button = FindObjectOfType<TutorialButton>();
    ASSERT_NE(button, nullptr);
    button->StartTutorial();
    Frame();
    ASSERT_NE(tutorial(), nullptr);
  }
  Tutorial* tutorial() const { return FindObjectOfType<Tutorial>(); }
  game::TutorialSpawner* portal() const { return FindObjectOfType<game::TutorialSpawner>(); }
  std::vector<game::EnemyHP*> enemies() const { return FindObjectsOfType<game::EnemyHP>(); }

  static std::string Started(int step) {
    static const char* names[] = {"",
                                  "open the portal",
                                  "strike the monster",
                                  "buy a tower",
                                  "drop the bridge",
                                  "beat the zombies",
                                  "shoot down the helicopter",
                                  "finish"};
    return "tutorial step " + std::to_string(step) + " (" + names[step] + "): started";
  }
  static std::string Done(int step) {
    std::string line = Started(step);
    return line.replace(line.size() - 7, 7, "done");
  }

  bool Logged(const std::string& line) const { return log_.Contains(line); }
  bool RunUntilLogged(const std::string& line, double seconds) {
    return RunUntil([&] { return Logged(line); }, seconds);
  }

  // The player's part of each step, done the quickest way.
  void OpenThePortal() {
    portal()->activated = true;
    ASSERT_TRUE(RunUntilLogged(Started(2), 1));
  }
  game::EnemyHP* FrozenMonster() {
    Run(Tutorial::kWalkBeforeStrike + 0.1);
    return enemies().empty() ? nullptr : enemies()[0];
  }
  void StrikeTheMonster() {
    game::EnemyHP* monster = FrozenMonster();
    ASSERT_NE(monster, nullptr);
    monster->HP -= 5;
    ASSERT_TRUE(RunUntilLogged(Started(3), 3));
  }
  // A tower of the shop set down: it shoots the crawling monster.
  void PlaceATower() {
    Run(0.1);  // the shop fills
    std::vector<game::TowerEnabled*> shop = FindObjectsOfType<game::TowerEnabled>();
    ASSERT_FALSE(shop.empty());
    shop[0]->transform().SetParent(static_cast<Node*>(nullptr));
    shop[0]->transform().SetPosition(Find("GroundLeft")->transform().position());
    shop[0]->enable = true;
    ASSERT_TRUE(RunUntilLogged(Done(2), 30));
  }
  void ToTheCrawlers() {
    StartTutorial();
    OpenThePortal();
    StrikeTheMonster();
    PlaceATower();
    ASSERT_TRUE(RunUntilLogged(Started(4), 1));
  }
  // What a trap does: every enemy's hit points to 0; the deaths play.
  void KillEveryEnemy(int step) {
    for (game::EnemyHP* enemy : enemies()) enemy->HP = 0;
    ASSERT_TRUE(RunUntilLogged(Done(step), 5));
  }
  void ToTheZombies() {
    ToTheCrawlers();
    ASSERT_TRUE(RunUntil([&] { return enemies().size() == 3; }, 4));
    KillEveryEnemy(4);
    ASSERT_TRUE(RunUntilLogged(Started(5), 1));
  }

  Engine engine_;
  LogCapture log_;
};

}  // namespace cr::tutorial::testing
