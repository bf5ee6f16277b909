#pragma once
// The three spawners that release a composed wave: the cave, the zombie exits and the
// helicopter exit. Each releases one enemy per interval while its SpawnCount lasts.

#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

// The cave: each enemy is a monkey with ChanseOfMonkeySpawn percent, else a monster, at the
// cave or at its second exit; one every 3 s.
class SpawnEnemyy : public Behaviour {
  CR_TYPE_NAME(SpawnEnemyy)
 public:
  static constexpr float kInterval = 3;
  float SpawnCount = 0;
  float ChanseOfMonkeySpawn = 0;
  Template EnemyTemplate;
  Template MonkeyTemplate;
  Ref<Node> SecondSpawn;
  float timerToSpawn = kInterval;

  void Update() override;
};

// Zombies: out of one of six exits (pairs chosen 20 / 30 / 50 %), one every second.
class ZombieSpawn : public Behaviour {
  CR_TYPE_NAME(ZombieSpawn)
 public:
  static constexpr float kInterval = 1;
  float SpawnCount = 0;
  Template EnemyTemplate;
  std::vector<Ref<Node>> SpawnPoints;
  float timerToSpawn = 0;

  void Update() override;
};

// Helicopters: at the one exit, one every second.
class HelicopterSpawn : public Behaviour {
  CR_TYPE_NAME(HelicopterSpawn)
 public:
  static constexpr float kInterval = 1;
  float SpawnCount = 0;
  Template EnemyTemplate;
  Ref<Node> SpawnPoints;
  float timerToSpawn = 0;

  void Update() override;
};

}  // namespace cr::game
