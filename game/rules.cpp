/*
 * Works out waves, caption texts and per-frame enemy values from plain numbers. ComposeWave ties
 * the wave part together: it looks up a table row, rolls the counters over at level 10 and adds
 * the drawn groups on top. What lasts between calls lives in the caller's counters and in
 * KnockDown.
 */
#include "game/rules.h"

#include <array>
#include <charconv>
#include <cmath>

namespace cr::game {

std::string ShortestDecimal(float value) {
  if (value == 0) return "0";  // also for -0
  std::array<char, 32> buffer{};
  // Given no format or precision, to_chars writes the shortest text that reads back as the same
  // float.
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

namespace {

constexpr std::array<WaveRow, kWavesPerTen> kFirstTen = {{
    {4, 0, 0, 0},
    {0, 0, 6, 0},
    {2, 100, 0, 2},
    {4, 30, 2, 0},
    {7, 50, 0, 0},
    {4, 30, 3, 0},
    {3, 30, 0, 1},
    {0, 0, 4, 2},
    {3, 30, 2, 2},
    {8, 100, 0, 0},
}};

// The later tens differ from the first only in their first five rows.
constexpr std::array<WaveRow, 5> kLaterTensStart = {{
    {4, 0, 0, 0},
    {6, 0, 0, 0},
    {8, 30, 0, 0},
    {0, 30, 5, 0},
    {0, 30, 7, 0},
}};

void AddGroup(WaveRow& row, int kind, float count) {
  switch (kind) {
    case 3:
      row.helicopter += count;
      break;
    case 2:
      row.zombie += count;
      break;
    case 1:
      row.mob += count;
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<WaveRow> WaveRowFor(float level, float desyatok) {
  // The floor test turns away fractions such as 2.5, which the cast below would cut to 2, and NaN,
  // which slips past both range tests.
  if (level < 1 || level > kWavesPerTen || level != std::floor(level)) return std::nullopt;
  const auto index = static_cast<size_t>(level) - 1;
  if (desyatok != 0 && index < kLaterTensStart.size()) return kLaterTensStart[index];
  return kFirstTen[index];
}

void AddExtraEnemies(float addMOb, WaveRow& row, const std::function<int()>& drawKind) {
  constexpr float kTwoGroups = 2 * kExtraGroup;
  // Exact comparison suits a count that grows in steps of 3; a value between steps, such as 4,
  // adds nothing.
  if (addMOb == kExtraGroup) {
    AddGroup(row, drawKind(), kExtraGroup);
  } else if (addMOb == kTwoGroups) {
    for (int i = 0; i < 2; ++i) AddGroup(row, drawKind(), kExtraGroup);
  } else if (addMOb > kTwoGroups) {
    for (int i = 0; i < 3; ++i) AddGroup(row, drawKind(), kExtraGroup);
    AddGroup(row, drawKind(), addMOb - kTwoGroups);
  }
}

WaveSigns SignsFor(const WaveRow& row) {
  WaveSigns signs;
  signs.monster = row.mob > 0 && row.monkeyProc != 100;
  signs.zombie = row.zombie > 0;
  signs.helicopter = row.helicopter > 0;
  signs.monkey = row.monkeyProc > 0;
  return signs;
}

WaveRow ComposeWave(const WaveRow& previous, float& level, float& addMOb, float& desyatok,
                    const std::function<int()>& drawKind) {
  // The row is read before the roll-over, but the extras are added after it. Starting from level
  // 10, addMOb 0 and desyatok 0, the wave is {8, 100, 0, 0} plus one group of 3, and the counters
  // become 0, 3 and 1.
  WaveRow row = WaveRowFor(level, desyatok).value_or(previous);
  if (level == kWavesPerTen) {
    level = 0;
    addMOb += kExtraGroup;
    desyatok += 1;
  }
  AddExtraEnemies(addMOb, row, drawKind);
  return row;
}

std::string WaveNumberText(float desyatok, float level) {
  // Just after a roll-over level is 0, so desyatok 1 reads "10".
  if (desyatok > 0) return ShortestDecimal(desyatok) + ShortestDecimal(level);
  return ShortestDecimal(level);
}

std::string CastleHpText(float castleHP) { return "HP: " + ShortestDecimal(castleHP); }

int ZombieExitPair(int draw) {
  // With evenly spread draws the pairs get 20, 30 and 50 percent.
  if (draw <= 19) return 0;
  if (draw <= 49) return 1;
  return 2;
}

glm::vec4 EnemyTint(EnemyKind kind, float hp) {
  float full = 100;
  if (kind == EnemyKind::Monkey) full = 30;
  if (kind == EnemyKind::Zombie) full = 50;
  const float h = hp / full;
  return {1, h, h, 0};
}

std::string EnemyHpText(float hp) { return "HP= " + ShortestDecimal(hp < 0 ? 0 : hp); }

// A changed `tickle` counts as a hit and reopens the window. While the window is open and the
// count is above 4, `getDown` is set again each frame and refills the crawl timer, so its 14 s run
// down only once the window closes, about 19 s of crawling after the last hit.
bool KnockDown::Step(float frameTime) {
  if (tickle != tickleLast) {
    tickleLast = tickle;
    TimerToGetDown = kHitWindow - frameTime;
    if (tickle > kHitsToKnockDown) getDown = true;
  } else if (TimerToGetDown > 0) {
    TimerToGetDown -= frameTime;
    if (tickle > kHitsToKnockDown) getDown = true;
  } else {
    tickle = 0;
  }
  if (getDown) {
    TimerToGetUp = defaultTimerToGetUp;
    getDown = false;
  }
  if (TimerToGetUp > 0) {
    TimerToGetUp -= frameTime;
    return true;
  }
  return false;
}

std::optional<float> HeliHeightFactor(float rayDist, float height, bool groundBelow) {
  constexpr float kCruiseHeight = 1.75f;
  // Far above things, the height itself is steered towards 1.75. Nearer, only ground counts and
  // the gap is held between 0.29 and 0.3: 0.5 gives -12, 0.2 gives 9.
  if (rayDist > 1) {
    if (height < kCruiseHeight) return 7.0f;
    if (height > kCruiseHeight) return -12.0f;
    return std::nullopt;
  }
  float factor = 0;
  if (groundBelow) {
    if (rayDist < 0.29f)
      factor = 9;
    else if (rayDist > 0.3f)
      factor = -12;
  }
  return factor;
}

}  // namespace cr::game
