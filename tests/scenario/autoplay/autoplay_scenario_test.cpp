// The autoplay player, headless from the start scene with the program's defaults (frame time,
// simulated person, settings in a fresh folder), as `castle-reach --headless --autoplay`
// runs it: it passes the consent gate with the mouse, calibrates, starts the endless game by
// hand and plays its first waves with the simulated person's hands only.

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
#include "game/coin.h"
#include "game/game_logic.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "platform/android/android.h"
#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "scenes/autoplay_game_view.h"
#include "scenes/autoplay_player.h"
#include "scenes/autoplay_sensor.h"
#include "scenes/dev_driver.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "shell/game_version.h"
#include "tests/scenario/autoplay/autoplay_fixture.h"
#include "tests/support/level_statics.h"
#include "tracking/runtime/velkora.h"

namespace scenes {
namespace {

using namespace cr;
using autoplay_scenario::CountStarting;
using autoplay_scenario::kFrame;

// Enough for the way in and two waves; the run stops once the third wave is under way.
constexpr double kMostSeconds = 200;

class Autoplay : public autoplay_scenario::AutoplayRun {
 protected:
  Autoplay() : AutoplayRun("autoplay") {}

  // A spent tower's coin on the near left ground patch, away from its towers; its value.
  float PlantCoin() {
    Node* ground = engine->Find("GroundLeft");
    for (game::TowerEnabled* tower : FindObjectsOfType<game::TowerEnabled>()) {
      if (!tower->coin || ground == nullptr) continue;
      const Vec3 at = ground->transform().position() + Vec3(-0.12f, 0.01f, -0.12f);
      Node& coin = Instantiate(tower->coin, at, kIdentity);
      const auto* script = coin.GetComponent<game::CoinScript>();
      return script ? script->costCoin : 0;
    }
    return 0;
  }
};

TEST_F(Autoplay, FromTheStartSceneThePlayerReachesTheThirdWaveWithItsHands) {
  LogCapture log;
  int wavePushes = 0;
  bool thirdWave = false;
  SensorAutoplay* player = nullptr;
  float plantedCoin = 0;
  for (double t = 0; t < kMostSeconds && !thirdWave; t += kFrame) {
    engine->RunFrame(kFrame);
    if (player == nullptr) player = FindObjectOfType<SensorAutoplay>();
    // Coins drop where enemies die, down the road and out of reach; once the first tower
    // stands, a coin of the kind a spent tower leaves lies on a ground patch in reach.
    if (plantedCoin == 0 && autoplay::PlacedTowers() > 0) plantedCoin = PlantCoin();
    const game::GameLogic* game = game::GameLogic::instance.Get();
    ASSERT_FALSE(game::GameLogic::GameOver)
        << "game over at wave " << (game ? game->WaveCaptionNumber() : std::string("?"));
    thirdWave = game != nullptr && game->level >= 3 && !game->WaitForButton;
  }
  ASSERT_NE(player, nullptr) << "no player in the level";
  wavePushes = player->Decisions("wave");
  const std::vector<std::string> lines = log.Texts();

  EXPECT_TRUE(thirdWave) << "the third wave did not start within " << kMostSeconds << " s";
  // The way in: consent by the mouse, calibration by the T-pose, the game by hand.
  EXPECT_EQ(CountStarting(lines, "autoplay: accept the consent"), 1u);
  EXPECT_TRUE(CalibrationInfo::Calibrated());
  EXPECT_EQ(player->Decisions("start"), 1);
  // The waves by the button, each push a decision of its own.
  EXPECT_EQ(CountStarting(lines, "wave 3:"), 1u);
  EXPECT_GE(wavePushes, 3);
  // Towers bought on the pedestals and set down on the ground by a hand.
  EXPECT_GE(CountStarting(lines, "tower bought:"), 1u);
  EXPECT_GE(CountStarting(lines, "tower set down at"), 1u);
  // Every tower bought went down on the ground or was sold; one may still be in a hand.
  const size_t bought = CountStarting(lines, "tower bought:");
  const size_t gone =
      CountStarting(lines, "tower set down at") + CountStarting(lines, "tower sold:");
  EXPECT_LE(gone, bought);
  EXPECT_GE(gone + 1, bought);
  // The coin in reach taken by a hand, at its full value; traps set off by their levers.
  ASSERT_GT(plantedCoin, 0) << "no coin planted";
  EXPECT_GE(player->Decisions("coin"), 1);
  EXPECT_GE(
      CountStarting(lines, fmt::format("coin credited: {},", game::ShortestDecimal(plantedCoin))),
      1u);
  EXPECT_GE(CountStarting(lines, "trap "), 1u);
  const game::GameLogic* game = game::GameLogic::instance.Get();
  ASSERT_NE(game, nullptr);
  const game::PointToGo* castle = const_cast<game::GameLogic*>(game)->Castle();
  ASSERT_NE(castle, nullptr);
  EXPECT_GT(castle->CastleHP, 0);
  EXPECT_EQ(engine->errorCount(), 0);
}

}  // namespace
}  // namespace scenes
