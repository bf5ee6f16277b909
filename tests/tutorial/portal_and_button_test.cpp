// The tutorial's portal and the menu's tutorial button on their own, in a bare scene.

#include <gtest/gtest.h>

#include "game/game_logic.h"
#include "game/hand_touch_trigger.h"
#include "game/tutorial_spawner.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "shell/game_version.h"
#include "shell/menu_button.h"

namespace cr::tutorial::testing {
namespace {

class Bare : public ::testing::Test {
 protected:
  Bare() {
    game::GameLogic::ResetClassWide();
    engine_.scenes().Add("bare", [](Scene&) {});
    engine_.LoadScene(0);
  }
  ~Bare() override {
    game::GameLogic::ResetClassWide();
    GameVersion::ResetForTests();
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.02) engine_.RunFrame(0.02);
  }
  Engine engine_;
};

// Who opens the portal: a hand's solid contact in both modes, a hand's trigger overlap only
// with the sensor, and nothing that is not a hand.
TEST_F(Bare, ThePortalOpensOnlyForAHandAndAnOverlapOnlyWithTheSensor) {
  struct Case {
    bool solid, sensor, hand, opens;
  } cases[] = {{true, true, true, true},   {true, false, true, true},
               {false, true, true, true},  {false, false, true, false},
               {true, true, false, false}, {false, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "solid " << c.solid << " sensor " << c.sensor << " hand " << c.hand);
    GameVersion::usedSensaro = c.sensor;
    auto& portal = engine_.CreateNode("Portal").AddComponent<game::TutorialSpawner>();
    Node& other = engine_.CreateNode("Other");
    auto& volume = other.AddComponent<ColliderSphere>();
    if (c.hand) other.AddComponent<game::HandTouchTrigger>();
    if (c.solid) {
      Collision contact;
      contact.node = &other;
      contact.collider = &volume;
      portal.OnCollisionStay(contact);
    } else {
      portal.OnTriggerStay(volume);
    }
    EXPECT_EQ(portal.activated, c.opens);
  }
}

// Each release counts an enemy alive, places the copy at the portal and flashes; each
// flash's own second hides it, even when a later release came in between.
TEST_F(Bare, EachReleaseFlashesThePortalForItsOwnSecond) {
  Node& node = engine_.CreateNode("Portal");
  node.transform().SetPosition({1, 0.8f, 5});
  auto& portal = node.AddComponent<game::TutorialSpawner>();
  Node& flash = engine_.CreateNode("Flash");
  flash.SetActive(false);
  portal.portalFX = &flash;
  const Template enemy("Enemy", [](Node&) {});

  Node& first = portal.SpawnMob(enemy);
  EXPECT_EQ(first.transform().position(), node.transform().position());
  EXPECT_TRUE(flash.activeSelf());
  Run(0.5);
  portal.SpawnMob(enemy);
  EXPECT_EQ(game::GameLogic::enemysAlive, 2);
  Run(0.4);
  EXPECT_TRUE(flash.activeSelf());
  Run(0.2);  // the first release's second is over
  EXPECT_FALSE(flash.activeSelf());
}

// Pressed by hand the button switches its own collider off, so that the hold goes on
// pressing nothing; the gaze's call leaves it. Both show the tutorial and hide the menu.
TEST_F(Bare, TheTutorialButtonShowsItsNodesHidesTheMenuAndByHandItsCollider) {
  for (bool byHand : {true, false}) {
    SCOPED_TRACE(byHand);
    Node& menu = engine_.CreateNode("Menu");
    Node& node = engine_.CreateNode("TutorialButton", &menu);
    auto& box = node.AddComponent<ColliderBox>();
    box.isTrigger = true;
    auto& button = node.AddComponent<TutorialButton>();
    Node& shown = engine_.CreateNode("Tutorial");
    shown.SetActive(false);
    button.enableOnStart = {&shown, Ref<Node>()};  // an empty entry is passed over
    if (byHand) {
      button.ButtonAction();
    } else {
      button.StartTutorial();
    }
    EXPECT_TRUE(shown.activeSelf());
    EXPECT_FALSE(menu.activeSelf());
    EXPECT_EQ(box.enabled(), !byHand);
  }
}

}  // namespace
}  // namespace cr::tutorial::testing
