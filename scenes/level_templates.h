#pragma once
// The templates the game level clones: the four enemies and the bomb, the effects they
// leave, the shop's towers and the enemies' coin (these from tower_templates.h).

#include "platform/engine/template.h"

namespace scenes {

struct LevelTemplates {
  cr::Template monster, monkey, zombie, helicopter, bomb;
  cr::Template coin;                                       // dropped by a dying enemy
  cr::Template tower, towerTriple, towerBig, towerTarget;  // the shop's three and the aimed one
  cr::Template boom, bigBoom, blast;                       // effects: death puff, crash, bomb blast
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
