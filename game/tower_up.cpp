/*
 * Lets a hand buy, carry and sell towers. Staying on a tower's body for the purchase delay takes
 * its cost from Gold and parents it to this node; Update then eases it toward the carrying pose
 * while no ground is probed. Contact with the node named stackTowers sells it. AllowedToPickUp
 * ties the steps together: a purchase clears it, and it must be set again before the next one.
 */
#include "game/tower_up.h"

#include "game/game_logic.h"
#include "game/hand_position_raycast.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "game/tower_marks.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "shell/game_version.h"

namespace cr::game {

void TowerUp::Start() {
  AllowedToPickUp = true;
  startTimer = timerr;
  cardboard = !GameVersion::usedSensaro;
}

Vec3 TowerUp::CarryPosition() const {
  if (cardboard) return Vec3(0);
  return HandLeft ? kLeftPose : kRightPose;
}

Quat TowerUp::CarryRotation() const { return Euler(0, 0, HandLeft ? kLeftRoll : kRightRoll); }

bool TowerUp::GroundBelow() const {
  const Node* probeNode = HandRaycast.Get();
  const auto* probe = probeNode ? probeNode->GetComponent<HandPositionRaycast>() : nullptr;
  return probe && probe->foundSomething;
}

void TowerUp::OnTriggerEnter(ColliderBase& other) {
  timerr = kPurchaseDelay;
  if (other.node().CompareTag("Ground")) {
    Log("DAD");
    GroundTrigger = true;
  }
}

void TowerUp::OnTriggerExit(ColliderBase& other) {
  if (other.node().CompareTag("Ground")) GroundTrigger = false;
}

void TowerUp::OnTriggerStay(ColliderBase& other) {
  Node& touched = other.node();
  if (touched.name() == "stackTowers") {
    if (Node* tower = Tower.Get()) Sell(*tower);
  }
  if (touched.CompareTag("Ground")) GroundTrigger = true;
  // A tower counts by its body, not by the wider trigger around it.
  if (!touched.CompareTag("Tower") || other.isTrigger || !AllowedToPickUp) return;
  if (timerr > 0) {
    // With cardboard set the delay is not run down here, so the purchase waits until something
    // else brings timerr to 0.
    if (!cardboard) timerr -= Time::deltaTime();
    return;
  }
  auto* shop = touched.GetComponent<TowerEnabled>();
  auto* mark = touched.GetComponent<TowerTakeDrop>();
  if (shop == nullptr || mark == nullptr) {
    timerr = kPurchaseDelay;
    return;
  }
  GameLogic* game = GameLogic::OnNamedNode();
  // A placed tower is never bought, even one that was never in the shop.
  if (game == nullptr || mark->taked || shop->enable || game->Gold < shop->TowerCost) return;
  // Gold equal to the cost is enough: 50 against 50 buys and leaves 0.
  game->Gold -= shop->TowerCost;
  AllowedToPickUp = false;
  touched.transform().SetParent(&node());
  SetLayerBelow(touched, kCarriedLayer);
  Tower = Ref<Node>(&touched);
  mark->taked = true;
  timerr = kPurchaseDelay;
  carrying_ = true;
  carriedCost_ = shop->TowerCost;
  if (Node* env = mark->cardboardEnv.Get()) Destroy(*env);
  Log("tower bought: {} for {}, gold {}", shop->Kind(), ShortestDecimal(shop->TowerCost),
      ShortestDecimal(game->Gold));
}

void TowerUp::Sell(Node& tower) {
  auto* shop = tower.GetComponent<TowerEnabled>();
  if (shop == nullptr) return;
  dissapearTime -= Time::deltaTime();
  if (dissapearTime > 0) return;
  // A tower not yet enabled is only enabled below on the first pass; dissapearTime is still spent,
  // so the next contact step can sell it. Setting AllowedToPickUp then stops a second refund while
  // the removal is pending.
  if (shop->enable && !AllowedToPickUp) {
    Destroy(tower, kRemoveSold);
    GameLogic* game = GameLogic::OnNamedNode();
    if (game) game->Gold += shop->TowerCost;
    dissapearTime = kSellTime;
    AllowedToPickUp = true;
    carrying_ = false;
    Log("tower sold: {} for {}, gold {}", shop->Kind(), ShortestDecimal(shop->TowerCost),
        game ? ShortestDecimal(game->Gold) : std::string("?"));
  }
  shop->DontShoot = true;
  shop->enable = true;
}

void TowerUp::Update() {
  Node* tower = Tower.Get();
  // While ground is probed the pose is left alone, and a released tower is not forgotten until the
  // probe is empty.
  if (tower == nullptr || GroundBelow()) return;
  if (AllowedToPickUp) {
    Tower.Reset();
    return;
  }
  Transform& placement = tower->transform();
  const float blend = kPoseBlend * Time::deltaTime();
  // Each frame closes the fraction blend of the remaining gap, so the motion slows as it nears the
  // pose.
  placement.SetLocalPosition(Lerp(placement.localPosition(), CarryPosition(), blend));
  placement.SetLocalRotation(Lerp(placement.localRotation(), CarryRotation(), blend));
}

// Update does not clear carrying_ when it lets go of a tower, so AllowedToPickUp is tested as
// well; a tower that was set down is not refunded.
void TowerUp::OnDestroy() {
  // The tower may already be gone with the scene: its cost was noted at the purchase.
  if (!carrying_ || AllowedToPickUp) return;
  carrying_ = false;
  GameLogic* game = GameLogic::instance.Get();
  if (game == nullptr) return;
  game->Gold += carriedCost_;
  Log("carried tower refunded: {}, gold {}", ShortestDecimal(carriedCost_),
      ShortestDecimal(game->Gold));
}

}  // namespace cr::game
