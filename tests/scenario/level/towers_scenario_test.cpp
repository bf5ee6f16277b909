// The game level defended by the development driver that buys and places towers: headless,
// with real physics, navigation and animation, at the program's default frame time and
// fast-forwarded as the D key does. The towers hold the first ten waves; without them the
// castle falls by wave 2. Every change of the gold is a coin credited or a tower bought.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/castle.h"
#include "game/game_logic.h"
#include "game/tower_enabled.h"
#include "level_run.h"
#include "platform/core/log.h"
#include "platform/engine/handle.h"
#include "scenes/auto_tower_driver.h"
#include "scenes/dev_driver.h"

namespace scenes::testing {
namespace {

using cr::game::GameLogic;
using cr::game::PointToGo;

struct Defence {
  int wavesEnded = 0;  // waves that ran out with the castle standing
  bool gameOver = false;
  float lowestHP = 100;
  int placed = 0, spent = 0, credits = 0;
  bool goldExact = true;  // every frame's change is the frame's credits minus its purchases
  float startGold = 0, endGold = 0, credited = 0, paid = 0;
  size_t liveAtStart = 0, liveAfterGameOver = 0;
  std::vector<std::string> spentLines;
};

// The gold a log line adds (a coin) or takes (a placed tower); 0 for other lines.
float GoldChange(const std::string& line, Defence& d) {
  float amount = 0, gold = 0, x = 0, z = 0;
  char kind[32] = {};
  if (std::sscanf(line.c_str(), "coin credited: %f, gold %f", &amount, &gold) == 2) {
    ++d.credits;
    d.credited += amount;
    return amount;
  }
  if (std::sscanf(line.c_str(), "tower %31s placed at %f,%f: cost %f", kind, &x, &z, &amount) ==
      4) {
    ++d.placed;
    d.paid += amount;
    return -amount;
  }
  if (line.find(" spent at ") != std::string::npos) {
    ++d.spent;
    d.spentLines.push_back(line);
  }
  return 0;
}

// Plays with the D key held until `waves` waves have ended or the game is over, then (with
// towers) lets the castle fall and the game reset, and counts what is left.
Defence Play(unsigned long long seed, bool towers, int waves, double maxSeconds = 900) {
  LevelRun run(seed, true, towers);
  cr::LogCapture log;
  Defence d;
  cr::Engine& engine = *run.engine;
  const double frame = run.options.frameTime;
  engine.input().QueueKey(cr::Key::D, true);
  engine.RunFrame(frame);
  GameLogic* game = GameLogic::instance.Get();
  auto* castle = engine.Find("PointToGo")->GetComponent<PointToGo>();
  if (!game || !castle) {
    ADD_FAILURE() << "no game in the level";
    return d;
  }
  d.liveAtStart = cr::Objects().LiveCount();
  // The first frame may already have bought a tower.
  float gold = game->Gold;
  d.startGold = gold;
  const std::vector<std::string> first = log.Texts();
  for (const auto& line : first) d.startGold -= GoldChange(line, d);
  size_t seen = first.size();
  bool running = false;
  int started = 0;
  while (engine.clock().time < maxSeconds) {
    engine.RunFrame(frame);
    const std::vector<std::string> lines = log.Texts();
    float change = 0;
    for (; seen < lines.size(); ++seen) change += GoldChange(lines[seen], d);
    if (game->Gold != gold + change) d.goldExact = false;
    gold = game->Gold;
    d.lowestHP = std::min(d.lowestHP, castle->CastleHP);
    if (GameLogic::GameOver) {
      d.gameOver = true;
      break;
    }
    const bool waiting = game->WaitForButton && GameLogic::enemysAlive <= 0;
    if (running && waiting) {
      ++d.wavesEnded;
      if (d.wavesEnded >= waves) break;
    }
    if (!running && !waiting && ++started >= waves) {
      // The last wave: no more pushes of the wave button.
      engine.FindObjectOfType<WaveButtonDriver>()->SetEnabled(false);
    }
    running = !waiting;
  }
  d.endGold = game->Gold;
  if (towers && !d.gameOver) {
    // Stop buying, let the castle fall, and wait for the reset and the last trails.
    engine.FindObjectOfType<AutoTowerDriver>()->SetEnabled(false);
    castle->CastleHP = 0;
    const double until = engine.clock().time + 20;
    while (engine.clock().time < until) engine.RunFrame(frame);
    d.liveAfterGameOver = cr::Objects().LiveCount();
  }
  return d;
}

TEST(TowersScenario, TheTowersHoldTheFirstTenWaves) {
  const Defence d = Play(1, true, 10);
  EXPECT_FALSE(d.gameOver);
  EXPECT_EQ(d.wavesEnded, 10);
  EXPECT_GT(d.lowestHP, 0);
  EXPECT_GT(d.placed, 5);
  EXPECT_GT(d.spent, 0);
  EXPECT_GT(d.credits, 20);
  // The gold moved by the coins and the towers only, to the unit.
  EXPECT_TRUE(d.goldExact);
  EXPECT_EQ(d.endGold, d.startGold + d.credited - d.paid);
  for (const std::string& line : d.spentLines) {
    float x = 0, z = 0, value = 0;
    char kind[32] = {};
    EXPECT_EQ(std::sscanf(line.c_str(), "tower %31s spent at %f,%f: coin %f", kind, &x, &z, &value),
              4)
        << line;
  }
  // After the game over, towers, enemies, coins, bullets and their trails are all gone:
  // the level holds what it held at its start (the shop's towers).
  EXPECT_EQ(d.liveAfterGameOver, d.liveAtStart);
}

TEST(TowersScenario, WithoutTowersTheCastleFallsByWaveTwo) {
  const Defence d = Play(1, false, 10);
  EXPECT_TRUE(d.gameOver);
  EXPECT_LE(d.wavesEnded, 1);
  EXPECT_EQ(d.placed, 0);
}

}  // namespace
}  // namespace scenes::testing
