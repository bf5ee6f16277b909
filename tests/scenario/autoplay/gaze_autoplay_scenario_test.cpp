// The no-sensor autoplay player, headless from the start scene with the program's defaults
// and a tracking engine whose manager is not installed, as `castle-reach --headless
// --autoplay --android-init manager_not_installed` runs it: it passes the consent gate, and
// in the level played by gaze it only turns the head: it starts the endless game by dwell,
// buys towers and sets them down, takes coins, strikes, sets off traps and starts the
// waves.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/castle-reach/modules.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "game/castle.h"
#include "game/game_logic.h"
#include "platform/android/android.h"
#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/localisation/language_manager.h"
#include "scenes/autoplay_gaze.h"
#include "scenes/autoplay_player.h"
#include "scenes/autoplay_sensor.h"
#include "scenes/dev_driver.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "shell/game_version.h"
#include "tests/scenario/autoplay/autoplay_fixture.h"
#include "tracking/runtime/velkora.h"

namespace scenes {
namespace {

using namespace cr;
using autoplay_scenario::CountStarting;
using autoplay_scenario::kFrame;

// Enough for the way in and two waves; the run stops once the third wave is under way.
constexpr double kMostSeconds = 300;

class GazeAutoplayRun : public autoplay_scenario::AutoplayRun {
 protected:
  GazeAutoplayRun() : AutoplayRun("gaze-autoplay", android::InitAnswer::ManagerNotInstalled) {}
};

TEST_F(GazeAutoplayRun, FromTheStartSceneTheGazeAloneReachesTheThirdWave) {
  LogCapture log;
  bool thirdWave = false;
  GazeAutoplay* player = nullptr;
  for (double t = 0; t < kMostSeconds && !thirdWave; t += kFrame) {
    engine->RunFrame(kFrame);
    if (player == nullptr) player = FindObjectOfType<GazeAutoplay>();
    const game::GameLogic* game = game::GameLogic::instance.Get();
    ASSERT_FALSE(game::GameLogic::GameOver)
        << "game over at wave " << (game ? game->WaveCaptionNumber() : std::string("?"));
    thirdWave = game != nullptr && game->level >= 3 && !game->WaitForButton;
  }
  ASSERT_NE(player, nullptr) << "no gaze player in the level";
  EXPECT_EQ(FindObjectOfType<SensorAutoplay>(), nullptr);
  const std::vector<std::string> lines = log.Texts();

  EXPECT_TRUE(thirdWave) << "the third wave did not start within " << kMostSeconds << " s";
  EXPECT_EQ(CountStarting(lines, "autoplay: accept the consent"), 1u);
  // The game started by the menu's dwell, once.
  EXPECT_EQ(player->Decisions("start"), 1);
  EXPECT_EQ(CountStarting(lines, "gaze dwell menu: EndlessGameButton"), 1u);
  // The waves by the button's dwell.
  EXPECT_EQ(CountStarting(lines, "wave 3:"), 1u);
  EXPECT_GE(player->Decisions("wave"), 3);
  EXPECT_GE(CountStarting(lines, "gaze dwell wave button"), 3u);
  // Towers bought in the shop by dwell and set down on the ground by the gaze.
  EXPECT_GE(player->Decisions("buy"), 1);
  EXPECT_GE(CountStarting(lines, "tower bought:"), 1u);
  EXPECT_GE(CountStarting(lines, "tower set down at"), 1u);
  // Every tower bought went down on the ground or was sold; one may still ride the gaze.
  const size_t bought = CountStarting(lines, "tower bought:");
  const size_t gone =
      CountStarting(lines, "tower set down at") + CountStarting(lines, "tower sold:");
  EXPECT_LE(gone, bought);
  EXPECT_GE(gone + 1, bought);
  // Traps set off by dwelling on them while enemies walk in.
  EXPECT_GE(player->Decisions("trap"), 1);
  EXPECT_GE(CountStarting(lines, "trap "), 1u);
  // Coins taken, enemies struck.
  EXPECT_GE(CountStarting(lines, "gaze dwell coin"), 1u);
  EXPECT_GE(CountStarting(lines, "coin credited:"), 1u);
  EXPECT_GE(CountStarting(lines, "gaze strike"), 1u);
  const game::GameLogic* game = game::GameLogic::instance.Get();
  ASSERT_NE(game, nullptr);
  const game::PointToGo* castle = const_cast<game::GameLogic*>(game)->Castle();
  ASSERT_NE(castle, nullptr);
  EXPECT_GT(castle->CastleHP, 0);
  EXPECT_EQ(engine->errorCount(), 0);
}

}  // namespace
}  // namespace scenes
