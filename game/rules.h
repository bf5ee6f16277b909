#pragma once
// The rules of the wave game that need no scene: the wave table and its extra enemies, the
// numbers the captions show, the castle's damage, the enemies' tint and hit-point text, the
// monster's knock-down count and the helicopter's height control. The behaviours in this
// folder apply them to scene objects; tests check them here without a scene.

#include <functional>
#include <glm/vec4.hpp>
#include <optional>
#include <string>

namespace cr::game {

// Counts and money are floats throughout the game; texts show them in their shortest
// decimal form (65 reads "65", 0.5 reads "0.5").
std::string ShortestDecimal(float value);

// One row of the wave table: cave enemies, the chance that a cave enemy is a monkey
// (percent), zombies and helicopters.
struct WaveRow {
  float mob = 0;
  float monkeyProc = 0;
  float zombie = 0;
  float helicopter = 0;
  bool operator==(const WaveRow&) const = default;
};

constexpr int kWavesPerTen = 10;

// The row of `level` (1-10) in the first ten waves (desyatok 0) or in the later tens.
// Returns nothing for a level outside 1-10: the composer then keeps its previous counts.
std::optional<WaveRow> WaveRowFor(float level, float desyatok);

// The extra enemies of the tens: each draw (a whole number 1-3: 3 helicopter, 2 zombie,
// 1 cave) gets a group. addMOb 3: one group of 3; 6: two groups of 3; above 6: three groups
// of 3 and one more draw that gets addMOb - 6. drawKind is called once per group.
constexpr float kExtraGroup = 3;
void AddExtraEnemies(float addMOb, WaveRow& row, const std::function<int()>& drawKind);

// Which signs a wave shows: the monster sign when it holds cave enemies that are not all
// monkeys, the monkey sign when some may be monkeys, and one sign each for zombies and
// helicopters.
struct WaveSigns {
  bool monster = false;
  bool zombie = false;
  bool helicopter = false;
  bool monkey = false;
  bool operator==(const WaveSigns&) const = default;
};
WaveSigns SignsFor(const WaveRow& row);

// Composes a requested wave: the row of `level` (kept from `previous` when the level has
// none), then at level 10 the roll-over into the next ten (level 0, addMOb + 3,
// desyatok + 1), then the extra enemies of the tens.
WaveRow ComposeWave(const WaveRow& previous, float& level, float& addMOb, float& desyatok,
                    const std::function<int()>& drawKind);

// The wave number as the caption shows it: the tens digit (desyatok) and the level joined
// without a separator once desyatok is above 0 ("13"), the level alone before ("7").
std::string WaveNumberText(float desyatok, float level);

// The castle.
constexpr float kCastleFullHP = 100;
constexpr float kMonkeyCastleDamage = 35;
constexpr float kEnemyCastleDamage = 10;
constexpr float kBombCastleDamage = 3;
constexpr float kBombTowerShots = 2;
inline float CastleDamage(bool monkey) { return monkey ? kMonkeyCastleDamage : kEnemyCastleDamage; }
std::string CastleHpText(float castleHP);  // "HP: 65"

// Zombies come out of three pairs of exits, chosen by a draw a from 0 to 99:
// pair 0 (exits 0-1) for a <= 19, pair 1 (2-3) for a <= 49, pair 2 (4-5) otherwise.
int ZombieExitPair(int draw);

// Ground enemies.
enum class EnemyKind { Monster, Monkey, Zombie };
// The material tint: RGBA (1, h, h, 0) with h = HP over the kind's full health
// (monster 100, monkey 30, zombie 50); the enemy turns red as it loses hit points.
glm::vec4 EnemyTint(EnemyKind kind, float hp);
// "HP= " and the hit points, never a negative number.
std::string EnemyHpText(float hp);

// The monster's knock-down count. Each hit adds 1 to `tickle`; a hit less than 5 s after
// the one before keeps the count; the fifth such hit knocks the monster down and it crawls
// for `defaultTimerToGetUp` after the 5-s window of its last hit closes.
struct KnockDown {
  static constexpr float kHitWindow = 5;
  static constexpr float kCrawlSpeedFactor = 0.7f;
  static constexpr float kHitsToKnockDown = 4;  // more than this many knocks down

  bool getDown = false;
  float TimerToGetUp = 0;
  float tickle = 0;
  float tickleLast = 0;
  float TimerToGetDown = kHitWindow;
  float defaultTimerToGetUp = 14;

  // One frame of the count and the crawl timer. Returns true while the monster crawls
  // (this frame's speed is the walk speed times kCrawlSpeedFactor and "polzaet" is set).
  bool Step(float frameTime);
};

// The helicopter's height control from the distance to whatever lies below (rayDist), its
// own height and whether the thing below is tagged "Ground": the up (+) or down (-) factor
// of the body-relative force, or nothing to keep the force it had.
std::optional<float> HeliHeightFactor(float rayDist, float height, bool groundBelow);

}  // namespace cr::game
