/*
 * Releases waves on three timers that work alike: each counts down by the frame time and, once
 * below zero with SpawnCount left, makes one release, restarts and takes one off the count. They
 * differ in how the template and the exit are chosen.
 */
#include "game/spawners.h"

#include "game/rules.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"

namespace cr::game {

void SpawnEnemyy::Update() {
  timerToSpawn -= Time::deltaTime();
  if (!(timerToSpawn < 0 && SpawnCount > 0)) return;
  const int r = Random::Range(0, 100);
  // r runs from 0 to 99, so a chance of 30 picks the monkey for 0 to 29.
  const Template& kind =
      ChanseOfMonkeySpawn > static_cast<float>(r) ? MonkeyTemplate : EnemyTemplate;
  const bool second = Random::Range(1, 3) == 2;
  const Transform& exit = second && SecondSpawn ? SecondSpawn->transform() : transform();
  if (kind) Instantiate(kind, exit.position(), exit.rotation());
  timerToSpawn = kInterval;
  SpawnCount -= 1;
}

void ZombieSpawn::Update() {
  timerToSpawn -= Time::deltaTime();
  if (!(timerToSpawn < 0 && SpawnCount > 0)) return;
  const int pair = ZombieExitPair(Random::Range(0, 100));
  // Each pair owns two neighbouring exits: pair 2 gives index 4 or 5.
  const size_t index = static_cast<size_t>(pair * 2 + Random::Range(0, 2));
  if (index < SpawnPoints.size() && SpawnPoints[index] && EnemyTemplate) {
    Instantiate(EnemyTemplate, SpawnPoints[index]->transform().position(), transform().rotation());
  } else {
    LogError("ZombieSpawn: exit {} is missing", index);
  }
  timerToSpawn = kInterval;
  // Counted even when the exit was missing, so a bad index does not hold up the rest of the wave.
  SpawnCount -= 1;
}

void HelicopterSpawn::Update() {
  timerToSpawn -= Time::deltaTime();
  if (!(timerToSpawn < 0 && SpawnCount > 0)) return;
  const Vec3 at = SpawnPoints ? SpawnPoints->transform().position() : transform().position();
  if (EnemyTemplate) Instantiate(EnemyTemplate, at, transform().rotation());
  timerToSpawn = kInterval;
  SpawnCount -= 1;
}

}  // namespace cr::game
