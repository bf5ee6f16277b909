/*
 * Answers questions about the running scene for the autoplay players. The searches start afresh on
 * each call and keep nothing, so their results describe that moment, and a caller that holds on to
 * a node needs a handle of its own. Towers, coins, enemies and helicopters share the Alive test,
 * while traps are looked up by name and paired with their levers. EnemiesNear works on a list the
 * caller already has, so one call of Enemies can serve several points.
 */
#include "scenes/autoplay_game_view.h"

#include <algorithm>

#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/coin.h"
#include "game/crab.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/rock.h"
#include "game/tower_enabled.h"
#include "game/tower_marks.h"
#include "game/tree.h"
#include "platform/engine/engine.h"

namespace scenes::autoplay {

namespace {

using cr::game::GameLogic;

float Across(cr::Vec3 a, cr::Vec3 b) {
  return cr::Distance(cr::Vec3(a.x, 0, a.z), cr::Vec3(b.x, 0, b.z));
}

// A node can still be reached after its destruction has begun, so being active is not enough.
bool Alive(const cr::Node& node) { return !node.IsDestroying() && node.activeInHierarchy(); }

}  // namespace

GameLogic* RunningGame() {
  GameLogic* game = GameLogic::instance.Get();
  // Null stands for three cases: no game object, one that is not enabled, or a game that is over.
  // A caller that must tell them apart has to look at GameLogic itself.
  if (game == nullptr || !game->isActiveAndEnabled() || GameLogic::GameOver) return nullptr;
  return game;
}

bool WaitsForWave(const GameLogic& game) { return game.WaitForButton && game.needSpawnTowers; }

std::vector<cr::game::TowerEnabled*> ShopTowers() {
  std::vector<cr::game::TowerEnabled*> shop;
  for (cr::game::TowerEnabled* tower : cr::FindObjectsOfType<cr::game::TowerEnabled>()) {
    const auto* mark = tower->GetComponent<cr::game::TowerTakeDrop>();
    // A tower without a TowerTakeDrop is left out, as is one that is enabled or has `taked` set.
    if (tower->enable || mark == nullptr || mark->taked || !Alive(tower->node())) continue;
    shop.push_back(tower);
  }
  return shop;
}

int PlacedTowers() {
  int placed = 0;
  for (const cr::game::TowerEnabled* tower : cr::FindObjectsOfType<cr::game::TowerEnabled>()) {
    // An enabled tower with DontShoot set is not counted, so the result can be lower than the
    // number of enabled towers.
    if (tower->enable && !tower->DontShoot && Alive(tower->node())) ++placed;
  }
  return placed;
}

std::vector<cr::Node*> CoinsToTake() {
  std::vector<cr::Node*> coins;
  for (cr::game::CoinScript* coin : cr::FindObjectsOfType<cr::game::CoinScript>()) {
    // A coin with 0.5 or less left on TimerToDissapear is passed over although it is still there.
    if (coin->coinTaked || coin->MoneyAdded || coin->Timerr > 0 || coin->TimerToDissapear <= 0.5f)
      continue;
    if (Alive(coin->node())) coins.push_back(&coin->node());
  }
  return coins;
}

std::vector<EnemyView> Enemies() {
  std::vector<EnemyView> enemies;
  for (cr::game::EnemyHP* hp : cr::FindObjectsOfType<cr::game::EnemyHP>()) {
    cr::Node& node = hp->node();
    if (hp->HP <= 0 || !Alive(node) || !node.CompareTag("Enemy")) continue;
    enemies.push_back({&node, node.transform().position(), hp->HP, hp->zombie});
  }
  const cr::Node* castle = cr::Engine::Current().Find("PointToGo");
  // Without a PointToGo node the distances are measured from the world origin, so the list still
  // has a defined order.
  const cr::Vec3 at = castle ? castle->transform().position() : cr::Vec3(0);
  // Callers may take the front element as the most pressing enemy; equally near ones keep the
  // order in which they were found.
  std::stable_sort(enemies.begin(), enemies.end(), [&](const EnemyView& a, const EnemyView& b) {
    return Across(a.position, at) < Across(b.position, at);
  });
  return enemies;
}

std::vector<EnemyView> Helicopters() {
  std::vector<EnemyView> flying;
  for (cr::game::HeliHp* hp : cr::FindObjectsOfType<cr::game::HeliHp>()) {
    cr::Node& node = hp->node();
    // Either flag rules a helicopter out on its own, whatever health it has left. The list keeps
    // the order of the search.
    if (hp->heliHp <= 0 || hp->dieing || hp->isDied || !Alive(node)) continue;
    flying.push_back({&node, node.transform().position(), hp->heliHp, false});
  }
  return flying;
}

std::vector<TrapView> Traps() {
  std::vector<TrapView> traps;
  cr::Engine& engine = cr::Engine::Current();
  const auto add = [&](const char* name, auto ready) {
    cr::Node* trap = engine.Find(name);
    // Both nodes must exist: "Bridge" is listed only if "BridgeLever" is found too.
    if (trap == nullptr || engine.Find(std::string(name) + "Lever") == nullptr) return;
    traps.push_back(
        {std::string(name) + "Lever", trap, trap->transform().position(), ready(*trap)});
  };
  // Each kind of trap keeps its state in its own component, so each brings its own test. A node
  // that lacks the expected component is still listed, but as not ready.
  add("BridgeDropp", [](cr::Node& n) {
    const auto* bridge = n.GetComponent<cr::game::BridgeDrop>();
    return bridge && bridge->cooldown <= 0 && !bridge->Drop;
  });
  add("TreeCapsEv", [](cr::Node& n) {
    const auto* tree = n.GetComponent<cr::game::DerevoActivate>();
    return tree && tree->TimerCooldown <= 0 && !tree->attacking() && !tree->TriggerCheck;
  });
  add("Bridge", [](cr::Node& n) {
    const auto* bridge = n.GetComponent<cr::game::BridgeE>();
    return bridge && bridge->cooldown <= 0 && bridge->OuttTime <= 0;
  });
  add("Kraby1", [](cr::Node& n) {
    const auto* crab = n.GetComponent<cr::game::Kraby>();
    return crab && crab->cooldown <= 0 && crab->OuttTime <= 0;
  });
  add("rock", [](cr::Node& n) {
    const auto* stone = n.GetComponent<cr::game::rock>();
    return stone && stone->cooldown <= 0 && stone->OuttTime <= 0;
  });
  return traps;
}

int EnemiesNear(const std::vector<EnemyView>& enemies, cr::Vec3 point, float radius) {
  return static_cast<int>(std::count_if(enemies.begin(), enemies.end(), [&](const EnemyView& e) {
    // An enemy at (3, 5, 4) is 5 away from the origin, as height does not count; radius 5 leaves
    // it out and 5.1 takes it in.
    return Across(e.position, point) < radius;
  }));
}

}  // namespace scenes::autoplay
