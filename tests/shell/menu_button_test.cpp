// Hold-to-press menu buttons: the hold time, the colour while held, no action in no-sensor
// mode, and the endless-game and exit actions.

#include "shell/menu_button.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "shell/game_version.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;  // the program's default frame time
const Color kRest(0, 0, 0, 1);
const Color kHeld(1, 0.5f, 0, 1);

// Holds a button as a hand would: sets `pressed` after the physics steps, before the
// button's update (it is created first).
class Holder : public Behaviour {
  CR_TYPE_NAME(Holder)
 public:
  Ref<MenuButton> button;
  bool holding = false;
  void Update() override {
    if (holding && button) button->pressed = true;
  }
};

class CountingButton : public MenuButton {
  CR_TYPE_NAME(CountingButton)
 public:
  int actions = 0;
  void ButtonAction() override { ++actions; }
};

class MenuButtonTest : public ::testing::Test {
 protected:
  explicit MenuButtonTest(bool withSensor = true) {
    GameVersion::ResetForTests();
    GameVersion::usedSensaro = withSensor;
    holder_ = &engine_.CreateNode("Hand").AddComponent<Holder>();
    Node& node = engine_.CreateNode("Button");
    button_ = &node.AddComponent<CountingButton>();
    button_->material = std::make_shared<Material>("Button");
    button_->startColor = kRest;
    button_->finishColor = kHeld;
    holder_->button = button_;
    engine_.RunFrame(kFrame);
  }
  ~MenuButtonTest() override { GameVersion::ResetForTests(); }

  void Hold(int frames) {
    holder_->holding = true;
    for (int i = 0; i < frames; ++i) engine_.RunFrame(kFrame);
  }
  void Release(int frames = 2) {
    holder_->holding = false;
    for (int i = 0; i < frames; ++i) engine_.RunFrame(kFrame);
  }
  Color Glow() const { return button_->material->GetColor(Material::kEmission); }

  Engine engine_;
  Holder* holder_ = nullptr;
  CountingButton* button_ = nullptr;
};

TEST_F(MenuButtonTest, RestsAtTheStartColourInSensorMode) {
  EXPECT_FALSE(button_->cardboard);
  EXPECT_EQ(Glow(), kRest);
}

TEST_F(MenuButtonTest, AHoldShortOfTwoSecondsResetsTimeAndColour) {
  Hold(114);  // 1.9 s
  EXPECT_EQ(button_->actions, 0);
  EXPECT_NEAR(button_->pressedTime, 1.9f, 1e-4f);
  EXPECT_NE(Glow(), kRest);  // blending towards the held colour
  Release();
  EXPECT_EQ(button_->pressedTime, 0.0f);
  EXPECT_EQ(Glow(), kRest);
  Hold(114);  // a new hold starts from nothing
  EXPECT_EQ(button_->actions, 0);
}

TEST_F(MenuButtonTest, TwoSecondsActInThatFrameAndEveryFrameTheHoldLasts) {
  Hold(119);
  EXPECT_EQ(button_->actions, 0);
  Hold(1);  // 120 frames of 1/60 s: 2 s
  EXPECT_EQ(button_->actions, 1);
  Hold(3);
  EXPECT_EQ(button_->actions, 4);
  Release();  // the contact ends with the next physics step
  const int afterRelease = button_->actions;
  Release(30);
  EXPECT_EQ(button_->actions, afterRelease);
}

TEST_F(MenuButtonTest, TheColourMovesOnlyTowardsTheHeldColour) {
  Hold(30);
  const Color glow = Glow();
  for (float channel : {glow.r, glow.g}) {
    EXPECT_GE(channel, 0.0f);
    EXPECT_LE(channel, 1.0f);
  }
  EXPECT_GT(glow.r, 0.0f);
  EXPECT_EQ(glow.b, 0.0f);  // both colours have no blue
}

class NoSensorMenuButtonTest : public MenuButtonTest {
 protected:
  NoSensorMenuButtonTest() : MenuButtonTest(false) {}
};

TEST_F(NoSensorMenuButtonTest, AHeldButtonChangesColourButNeverActs) {
  EXPECT_TRUE(button_->cardboard);
  Hold(300);
  EXPECT_EQ(button_->actions, 0);
  EXPECT_GE(button_->pressedTime, 2.0f);
  EXPECT_NE(Glow(), kRest);
}

TEST(EndlessGameButton, SwitchesTheGameOnAndHidesTheMenu) {
  Engine engine;
  Node& game = engine.CreateNode("GameLogic");
  game.SetActive(false);
  Node& menu = engine.CreateNode("Menu");
  auto& button = engine.CreateNode("EndlessGameButton", &menu).AddComponent<EndlessGameButton>();
  button.enableOnStart.push_back(&game);
  button.ButtonAction();
  EXPECT_TRUE(game.activeSelf());
  EXPECT_FALSE(menu.activeSelf());
}

TEST(ExitButton, LogsAndQuits) {
  LogCapture capture;
  Engine engine;
  engine.CreateNode("ExitButton").AddComponent<ExitButton>().ButtonAction();
  EXPECT_TRUE(capture.Contains("Exit Game"));
  EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace cr
