#pragma once
// The templates the game level clones: the four enemies and the bomb, the effects they
// leave, and simple stand-ins for the shop's towers and the coins (replaced by the towers'
// and the coins' own templates once those exist).

#include "platform/engine/template.h"

namespace scenes {

struct LevelTemplates {
  cr::Template monster, monkey, zombie, helicopter, bomb;
  cr::Template coin;                          // stand-in: a coin that vanishes after 15 s
  cr::Template tower, towerTriple, towerBig;  // stand-ins: towers that do not shoot
  cr::Template boom, bigBoom, blast;          // effects: death puff, crash, bomb blast
};

// Enemy tuning.
inline constexpr float kMonsterHP = 100;
inline constexpr float kMonkeyHP = 30;
inline constexpr float kZombieHP = 50;
inline constexpr float kHeliHP = 20;
inline constexpr float kMonsterSpeed = 0.35f;
inline constexpr float kMonkeySpeed = 0.5f;
inline constexpr float kZombieSpeed = 0.3f;

const LevelTemplates& GetLevelTemplates();

}  // namespace scenes
