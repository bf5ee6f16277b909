// The start scene's way on: with the tracking start-up answered INIT_OK the next scene of
// the list follows after the wait, otherwise the no-sensor scene; the choice is recorded
// for the whole run.

#include "shell/load_next_scene_timed.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "shell/game_version.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kCardboard = 3;

class StartScene : public ::testing::Test {
 protected:
  StartScene() {
    GameVersion::ResetForTests();
    engine_.scenes().Add("start", [this](Scene& scene) {
      logo_ = &scene.CreateNode("OtherLogo");
      tracking_ = &scene.CreateNode("Tracking");
      next_ = &scene.CreateNode("Next").AddComponent<LoadNextSceneTimed>();
      next_->cardBoardSceneId = kCardboard;
      next_->otherLogo = logo_;
      next_->cardboardDestroy.push_back(tracking_);
      next_->SetEnabled(false);  // the test hands it the start-up answer
    });
    for (const char* name : {"privacy", "level", "level-cardboard"}) {
      engine_.scenes().Add(name, [](Scene&) {});
    }
    engine_.LoadScene(0);
  }
  ~StartScene() override { GameVersion::ResetForTests(); }

  // Frames until the active scene changes (at most 10 s).
  double SecondsUntilSceneChange() {
    for (int i = 1; i <= 600; ++i) {
      engine_.RunFrame(kFrame);
      if (engine_.activeSceneIndex() != 0) return i * kFrame;
    }
    return -1;
  }

  Engine engine_;
  Ref<Node> logo_, tracking_;
  Ref<LoadNextSceneTimed> next_;
};

TEST_F(StartScene, AtStartHidesTheOtherLogoKeepsTheScreenOnAndFollowsTheStartUp) {
  next_->SetEnabled(true);
  engine_.RunFrame(kFrame);
  EXPECT_FALSE(logo_->activeSelf());
  EXPECT_EQ(Screen::sleepTimeout(), kSleepNever);
  // Nothing answered in this process: the start-up state is not INIT_OK.
  EXPECT_FALSE(GameVersion::usedSensaro);
}

TEST_F(StartScene, WithTheSensorTheNextSceneFollowsTheWait) {
  next_->InitCallback(INIT_OK);
  EXPECT_TRUE(GameVersion::usedSensaro);
  const double seconds = SecondsUntilSceneChange();
  EXPECT_EQ(engine_.activeSceneIndex(), 1);
  EXPECT_NEAR(seconds, 3.0, 2 * kFrame);
}

TEST_F(StartScene, WithoutTheSensorTheNoSensorSceneFollowsWithoutTheListedNodes) {
  next_->InitCallback(INIT_VELKORA_MANAGER_NOT_INSTALLED);
  EXPECT_FALSE(GameVersion::usedSensaro);
  engine_.RunFrame(kFrame);
  EXPECT_FALSE(tracking_);  // destroyed before the load
  const double seconds = SecondsUntilSceneChange();
  EXPECT_EQ(engine_.activeSceneIndex(), kCardboard);
  EXPECT_NEAR(seconds, 3.0 - kFrame, 2 * kFrame);
}

}  // namespace
}  // namespace cr
