// The game level played headless with no defence: the development driver pushes the wave
// button whenever the game waits for it; ground enemies walk the road to the castle,
// helicopters fly there and bomb it; the castle falls, the game resets 5 s later and the
// next wave starts from the reset's level. Real physics, navigation and animation.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/castle.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/rules.h"
#include "level_run.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/render/renderers.h"

namespace scenes::testing {
namespace {

using cr::game::EnemyHP;
using cr::game::GameLogic;
using cr::game::PointToGo;
using cr::game::WaveRow;

constexpr double kFrame = 0.05;  // 20 frames per simulated second

struct WaveLine {
  std::string number;
  WaveRow row;
  bool operator==(const WaveLine&) const = default;
};

// The "wave N: cave=C monkey=P% zombie=Z helicopter=H" lines, in order.
std::vector<WaveLine> WaveLines(const std::vector<std::string>& lines) {
  std::vector<WaveLine> out;
  for (const auto& line : lines) {
    int number = 0;
    float cave = 0, monkey = 0, zombie = 0, helicopter = 0;
    if (std::sscanf(line.c_str(), "wave %d: cave=%f monkey=%f%% zombie=%f helicopter=%f", &number,
                    &cave, &monkey, &zombie, &helicopter) == 5) {
      out.push_back({std::to_string(number), {cave, monkey, zombie, helicopter}});
    }
  }
  return out;
}

// Sits on the castle beside PointToGo (which handles the contact first) and books every
// enemy the castle took in.
class CastleLedger : public cr::Behaviour {
 public:
  int arrivals = 0;
  int monkeys = 0;
  float damage = 0;  // booked since the last Take()

  void OnTriggerEnter(cr::ColliderBase& other) override {
    if (!other.CompareTag("Enemy")) return;
    const EnemyHP* enemy = other.node().GetComponentInParent<EnemyHP>();
    const cr::Object& taken = enemy ? static_cast<const cr::Object&>(enemy->node()) : other.node();
    if (!taken.IsDestroying() || !booked_.insert(taken.GetInstanceID()).second) return;
    ++arrivals;
    monkeys += enemy && enemy->monkey ? 1 : 0;
    damage += cr::game::CastleDamage(enemy && enemy->monkey);
  }
  float Take() { return std::exchange(damage, 0.0f); }

 private:
  std::set<uint64_t> booked_;
};

struct Played {
  std::vector<WaveLine> waves;
  std::vector<std::string> lines;
  int arrivals = 0, monkeys = 0, bombs = 0;
  bool exact = true;  // every loss is arrivals' damage plus whole bombs
  float offRoad = 0;  // largest distance of a walking enemy from the walkable road
  int64_t firstZeroFrame = -1, gameOverFrame = -1, resetFrame = -1;
  double gameOverTime = -1, resetTime = -1;
  float hpAfterReset = -1, goldAfterReset = -1;
  std::string castleText, waveText, waveCount;  // one frame after the last wave was composed
};

std::string TextOf(cr::Engine& engine, std::string_view node) {
  cr::Node* n = engine.Find(node);
  auto* text = n ? n->GetComponent<cr::TextMesh>() : nullptr;
  return text ? text->text : "";
}

// Plays from `startLevel` (the scene's start value of the level) until the first wave after
// the reset has been composed, or until maxSeconds of game time.
Played Play(unsigned long long seed, float startLevel, double maxSeconds = 400) {
  LevelRun run(seed);
  cr::LogCapture log;
  Played p;
  cr::Engine& engine = *run.engine;
  engine.RunFrame(kFrame);
  GameLogic* game = GameLogic::instance.Get();
  if (!game) {
    ADD_FAILURE() << "no game state in the level";
    return p;
  }
  game->level = startLevel;
  game->Gold = 40;  // spent on the way; the reset gives the start gold back
  auto* castle = engine.Find("PointToGo")->GetComponent<PointToGo>();
  auto& ledger = castle->node().AddComponent<CastleLedger>();
  auto& navigation = cr::NavigationSystem::Of(engine);
  float lastHP = castle->CastleHP;
  size_t wavesAtReset = 0;

  for (double t = 0; t < maxSeconds; t += kFrame) {
    engine.RunFrame(kFrame);
    const int64_t frame = engine.clock().frameCount;

    // The castle's books.
    const float lost = lastHP - castle->CastleHP;
    const float bombed = lost - ledger.Take();
    if (castle->CastleHP == cr::game::kCastleFullHP && lastHP < castle->CastleHP) {
      // the reset
    } else {
      const long bombs = std::lround(bombed / cr::game::kBombCastleDamage);
      if (bombs < 0 ||
          std::abs(bombed - static_cast<float>(bombs) * cr::game::kBombCastleDamage) > 1e-3f) {
        p.exact = false;
      }
      p.bombs += static_cast<int>(bombs);
    }
    lastHP = castle->CastleHP;

    // Walking enemies keep to the road.
    for (EnemyHP* e : engine.FindObjectsOfType<EnemyHP>()) {
      if (e->HP <= 0) continue;
      const cr::Vec3 at = e->transform().position();
      if (auto onMesh = navigation.SamplePosition(at)) {
        p.offRoad = std::max(p.offRoad, cr::Distance({at.x, 0, at.z}, {onMesh->x, 0, onMesh->z}));
      } else {
        p.offRoad = 1e9f;
      }
    }

    if (castle->CastleHP <= 0 && p.firstZeroFrame < 0) p.firstZeroFrame = frame;
    if (GameLogic::GameOver && p.gameOverFrame < 0) {
      p.gameOverFrame = frame;
      p.gameOverTime = engine.clock().time;
    }
    if (p.gameOverFrame >= 0 && !GameLogic::GameOver && p.resetFrame < 0) {
      p.resetFrame = frame;
      p.resetTime = engine.clock().time;
      p.hpAfterReset = castle->CastleHP;
      p.goldAfterReset = game->Gold;
      wavesAtReset = WaveLines(log.Texts()).size();
    }
    if (p.resetFrame >= 0 && WaveLines(log.Texts()).size() > wavesAtReset) break;
  }
  engine.RunFrame(kFrame);
  p.castleText = TextOf(engine, "CastleHpText");
  p.waveText = TextOf(engine, "WaveText");
  p.waveCount = TextOf(engine, "WaveCount");
  p.waves = WaveLines(log.Texts());
  p.lines = log.Texts();
  p.arrivals = ledger.arrivals;
  p.monkeys = ledger.monkeys;
  return p;
}

bool Logged(const Played& p, const std::string& line) {
  return std::find(p.lines.begin(), p.lines.end(), line) != p.lines.end();
}

void ExpectGameOverAndReset(const Played& p, const std::string& wave) {
  EXPECT_TRUE(p.exact);
  EXPECT_GE(p.firstZeroFrame, 0);
  EXPECT_EQ(p.gameOverFrame, p.firstZeroFrame);  // in the frame the castle first reaches 0
  EXPECT_TRUE(Logged(p, "game over at wave " + wave));
  ASSERT_GE(p.resetFrame, 0);
  EXPECT_NEAR(p.resetTime - p.gameOverTime, 5.0, 1.5 * kFrame);
  EXPECT_TRUE(Logged(p, "reset: castle hp=100 gold=100"));
  EXPECT_EQ(p.hpAfterReset, 100);
  EXPECT_EQ(p.goldAfterReset, 100);
}

TEST(LevelScenario, WavesOneAndTwoWalkTheRoadAndTheCastleFallsAtWaveTwo) {
  const Played p = Play(7, 0);
  ASSERT_EQ(p.waves.size(), 3u);
  EXPECT_EQ(p.waves[0], (WaveLine{"1", {4, 0, 0, 0}}));
  EXPECT_EQ(p.waves[1], (WaveLine{"2", {0, 0, 6, 0}}));
  // 4 monsters and 6 zombies reach the castle: exactly 100 hit points.
  EXPECT_EQ(p.arrivals, 10);
  EXPECT_EQ(p.monkeys, 0);
  EXPECT_EQ(p.bombs, 0);
  EXPECT_LT(p.offRoad, 0.05f);
  ExpectGameOverAndReset(p, "2");
  // After the reset (level 0) the next wave is the table's first row again.
  EXPECT_EQ(p.waves[2], (WaveLine{"1", {4, 0, 0, 0}}));
  EXPECT_EQ(p.castleText, "HP: 100");
  EXPECT_EQ(p.waveText, "Wave: ");
  EXPECT_EQ(p.waveCount, "1");
}

TEST(LevelScenario, MonkeysAndBombingHelicoptersBringTheCastleDownAtWaveThree) {
  const Played p = Play(3, 2);
  ASSERT_EQ(p.waves.size(), 2u);
  EXPECT_EQ(p.waves[0], (WaveLine{"3", {2, 100, 0, 2}}));
  // The helicopters arrive first; bombs and any monkey that made it account for every
  // hit point.
  EXPECT_LE(p.monkeys, 2);
  EXPECT_EQ(p.arrivals, p.monkeys);
  EXPECT_GT(p.bombs, 0);
  EXPECT_GE(35 * p.monkeys + 3 * p.bombs, 100);
  ExpectGameOverAndReset(p, "3");
  EXPECT_EQ(p.waves[1], (WaveLine{"1", {4, 0, 0, 0}}));
}

TEST(LevelScenario, WaveTenCarriesAnExtraGroupAndTheNextTenGoesOnAfterTheReset) {
  const Played p = Play(5, 9);
  ASSERT_EQ(p.waves.size(), 2u);
  const WaveRow ten = p.waves[0].row;
  EXPECT_EQ(p.waves[0].number, "10");
  EXPECT_EQ(ten.monkeyProc, 100);
  EXPECT_EQ(ten.mob + ten.zombie + ten.helicopter, 11);  // 8 monkeys and one group of 3
  EXPECT_TRUE(ten.mob == 11 || ten.zombie == 3 || ten.helicopter == 3);
  ExpectGameOverAndReset(p, "10");
  // The reset keeps the ten: the next wave reads 11 and uses the later rows, with its
  // group of 3.
  const WaveRow eleven = p.waves[1].row;
  EXPECT_EQ(p.waves[1].number, "11");
  EXPECT_EQ(p.waveCount, "11");
  EXPECT_EQ(eleven.monkeyProc, 0);
  EXPECT_EQ(eleven.mob + eleven.zombie + eleven.helicopter, 7);
  EXPECT_TRUE(eleven.mob == 7 || eleven.zombie == 3 || eleven.helicopter == 3);
}

TEST(LevelScenario, TheSameSeedPlaysTheSameGame) {
  const Played a = Play(11, 8);
  const Played b = Play(11, 8);
  ASSERT_FALSE(a.waves.empty());
  EXPECT_EQ(a.waves, b.waves);
  EXPECT_EQ(a.gameOverFrame, b.gameOverFrame);
  EXPECT_EQ(a.bombs, b.bombs);
  EXPECT_EQ(a.arrivals, b.arrivals);
}

}  // namespace
}  // namespace scenes::testing
