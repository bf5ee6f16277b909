#pragma once
// The towers the shop sells (standard, triple, heavy) and the aimed tower, the bullets they
// fire, the coins of the level (an enemy's and a spent tower's), the boards left where a
// placed tower clears rubbish, and the small effects of hits and spent towers.
//
// Tower models: a body with a swinging shop pose (switched off once placed), the gun mount
// "Pushka" that turns to the target with the muzzle "shootPoint" on it, the visible barrel
// "VisualPushka", the ammunition box (shown and turned toward the player once placed), the
// shots-left text above and a sound source for the shot.

#include "platform/engine/template.h"

namespace scenes {

struct TowerTemplates {
  cr::Template tower, towerTriple, towerBig, towerTarget;
  cr::Template bullet, tripleBullet, bigBullet, targetBullet;
  cr::Template coin;       // dropped by a dying enemy
  cr::Template towerCoin;  // left by a spent tower
  cr::Template boards;
  cr::Template miniBoom, spentPuff;
};

// Tower tuning: price, range, seconds between shots.
struct TowerTuning {
  float cost;
  float range;
  float interval;
};
inline constexpr TowerTuning kStandardTower{30, 1.2f, 0.5f};
inline constexpr TowerTuning kTripleTower{60, 1.1f, 0.9f};
inline constexpr TowerTuning kBigTower{90, 1.3f, 1.5f};
inline constexpr TowerTuning kTargetTower{70, 1.5f, 0.7f};

// Bullet tuning: speed (a heavy shell flies at a quarter of it) and life time.
inline constexpr float kBulletSpeed = 3.0f;
inline constexpr float kBulletLife = 1.5f;
inline constexpr float kTripleSpeed = 2.5f;
inline constexpr float kTripleLife = 0.38f;  // freezes nothing beyond the range
inline constexpr float kTripleSpread = 12;   // degrees between the three bullets
inline constexpr float kBigSpeed = 4.0f;
inline constexpr float kBigLife = 2.5f;
inline constexpr float kTargetSpeed = 2.0f;

// Coin values.
inline constexpr float kEnemyCoin = 30;
inline constexpr float kTowerCoin = 20;

const TowerTemplates& GetTowerTemplates();

}  // namespace scenes
