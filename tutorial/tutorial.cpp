/*
 * Plays the tutorial as a chain of coroutines, each of which shows its tip, sets up its enemies,
 * waits for a condition at the end of frames and starts the next as its last act. The exception is
 * BuyATower, which runs beside StrikeTheMonster and starts nothing. The steps share the portal
 * found in Start, the tips and the game logic's needSpawnTowers flag, which is off except while a
 * tower is to be bought and is turned on again in OnDestroy. The chain ends by reloading the
 * scene, which Escape also does at any point.
 */
#include "tutorial/tutorial.h"

#include <fmt/format.h>

#include <functional>
#include <string>

#include "game/bridge_drop.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/spawners.h"
#include "game/tower_enabled.h"
#include "game/tutorial_spawner.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"

namespace cr::tutorial {

namespace {

using game::EnemyHP;
using game::MonsterMobDest;

// The per-frame waits: the condition is checked now and then at the end of every frame.
Routine EndOfFrameUntil(std::function<bool()> done) {
  while (!done()) co_await EndOfFrame();
}

// Does nothing for a null node or one without a collider, so the steps can call it on an enemy
// that may have vanished during a wait. SetAgent and SetAnimator keep the same rule.
void SetCollider(Node* enemy, bool on) {
  if (auto* collider = enemy ? enemy->GetComponent<Collider>() : nullptr) collider->SetEnabled(on);
}

void SetAgent(Node* enemy, bool on) {
  if (auto* agent = enemy ? enemy->GetComponent<NavAgent>() : nullptr) agent->SetEnabled(on);
}

// The enemy's animation controller: on its model (EnemyHP::anim), else on or below itself.
AnimationController* AnimatorOf(Node* enemy) {
  if (enemy == nullptr) return nullptr;
  const auto* hp = enemy->GetComponent<EnemyHP>();
  if (Node* model = hp ? hp->anim.Get() : nullptr) {
    // A model without a controller does not end the search; it falls through to the enemy's own
    // subtree.
    if (auto* controller = model->GetComponent<AnimationController>()) return controller;
  }
  return enemy->GetComponentInChildren<AnimationController>();
}

void SetAnimator(Node* enemy, bool on) {
  if (auto* controller = AnimatorOf(enemy)) controller->SetEnabled(on);
}

bool AnyTowerPlaced() {
  for (const game::TowerEnabled* tower : FindObjectsOfType<game::TowerEnabled>()) {
    // A tower object alone is not enough: it counts from the moment its enable flag is set.
    if (tower->enable) return true;
  }
  return false;
}

bool NoEnemyLeft() { return FindObjectsOfType<EnemyHP>().empty(); }

// Every active tower goes, the shop's included; a hidden one (testTower) stays.
void RemoveActiveTowers() {
  for (game::TowerEnabled* tower : FindObjectsOfType<game::TowerEnabled>()) Destroy(tower->node());
}

}  // namespace

void Tutorial::LogStep(int number, std::string_view name, std::string_view what) {
  Log(fmt::format("tutorial step {} ({}): {}", number, name, what));
}

// The assigned logic is used when it is the live instance or when there is no live one. If the two
// differ, the live instance wins, so flags are not set on an object the game is not running.
game::GameLogic* Tutorial::Logic() const {
  game::GameLogic* live = game::GameLogic::instance.Get();
  game::GameLogic* own = gameLogic.Get();
  if (own && (live == nullptr || live == own)) return own;
  return live;
}

void Tutorial::ShowTip(size_t index, bool shown) const {
  // An index past the list or an empty entry is skipped, so a scene with fewer tips still runs
  // through the steps.
  if (Node* tip = index < tips.size() ? tips[index].Get() : nullptr) tip->SetActive(shown);
}

// Out of the gaze's reach and switched off while the first monster walks over it, so that
// it cannot be dropped on that monster; back in play for the crawlers.
void Tutorial::SetDropBridgeInPlay(bool inPlay) const {
  game::BridgeDrop* bridge = bridges.empty() ? nullptr : bridges[0].Get();
  if (bridge == nullptr) return;
  bridge->node().SetLayer(inPlay ? 0 : kGazeIgnoredLayer);
  bridge->SetEnabled(inPlay);
}

void Tutorial::Awake() {
  if (game::GameLogic* logic = Logic()) logic->needSpawnTowers = false;
}

void Tutorial::Start() {
  enemySpawner = FindObjectOfType<game::TutorialSpawner>();
  if (!enemySpawner) LogError("tutorial: the scene has no tutorial portal");
  StartRoutine(OpenThePortal());
}

void Tutorial::OnDestroy() {
  if (game::GameLogic* logic = Logic()) logic->needSpawnTowers = true;
}

void Tutorial::Update() {
  if (Input::GetKeyUp(Key::Escape)) SceneManager::ReloadScene();
}

Routine Tutorial::OpenThePortal() {
  constexpr std::string_view kName = "open the portal";
  LogStep(1, kName, "started");
  ShowTip(kTipPortal, true);
  // The wait ends only with a portal that exists and is activated, which is why the next statement
  // can use enemySpawner without a check.
  co_await EndOfFrameUntil([this] { return enemySpawner && enemySpawner->activated; });
  if (auto* collider = enemySpawner->GetComponent<Collider>()) collider->SetEnabled(false);
  ShowTip(kTipPortal, false);
  LogStep(1, kName, "done");
  StartRoutine(StrikeTheMonster());
}

Routine Tutorial::StrikeTheMonster() {
  constexpr std::string_view kName = "strike the monster";
  LogStep(2, kName, "started");
  SetDropBridgeInPlay(false);
  // Held as a Ref and read again with Get() after each wait, because the monster can be destroyed
  // while this routine is suspended.
  Ref<Node> monster;
  if (game::TutorialSpawner* portal = enemySpawner.Get())
    monster = &portal->SpawnMob(cyclopTemplate);
  // The monster cannot be hit during its walk, so a strike counts only once the tip is up and the
  // collider is back on.
  SetCollider(monster.Get(), false);
  co_await WaitForSeconds(kWalkBeforeStrike);

  // It stands frozen, and can be struck.
  ShowTip(kTipStrike, true);
  SetCollider(monster.Get(), true);
  SetAgent(monster.Get(), false);
  SetAnimator(monster.Get(), false);
  const Ref<EnemyHP> hp = monster ? monster->GetComponent<EnemyHP>() : nullptr;
  const float noted = hp ? hp->HP : 0;
  // Any change from the noted HP counts as a strike. A monster that is gone also ends the wait, so
  // the step cannot hang on it.
  co_await EndOfFrameUntil([hp, noted] { return !hp || hp->HP != noted; });

  // Struck: it falls into the crawl.
  const Ref<MonsterMobDest> walker = monster ? monster->GetComponent<MonsterMobDest>() : nullptr;
  if (hp) {
    // Overwrites what the strike left, so the tower faces the same HP however hard the blow was.
    // The animator has to run again for the fall to be seen.
    hp->HP = kHPAfterStrike;
    SetAnimator(monster.Get(), true);
  }
  if (walker) walker->getDown = true;
  co_await WaitForSeconds(kFallTime);
  // Frozen a second time, now that kFallTime has given the fall time to play.
  SetAgent(monster.Get(), false);
  SetAnimator(monster.Get(), false);
  ShowTip(kTipStrike, false);

  // The shop opens; the monster crawls on the spot until a tower stands, which shoots it.
  StartRoutine(BuyATower());
  if (game::GameLogic* logic = Logic()) logic->needSpawnTowers = true;
  // The condition also does work: each check that finds no tower sets getDown again, so the
  // monster stays down however long the purchase takes.
  co_await EndOfFrameUntil([walker] {
    if (AnyTowerPlaced()) return true;
    if (walker) walker->getDown = true;
    return false;
  });
  co_await EndOfFrameUntil([hp] { return !hp || hp->HP <= 0; });
  // Its death plays.
  SetAgent(monster.Get(), true);
  SetAnimator(monster.Get(), true);
  SetCollider(monster.Get(), true);
  // Looks at every EnemyHP in the scene, not just this monster, so the next step starts with an
  // empty field.
  co_await EndOfFrameUntil(NoEnemyLeft);

  // Done before the crawlers come, since a tower left standing could shoot them before the bridge
  // is dropped.
  RemoveActiveTowers();
  SetDropBridgeInPlay(true);
  if (game::GameLogic* logic = Logic()) logic->needSpawnTowers = false;
  LogStep(2, kName, "done");
  StartRoutine(DropTheBridge());
}

Routine Tutorial::BuyATower() {
  constexpr std::string_view kName = "buy a tower";
  LogStep(3, kName, "started");
  ShowTip(kTipBuy, true);
  if (game::GameLogic* logic = Logic()) {
    logic->needSpawnTowers = true;
    logic->SetEnabled(true);
  }
  // StrikeTheMonster waits on the same condition by itself, so this routine only has to look after
  // the tip and the shop.
  co_await EndOfFrameUntil(AnyTowerPlaced);
  ShowTip(kTipBuy, false);
  LogStep(3, kName, "done");
}

Routine Tutorial::DropTheBridge() {
  constexpr std::string_view kName = "drop the bridge";
  LogStep(4, kName, "started");
  ShowTip(kTipBridge, true);
  for (int i = 0; i < kCrawlers; ++i) {
    co_await WaitForSeconds(kPause);
    game::TutorialSpawner* portal = enemySpawner.Get();
    // The portal is looked up anew after each pause. Without one no more crawlers come, and the
    // wait below ends as soon as those already out are gone.
    if (portal == nullptr) break;
    if (auto* walker = portal->SpawnMob(cyclopTemplate).GetComponent<MonsterMobDest>()) {
      walker->getDown = true;
      walker->defaultTimerToGetUp = kCrawlFor;
    }
  }
  co_await EndOfFrameUntil(NoEnemyLeft);
  ShowTip(kTipBridge, false);
  LogStep(4, kName, "done");
  StartRoutine(BeatTheZombies());
}

Routine Tutorial::BeatTheZombies() {
  constexpr std::string_view kName = "beat the zombies";
  LogStep(5, kName, "started");
  ShowTip(kTipZombies, true);
  co_await WaitForSeconds(kPause);
  // The whole wave is added to the shared counter up front, before the spawner is told to release
  // it.
  game::GameLogic::enemysAlive += kZombies;
  const Ref<game::ZombieSpawn> spawner = FindObjectOfType<game::ZombieSpawn>();
  if (spawner) spawner->SpawnCount = kZombies;

  // They come out one by one and cannot be hit until all stand; the wait also ends when the
  // spawner has nothing more to release (a game over took some away).
  std::vector<Ref<EnemyHP>> zombies;
  // The list is rebuilt at every check, so each newcomer loses its collider and the dead drop out.
  // Capturing zombies by reference works because the vector lives in this coroutine's frame, which
  // outlasts the wait.
  co_await EndOfFrameUntil([&zombies, spawner] {
    zombies.clear();
    for (EnemyHP* enemy : FindObjectsOfType<EnemyHP>()) {
      zombies.emplace_back(enemy);
      SetCollider(&enemy->node(), false);
    }
    // If a game over leaves two zombies out and SpawnCount at 0, the wait ends with those two
    // instead of holding out for kZombies.
    return zombies.size() >= kZombies || !spawner || spawner->SpawnCount <= 0;
  });
  co_await WaitForSeconds(kPause);
  for (const Ref<EnemyHP>& zombie : zombies) {
    // A zombie may have gone during the pause.
    if (!zombie) continue;
    SetAgent(&zombie->node(), false);
    // With the agent off they stand still, and the idle clip replaces whatever movement was
    // playing.
    if (auto* controller = AnimatorOf(&zombie->node())) controller->Play("Idle");
    SetCollider(&zombie->node(), true);
  }
  co_await EndOfFrameUntil(NoEnemyLeft);
  ShowTip(kTipZombies, false);
  LogStep(5, kName, "done");
  StartRoutine(ShootDownTheHelicopter());
}

Routine Tutorial::ShootDownTheHelicopter() {
  constexpr std::string_view kName = "shoot down the helicopter";
  LogStep(6, kName, "started");
  ShowTip(kTipHelicopter, true);
  // The tower is hidden outside this step; it is switched on here and off again once the
  // helicopter is gone.
  if (Node* tower = testTower.Get()) tower->SetActive(true);
  co_await WaitForSeconds(kPause);
  Ref<Node> helicopter;
  if (game::TutorialSpawner* portal = enemySpawner.Get()) {
    helicopter = &portal->SpawnMob(helicopterTemplate);
    if (auto* hp = helicopter->GetComponent<game::HeliHp>()) hp->heliHp = kHelicopterHP;
  }
  // Gone once it crashed, or 30 s after it was shot down if it never touched anything.
  co_await EndOfFrameUntil([this, helicopter] {
    // A helicopter already marked for destruction counts as gone. Without a portal the Ref was
    // never filled, so the first check ends the wait.
    if (!helicopter || helicopter->IsDestroying()) return true;
    Node* tower = testTower.Get();
    if (auto* shooter = tower ? tower->GetComponent<game::TowerEnabled>() : nullptr) {
      // Refilled at each check, so the tower cannot run dry before the helicopter is down.
      shooter->bulletCount = kEndlessAmmunition;
    }
    return false;
  });
  ShowTip(kTipHelicopter, false);
  if (Node* tower = testTower.Get()) tower->SetActive(false);
  LogStep(6, kName, "done");
  StartRoutine(Finish());
}

Routine Tutorial::Finish() {
  constexpr std::string_view kName = "finish";
  LogStep(7, kName, "started");
  ShowTip(kTipFinish, true);
  Node* tip = kTipFinish < tips.size() ? tips[kTipFinish].Get() : nullptr;
  // Without a caption to write to, the countdown still runs and the scene still reloads.
  const Ref<TextMesh> number = tip ? tip->GetComponentInChildren<TextMesh>() : nullptr;
  // One number a second, counted from the caption's appearance so that the reload comes
  // kCountdown seconds after it.
  const double shownAt = Time::time();
  for (int left = kCountdown; left >= 1; --left) {
    if (number) number->text = std::to_string(left);
    // Each wait aims at a fixed moment, so frame delays do not add up. With a countdown of 5 shown
    // at 100.0 s, the 5 stays until 101 and the 1 until 105; if the first wait returns at 101.03,
    // the second lasts only 0.97 s.
    const double next = shownAt + (kCountdown - left + 1);
    co_await WaitForSeconds(static_cast<float>(next - Time::time()));
  }
  LogStep(7, kName, "done");
  SceneManager::ReloadScene();
}

}  // namespace cr::tutorial
