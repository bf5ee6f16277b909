/*
 * Lets a hand slam enemies and buy towers by staying on them. Entering and staying contacts lead
 * to the same enemy method, so a slam can land on either. Gold and the slam cooldown live in
 * GameLogic, which makes the cooldown common to all hands that use the same one. TowerTakedInHand
 * switches the hand from buying to carrying: HoldOnTower sets it, and from then on Update draws
 * the tower to its held position.
 */
#include "game/hand_trigger_hit.h"

#include <cmath>
#include <string>

#include "game/bridge_shake.h"
#include "game/coin.h"
#include "game/crab.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/hand_contact.h"
#include "game/hand_speed.h"
#include "game/hand_touch_relay.h"
#include "game/rock.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "game/tower_marks.h"
#include "game/wave_button.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/render/renderers.h"

namespace cr::game {

void HandTriggerHit::Start() {
  if (!speedObj) speedObj = Ref<SpeedOfHand>(GetComponent<SpeedOfHand>());
  if (!GameLogicc) GameLogicc = Ref<GameLogic>(GameLogic::OnNamedNode());
}

// Looks the game up again while the reference is empty, so one that was not there at Start is
// still found. The result can be null, and callers must check it.
GameLogic* HandTriggerHit::Game() {
  if (!GameLogicc) GameLogicc = Ref<GameLogic>(GameLogic::OnNamedNode());
  return GameLogicc.Get();
}

float HandTriggerHit::Speed() const {
  const SpeedOfHand* probe = speedObj.Get();
  return probe ? probe->speedOfHand : 0.0f;
}

void HandTriggerHit::Update() {
  if (Node* text = towerTakeProc.Get()) {
    if (auto* mesh = text->GetComponent<TextMesh>()) {
      // Rounded down, so 99.9 still shows as 99%.
      mesh->text = std::to_string(static_cast<int>(std::floor(takeTower))) + "%";
    }
  }
  if (!TowerTakedInHand) return;
  Node* tower = TowerToTake.Get();
  if (tower == nullptr) return;
  // A tower that already has a parent keeps it, and the held position is then relative to that
  // parent.
  if (tower->transform().parent() == nullptr) tower->transform().SetParent(&node());
  Transform& placement = tower->transform();
  placement.SetLocalPosition(
      Lerp(placement.localPosition(), kHeldPosition, kHoldBlend * Time::deltaTime()));
}

void HandTriggerHit::OnTriggerStay(ColliderBase& other) {
  Node& touched = other.node();
  // A tower counts by its body, not by the wider trigger around it.
  if (touched.CompareTag("Tower") && !other.isTrigger && !TowerTakedInHand) HoldOnTower(touched);
  if (touched.CompareTag("Enemy") && touched.GetComponent<EnemyHP>()) OnEnemyInside(touched);
}

void HandTriggerHit::OnEnemyInside(Node& enemy) {
  if (!HandsHeldByGameOver()) Slam(enemy);
  SetCrawlPose(enemy, true);
}

void HandTriggerHit::HoldOnTower(Node& tower) {
  auto* shop = tower.GetComponent<TowerEnabled>();
  if (shop == nullptr || shop->enable) return;
  auto* mark = tower.GetComponent<TowerTakeDrop>();
  if (mark && mark->taked) return;  // another hand has it
  // At 0.02 s per call the count grows by 0.6 and passes 100 on the 167th call; the purchase comes
  // with the call after that.
  if (takeTower < kTaken) {
    takeTower += kTakeRate * Time::deltaTime();
    return;
  }
  // Emptied before the price is checked: a refused purchase needs a whole new hold, and "NoMoney"
  // is logged once per hold instead of at each step.
  takeTower = 0;
  GameLogic* game = Game();
  if (game == nullptr) return;
  // The gold must exceed the cost: 50 does not buy a tower that costs 50, while 51 does and leaves
  // 1.
  if (shop->TowerCost < game->Gold) {
    game->Gold -= shop->TowerCost;
    TowerToTake = Ref<Node>(&tower);
    TowerTakedInHand = true;
    if (mark) mark->taked = true;
    Log("tower bought by holding: {}, gold {}", ShortestDecimal(shop->TowerCost),
        ShortestDecimal(game->Gold));
  } else {
    Log("NoMoney");
  }
}

// Callers must have checked that the enemy has an EnemyHP, because it is used below without a
// test. The cooldown starts only with a hit that lands, so slow touches do not use it up.
void HandTriggerHit::Slam(Node& enemy) {
  GameLogic* game = Game();
  if (game == nullptr || game->CoolDownForHitMobs > 0 || Speed() <= kSlamSpeed) return;
  if (boomTemplate) Instantiate(boomTemplate, enemy.transform().position(), Euler(kBoomEuler));
  auto* hp = enemy.GetComponent<EnemyHP>();
  hp->HP -= kSlamDamage;
  game->CoolDownForHitMobs = kCooldown;
  Log("slam: {} hit for {}, hp {}", enemy.name(), ShortestDecimal(kSlamDamage),
      HitPointsLeft(hp->HP));
}

void HandTriggerHit::OnTriggerExit(ColliderBase& other) {
  Node& touched = other.node();
  // Progress is lost on leaving: a hold at 90 percent starts again from 0.
  if (touched.CompareTag("Tower") && !TowerTakedInHand) takeTower = 0;
  if (touched.CompareTag("Enemy")) SetCrawlPose(touched, false);
}

void HandTriggerHit::OnTriggerEnter(ColliderBase& other) {
  // An enemy is inside from the step the hand enters it. The contact events bring only the
  // entry in that step, and no enemy is large enough to hold the hand's trigger in two steps
  // a slam's distance apart: a slam lands in the step it arrives, or never.
  if (other.node().CompareTag("Enemy") && other.node().GetComponent<EnemyHP>()) {
    OnEnemyInside(other.node());
  }
  // The enemy check above looks at the touched node itself; only what follows goes through the
  // relay.
  Node& touched = TouchTarget(other.node());  // a relay's touch is its target's
  if (touched.CompareTag("Coin")) {
    if (auto* coin = touched.GetComponent<CoinScript>()) coin->coinTaked = true;
  }
  if (touched.name() == "JustButton 1 (1)") {
    // The inner part relays to the button it belongs to.
    ButtonPush* button = touched.GetComponent<ButtonPush>();
    if (button == nullptr && touched.transform().parent()) {
      button = touched.transform().parent()->node().GetComponent<ButtonPush>();
    }
    if (button) button->allowToPush = true;
  }
  // Coins and the button were handled before this line, so they react at any speed; the traps need
  // more than kSlamSpeed.
  if (!touched.CompareTag("ObjForTouch") || Speed() <= kSlamSpeed) return;
  if (touched.name() == "Kraby1") {
    if (auto* crab = touched.GetComponent<Kraby>()) crab->Hitted = true;
  } else if (touched.name() == "Bridge") {
    if (auto* bridge = touched.GetComponent<BridgeE>()) bridge->Hitted = true;
  } else if (touched.name() == "rock") {
    if (auto* trap = touched.GetComponent<rock>()) trap->Hitted = true;
  }
}

}  // namespace cr::game
