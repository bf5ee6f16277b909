// The whole game by hand, headless on the simulated tracking engine with the program's
// defaults, through the full tracking chain: the person walks in and calibrates, starts the
// game and pushes the wave button by hand, buys a tower by touch and sets it down on the
// ground, sells another in the sell zone, strikes the monsters that come to the castle and
// takes their coins, slams, drops the bridge and wakes the tree by their levers, and the
// castle holds waves 1 to 3. The log tells the story, and at the end of every wave the gold
// is the start gold plus every credit logged less every purchase logged, to the unit.

#include "level_body_fixture.h"
#include "scenes/tower_templates.h"

namespace scenes {
namespace {

using namespace cr;
using namespace body_scenario;

// How far from the shoulder a target may lie for a hand to meet it: the arm reaches 0.63 m
// to the hand's centre, and the hand's volume (5 cm) meets a body a few centimetres before
// the point aimed at.
constexpr float kReach = 0.64f;

class GameByHand : public LevelBody {
 protected:
  // The log since the last call, kept in `story` without the ground contact's chatter.
  void Drain() {
    for (CapturedLine& line : log.Lines()) {
      if (line.level == LogLevel::Error) errors.push_back(line.text);
      if (line.text != "DAD") story.push_back(std::move(line.text));
    }
    log.Clear();
  }
  void Tick() {
    Frame();
    now += kFrame;
    Drain();
  }
  bool Told(std::string_view prefix, size_t from = 0) const {
    for (size_t i = from; i < story.size(); ++i)
      if (story[i].rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Runs until a line starting with `prefix` is logged, at most `seconds`.
  bool Until(std::string_view prefix, double seconds) {
    const size_t from = story.size();
    for (double t = 0; t < seconds; t += kFrame) {
      Tick();
      if (Told(prefix, from)) return true;
    }
    return false;
  }
  void Wait(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) Tick();
  }

  // A step of the body to (x, z) from the play spot, the hands first brought to its sides.
  std::string StepTo(float x, float z, float seconds = 0.6f) {
    std::string s = fmt::format("reach 0.3 left {} 1.0 {}; reach 0.3 right {} 1.0 {}; ", x - 0.25f,
                                z + 0.1f, x + 0.25f, z + 0.1f);
    if (x != atX || z != atZ) s += fmt::format("step {} {} {}; ", seconds, x - atX, z - atZ);
    atX = x;
    atZ = z;
    return s;
  }
  Vec3 Shoulder(bool left) const {
    return avatar->JointNode(left ? JointType::LeftShoulder : JointType::RightShoulder)
        ->transform()
        .position();
  }
  Vec3 Rest(bool left) const { return {atX + (left ? -0.25f : 0.25f), 1.0f, atZ + 0.1f}; }

  // Gold by the log: every credit (coins, sales, refunds) and every purchase logged.
  struct Book {
    float credits = 0, purchases = 0;
    int coinsByHand = 0, coinsLeftAlone = 0;
  };
  Book ReadBook() const {
    Book book;
    for (const std::string& line : story) {
      float value = 0, gold = 0;
      char kind[64] = {};
      if (std::sscanf(line.c_str(), "coin credited: %f, gold %f", &value, &gold) == 2) {
        book.credits += value;
        // A coin taken by hand is credited in full, one left alone at half its value.
        (value == kEnemyCoin || value == kTowerCoin ? book.coinsByHand : book.coinsLeftAlone)++;
      } else if (std::sscanf(line.c_str(), "tower sold: %63s for %f, gold %f", kind, &value,
                             &gold) == 3 ||
                 std::sscanf(line.c_str(), "carried tower refunded: %f, gold %f", &value, &gold) ==
                     2) {
        book.credits += value;
      } else if (std::sscanf(line.c_str(), "tower bought: %63s for %f, gold %f", kind, &value,
                             &gold) == 3 ||
                 std::sscanf(line.c_str(), "tower bought by holding: %f, gold %f", &value, &gold) ==
                     2) {
        book.purchases += value;
      }
    }
    return book;
  }

  // Buys the first pedestal's tower with the left hand, carries it and holds it still over
  // the named ground pad until it is set down. Returns the "tower set down" line or "".
  std::string BuyAndSetDown(const char* pad, float standZ) {
    Script(StepTo(-0.3f, 0) + "reach 1 left TowerSpawnPoint; hold");
    if (!Until("tower bought:", 6)) return "";
    Script("reach 1 left -0.2 1.2 0.3; hold");
    Wait(1.2);
    const Vec3 ground = At(pad);
    Script(StepTo(ground.x > 0 ? 0.2f : -0.2f, standZ) +
           fmt::format("reach 1 left {} {} {}; hold", ground.x, ground.y + 0.06f, ground.z - 0.1f));
    const size_t from = story.size();
    if (!Until("tower set down at", 6)) return "";
    for (size_t i = from; i < story.size(); ++i)
      if (story[i].rfind("tower set down at", 0) == 0) return story[i];
    return "";
  }

  int WorkingTowers() const {
    int n = 0;
    for (const game::TowerEnabled* tower : FindObjectsOfType<game::TowerEnabled>())
      n += tower->enable ? 1 : 0;
    return n;
  }
  // Between the waves: towers bought and set down on the free pads while the gold allows.
  void RearmTheTowers() {
    for (const char* pad : {"GroundLeft", "GroundRight", "GroundFarLeft", "GroundFarRight"}) {
      if (WorkingTowers() >= 3 || game->Gold < kStandardTower.cost) return;
      bool taken = false;
      const Vec3 at = At(pad);
      for (const game::TowerEnabled* tower : FindObjectsOfType<game::TowerEnabled>())
        taken |= tower->enable && Distance(tower->transform().position(), at) < 0.2f;
      if (taken) continue;
      EXPECT_FALSE(BuyAndSetDown(pad, 0.3f).empty()) << pad;
    }
  }

  // One move of the defence at the castle, when the hands are free: a coin within reach of
  // either hand is taken; else, with the slam cooled down, an enemy within the left hand's
  // reach is slammed; else a standing one within the right hand's reach is struck. False:
  // nothing to do.
  bool Defend() {
    const Vec3 right = Shoulder(false), left = Shoulder(true);
    std::optional<Vec3> coin;
    bool coinLeft = false;
    float best = kReach;
    for (const game::CoinScript* c : FindObjectsOfType<game::CoinScript>()) {
      if (c->coinTaked || c->MoneyAdded) continue;
      const Vec3 at = c->transform().position() + Vec3(0, 0.09f, 0);
      for (bool l : {false, true}) {
        const float d = Distance(at, l ? left : right);
        if (d < best) best = d, coin = at, coinLeft = l;
      }
    }
    if (coin) {
      const char* side = coinLeft ? "left" : "right";
      const Vec3 rest = Rest(coinLeft);
      Script(fmt::format("reach 0.25 {} {} {} {}; hold 0.2; reach 0.25 {} {} {} {}; hold", side,
                         coin->x, coin->y, coin->z, side, rest.x, rest.y, rest.z));
      busyUntil = now + 0.8;
      return true;
    }
    const bool slamReady = game->CoolDownForHitMobs <= 0;
    std::optional<Vec3> strike, slam;
    float bestStrike = kReach, bestSlam = kReach;
    for (const game::EnemyHP* enemy : FindObjectsOfType<game::EnemyHP>()) {
      if (enemy->HP <= 0 || enemy->isDied) continue;
      // The top of its body, where a hand from above meets it first.
      const Vec3 at = enemy->transform().position() + Vec3(0, 0.15f, 0);
      const auto* walker = enemy->GetComponent<game::MonsterMobDest>();
      const bool standing = walker == nullptr || walker->TimerToGetUp <= 0;
      if (standing && Distance(at, right) < bestStrike)
        bestStrike = Distance(at, right), strike = at;
      if (slamReady && Distance(at, left) < bestSlam) bestSlam = Distance(at, left), slam = at;
    }
    if (slam) {
      // Up and back, then onto it within one sensor frame: far more than half a metre in one
      // physics step.
      const Vec3 from = left + Vec3(-0.1f, 0.2f, -0.4f);
      Script(fmt::format("reach 0.3 left {} {} {}; hold", from.x, from.y, from.z));
      Wait(0.5);
      // Where the enemy is now (it walked on meanwhile).
      std::optional<Vec3> target;
      for (const game::EnemyHP* enemy : FindObjectsOfType<game::EnemyHP>()) {
        if (enemy->HP <= 0 || enemy->isDied) continue;
        // A little ahead of its walk: the hand lands a sensor frame or two later.
        const Vec3 at = enemy->transform().position() + Vec3(0, 0.15f, 0) +
                        enemy->transform().forward() * 0.02f;
        if (!target || Distance(at, *slam) < Distance(*target, *slam)) target = at;
      }
      if (target && Distance(*target, left) < kReach + 0.03f) {
        const Vec3 rest = Rest(true);
        ++slams;
        Script(fmt::format("reach 0.02 left {} {} {}; hold 0.3; reach 0.4 left {} {} {}; hold",
                           target->x, target->y, target->z, rest.x, rest.y, rest.z));
        busyUntil = now + 0.8;
        return true;
      }
      const Vec3 rest = Rest(true);
      Script(fmt::format("reach 0.3 left {} {} {}; hold", rest.x, rest.y, rest.z));
      busyUntil = now + 0.4;
      return true;
    }
    if (strike) {
      const Vec3 rest = Rest(false);
      Script(fmt::format("reach 0.2 right {} {} {}; reach 0.25 right {} {} {}; hold", strike->x,
                         strike->y, strike->z, rest.x, rest.y, rest.z));
      busyUntil = now + 0.5;
      ++punches;
      return true;
    }
    return false;
  }

  // A strike down through a trap's lever with the touch hand.
  void StrikeLever(const char* lever) {
    const Vec3 at = At(lever);
    const Vec3 rest = Rest(false);
    Script(fmt::format(
        "reach 0.5 right {} {} {}; hold 0.3; flick 0.1 right 0 -0.25 0; hold 0.2; reach 0.4 right "
        "{} {} {}; hold",
        at.x, at.y + 0.2f, at.z, rest.x, rest.y, rest.z));
    busyUntil = now + 1.6;
  }

  // Defends the castle until the wave is over (every enemy out and the button waiting),
  // at most `seconds`; the traps are struck through their levers once each has cooled
  // down. False when the wave was not over in time.
  bool DefendTheWave(double seconds) {
    auto* bridge = engine->Find("BridgeDropp")->GetComponent<game::BridgeDrop>();
    auto* tree = engine->Find("TreeCapsEv")->GetComponent<game::DerevoActivate>();
    const double until = now + seconds;
    while (now < until) {
      Tick();
      if (game->GameOver) return false;
      if (game::GameLogic::enemysAlive <= 0 && game->WaitForButton && now >= busyUntil) return true;
      if (now < busyUntil) continue;
      if (Defend()) continue;
      if (bridge->tally().firings() == 0 && bridge->cooldown <= 0) {
        StrikeLever("BridgeDroppLever");
      } else if (tree->tally().firings() == 0 && tree->TimerCooldown <= 0) {
        StrikeLever("TreeCapsEvLever");
      }
    }
    return false;
  }

  // Pushes the wave button with the right hand from where the body stands; the wave's line.
  bool PushTheWaveButton(int wave) {
    const Vec3 rest = Rest(false);
    Script(fmt::format("reach 0.6 right JustButton; hold 0.5; reach 0.4 right {} {} {}; hold",
                       rest.x, rest.y, rest.z));
    return Until(fmt::format("wave {}:", wave), 3);
  }

  void CheckTheGold(const char* when) {
    const Book book = ReadBook();
    EXPECT_EQ(game->Gold, startGold + book.credits - book.purchases)
        << when << ": start " << startGold << ", credits " << book.credits << ", purchases "
        << book.purchases;
    std::cout << fmt::format(
        "{}: gold {} = {} + {} credited - {} spent; coins {} by hand, {} left alone; castle hp "
        "{}\n",
        when, game->Gold, startGold, book.credits, book.purchases, book.coinsByHand,
        book.coinsLeftAlone, game->Castle() ? game->Castle()->CastleHP : -1.0f);
  }

  LogCapture log;
  std::vector<std::string> story, errors;
  game::GameLogic* game = nullptr;
  float startGold = 0;
  float atX = 0, atZ = 0;
  double now = 0, busyUntil = 0;
  int punches = 0, slams = 0;
};

TEST_F(GameByHand, ThePersonPlaysWavesOneToThreeByHandAndTheGoldAddsUp) {
  game = StartTheGameByHand();
  ASSERT_NE(game, nullptr) << "the endless game's button was not pressed by the hand";
  Drain();
  ASSERT_TRUE(CalibrationInfo::Calibrated() && Told("Headset recentered"));
  startGold = game->Gold;

  // The first wave by the right hand, after a step to the button.
  Script(StepTo(0.2f, 0.15f) + "reach 1 right JustButton; hold");
  ASSERT_TRUE(Until("wave 1:", 4)) << "the wave button was not pushed by the hand";

  // While the monsters walk the long road: a tower bought by touch and set down on the
  // ground beside the road's last stretch, and another bought and sold in the sell zone.
  const std::string setDown = BuyAndSetDown("GroundLeft", 0.3f);
  ASSERT_FALSE(setDown.empty()) << "no tower was set down";
  Script(StepTo(-0.3f, 0) + "reach 1 left TowerSpawnPoint; hold");
  ASSERT_TRUE(Until("tower bought:", 6)) << "no second tower was bought";
  Script(StepTo(0.5f, 0, 1.0f) + "reach 1 left stackTowers; hold");
  ASSERT_TRUE(Until("tower sold:", 6)) << "the second tower was not sold";
  CheckTheGold("tower set down, another sold");
  ASSERT_FALSE(BuyAndSetDown("GroundRight", 0.3f).empty()) << "no second tower was set down";

  // At the castle, close to the road's end, until the wave is over.
  Script(StepTo(-0.1f, 0.3f) + "hold");
  Wait(1.0);
  ASSERT_TRUE(DefendTheWave(90)) << "wave 1 was not over in time";
  CheckTheGold("wave 1 over");

  for (int wave = 2; wave <= 3; ++wave) {
    RearmTheTowers();
    Script(StepTo(-0.1f, 0.3f) + "hold");
    Wait(1.0);
    ASSERT_TRUE(PushTheWaveButton(wave)) << "wave " << wave << " did not start";
    ASSERT_TRUE(DefendTheWave(90)) << "wave " << wave << " was not over in time";
    CheckTheGold(fmt::format("wave {} over", wave).c_str());
  }

  for (const std::string& line : story) {
    if (line.rfind("hand hit", 0) == 0 || line.rfind("slam:", 0) == 0 ||
        line.rfind("tower", 0) == 0 || line.rfind("coin", 0) == 0 || line.rfind("trap", 0) == 0 ||
        line.rfind("wave", 0) == 0)
      std::cout << "story: " << line << "\n";
  }
  std::cout << fmt::format("{} punches, {} slams tried in {:.1f} s\n", punches, slams, now);
  EXPECT_TRUE(Told("slam:")) << "no slam landed";
  // A monster the hands struck and slammed until it fell, and its coin taken by hand.
  const bool felledByHand = std::any_of(story.begin(), story.end(), [](const std::string& line) {
    return (line.rfind("hand hit Monster", 0) == 0 || line.rfind("slam: Monster", 0) == 0) &&
           line.ends_with(", hp 0");
  });
  EXPECT_TRUE(felledByHand) << "no monster fell to a hand";
  EXPECT_TRUE(Told("hand hit Monster")) << "no strike reached a monster";
  EXPECT_TRUE(Told("trap drop-bridge fired"));
  EXPECT_TRUE(Told("trap tree fired"));
  EXPECT_GT(ReadBook().coinsByHand, 0) << "no coin was taken by hand";
  ASSERT_NE(game->Castle(), nullptr);
  EXPECT_GT(game->Castle()->CastleHP, 0);
  EXPECT_FALSE(game->GameOver);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_LT(worstLag, 1e-5f);
}

}  // namespace
}  // namespace scenes
