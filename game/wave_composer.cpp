/*
 * Each frame Update sets the portal, the button wait and the caption from the shared count
 * GameLogic::enemysAlive. When LevelRun is set, it then composes one wave: the new row is worked
 * out from the previous one, handed to the spawners and added up into that same count. The row
 * stays in the members, because the signs and the next wave are derived from it.
 */
#include "game/wave_composer.h"

#include <utility>

#include "game/game_logic.h"
#include "game/next_wave_caption.h"
#include "game/portal.h"
#include "game/rules.h"
#include "game/spawners.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"

namespace cr::game {

void AllMobsSpawn::Start() { HideSigns(); }

float AllMobsSpawn::OwedEnemies() const {
  float owed = 0;
  if (const Node* cave = peshera.Get()) {
    if (const auto* spawner = cave->GetComponent<SpawnEnemyy>()) owed += spawner->SpawnCount;
  }
  if (const Node* node = Zombie.Get()) {
    if (const auto* spawner = node->GetComponent<ZombieSpawn>()) owed += spawner->SpawnCount;
  }
  if (const Node* node = Helicopter.Get()) {
    if (const auto* spawner = node->GetComponent<HelicopterSpawn>()) owed += spawner->SpawnCount;
  }
  // Only the sum is clamped, not each spawner's count: 3, -1 and 0 give 2, while -1, 0 and 0 give
  // 0.
  return owed > 0 ? owed : 0;
}

void AllMobsSpawn::Update() {
  GameLogic* game = GetComponent<GameLogic>();
  // Only the composer beside the current GameLogic instance acts; another one would overwrite the
  // shared enemy count.
  if (!game || GameLogic::instance != game) return;
  if (GameLogic::enemysAlive <= 0) {
    SetPortal(false);
    // Set anew in every frame without enemies. If a wave was requested as well, ComposeWave below
    // switches the wait and the caption off again in the same frame, so it has to run after this.
    game->WaitForButton = true;
    SetCaptionAppear(*game, true);
  } else {
    SetPortal(true);
  }
  if (game->level == kWavesPerTen && !LevelRun) return;
  if (!LevelRun) return;
  ComposeWave(*game);
}

void AllMobsSpawn::ComposeWave(GameLogic& game) {
  // The members still hold the last wave's row here; copy them before they are overwritten below.
  const WaveRow previous{mob, monkeyProc, zombie, helicopter};
  const WaveRow row =
      game::ComposeWave(previous, game.level, addMOb, desyatok, [] { return Random::Range(1, 4); });
  mob = row.mob;
  monkeyProc = row.monkeyProc;
  zombie = row.zombie;
  helicopter = row.helicopter;

  if (Node* cave = peshera.Get()) {
    if (auto* spawner = cave->GetComponent<SpawnEnemyy>()) {
      spawner->SpawnCount = mob;
      spawner->ChanseOfMonkeySpawn = monkeyProc;
    }
  }
  if (Node* node = Zombie.Get()) {
    if (auto* spawner = node->GetComponent<ZombieSpawn>()) spawner->SpawnCount = zombie;
  }
  if (Node* node = Helicopter.Get()) {
    if (auto* spawner = node->GetComponent<HelicopterSpawn>()) spawner->SpawnCount = helicopter;
  }
  // The whole wave counts as alive before the spawners have released it: 5 from the cave, 2
  // zombies and 1 helicopter give 8. If the count grew only with each spawn, the next Update could
  // find zero and wait for the button again.
  enemysAliveSp = GameLogic::enemysAlive = mob + zombie + helicopter;
  // Uses up the request; otherwise each following frame would compose another wave.
  LevelRun = false;
  ShowSigns();
  game.WaitForButton = false;
  SetCaptionAppear(game, false);
  Log("wave {}: cave={} monkey={}% zombie={} helicopter={}", WaveNumberText(desyatok, game.level),
      ShortestDecimal(mob), ShortestDecimal(monkeyProc), ShortestDecimal(zombie),
      ShortestDecimal(helicopter));
}

// Every tablet is set either on or off, so signs left from the previous wave disappear when their
// kind does not come.
void AllMobsSpawn::ShowSigns() {
  const WaveSigns signs = SignsFor({mob, monkeyProc, zombie, helicopter});
  const std::pair<const Ref<Node>&, bool> tablets[] = {{ImpTablet, signs.monster},
                                                       {ZOmbieTablet, signs.zombie},
                                                       {helicopterTablet, signs.helicopter},
                                                       {monkeyTablet, signs.monkey}};
  for (const auto& [tablet, shown] : tablets) {
    if (Node* node = tablet.Get()) node->SetActive(shown);
  }
}

void AllMobsSpawn::HideSigns() {
  for (const Ref<Node>* tablet : {&ImpTablet, &ZOmbieTablet, &helicopterTablet, &monkeyTablet}) {
    if (Node* node = tablet->Get()) node->SetActive(false);
  }
}

// The portal is found by its node name on each call, so renaming that node would silently stop the
// switching.
void AllMobsSpawn::SetPortal(bool active) {
  if (Node* node = Find("PortalMob")) {
    if (auto* portal = node->GetComponent<PortalActive>()) portal->PortalActivebool = active;
  }
}

void AllMobsSpawn::SetCaptionAppear(GameLogic& game, bool appear) {
  if (Node* node = game.nextLevelTextObject.Get()) {
    if (auto* caption = node->GetComponent<NextWaveText>()) caption->appear = appear;
  }
}

}  // namespace cr::game
