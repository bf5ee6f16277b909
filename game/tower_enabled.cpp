/*
 * Runs a tower's life from an ordered Update: the spent check, the shot count and the jiggle also
 * run on an unplaced tower, while searching and shooting wait for enable. From there a frame sits
 * out a pause, scans, drops a target, or aims and perhaps fires. Scan hands its choice to later
 * frames through TowerTarget, and Fire restarts the cool-down that both scanning and aiming run
 * down. BoxLookAt reads enable from the tower above it.
 */
#include "game/tower_enabled.h"

#include <fmt/format.h>

#include "game/bullet.h"
#include "game/castle.h"
#include "game/coin.h"
#include "game/game_logic.h"
#include "game/rules.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"

namespace cr::game {

namespace {

// What the scan looks for: living ground enemies, and helicopters still in the air, which
// towers shoot down too.
bool IsTarget(const Node& node) {
  if (!node.CompareTag("Enemy") && !node.CompareTag("Helicopter")) return false;
  return !IsFallen(node);
}

}  // namespace

// Shared by all towers and refilled by each scan, so its contents belong to whichever tower
// scanned last; no tower may rely on it between frames.
std::vector<Ref<Collider>> TowerEnabled::enemys;

void TowerEnabled::Start() {
  TimerCooldownRest = TimerCooldown;
  // The configured interval is kept in TimerCooldownRest. Starting from 0, which is not below 0,
  // the tower spends one aiming frame before its first shot.
  TimerCooldown = 0;
  if (Node* castle = Find("PointToGo")) CastleHPObj = castle->GetComponent<PointToGo>();
}

void TowerEnabled::Update() {
  const float dt = Time::deltaTime();
  // 1. The ammunition box, and the removal at game over.
  if (Node* box = boxWithBullets.Get()) box->SetActive(enable);
  if (enable) {
    timerToCheckGameOver -= dt;
    if (timerToCheckGameOver <= 0) {
      timerToCheckGameOver = kGameOverCheck;
      CheckGameOver();
    }
  }
  // 2. Spent.
  if (bulletCount <= 0) LeaveCoin();
  // 3.-4.
  ShowShotsLeft();
  Jiggle();
  // 5.-6.
  if (!enable) return;
  if (auto* animator = node().GetComponentInChildren<AnimationController>()) {
    animator->SetEnabled(false);
  }
  if (!oneTimeEnable) ReportPlacement();
  // 7. The pause after an empty scan.
  if (TimeToFind > 0) {
    // The cool-down does not move during this pause; it falls only on scanning and aiming frames.
    TimeToFind -= dt;
    return;
  }
  // 8. Searching.
  Node* target = TowerTarget.Get();
  if (!target) {
    if (TimerCooldown > 0) TimerCooldown -= dt;
    if (!Scan()) TimeToFind = kPauseAfterEmptyScan;
    return;
  }
  // 9. Out of range, or fallen: a dying enemy is no longer worth a shot.
  if (IsFallen(*target) ||
      cr::Distance(transform().position(), target->transform().position()) > Distance) {
    // Leaves the cool-down as it is; the next Update scans again.
    TowerTarget.Reset();
    return;
  }
  // 10.-11.
  Aim(*target);
  // DontShoot holds fire but not aim: the gun keeps following, and the cool-down keeps falling.
  if (TimerCooldown < 0 && !DontShoot) {
    Fire();
  } else {
    TimerCooldown -= dt;
  }
}

void TowerEnabled::CheckGameOver() {
  const PointToGo* castle = CastleHPObj.Get();
  if (castle && castle->CastleHP <= 0) Destroy(node());
}

void TowerEnabled::LeaveCoin() {
  // Update calls this again for as long as the node exists with no bullets left, so spent_ keeps
  // it to one coin.
  if (spent_) return;
  spent_ = true;
  const Vec3 at = transform().position();
  const Quat rotation = transform().rotation();
  float value = 0;
  if (coin) {
    Node& left = Instantiate(coin, at, rotation);
    if (const auto* script = left.GetComponent<CoinScript>()) value = script->costCoin;
  }
  if (hitParticle) Instantiate(hitParticle, at, rotation);
  Log(fmt::format("tower {} spent at {:.2f},{:.2f}: coin {}", Kind(), at.x, at.z,
                  ShortestDecimal(value)));
  Destroy(node());
}

void TowerEnabled::ShowShotsLeft() {
  auto* text = TowerCostText ? TowerCostText->GetComponent<TextMesh>() : nullptr;
  if (!text) return;
  std::string shown = enable ? ShortestDecimal(bulletCount) : std::string();
  if (text->text != shown) text->text = std::move(shown);
}

void TowerEnabled::Jiggle() {
  if (!jigle) return;
  // Steps alternate between -0.2 and +0.2 along world x, starting with -0.2 by default, so every
  // second jiggle undoes the one before.
  if (jigleLeft) {
    transform().Translate(Vec3(kJiggle, 0, 0), Space::World);
    jigleLeft = false;
  } else {
    transform().Translate(Vec3(-kJiggle, 0, 0), Space::World);
    jigleLeft = true;
  }
  jigle = false;
}

// The shop puts a new tower of this kind on its pedestal.
void TowerEnabled::ReportPlacement() {
  if (GameLogic* game = GameLogic::OnNamedNode()) {
    const std::string& kind = Kind();
    if (kind == kStandardBullet) game->towerOnPoint = false;
    if (kind == kTripleBullet) game->towerOnPointTriple = false;
    if (kind == kBigBullet) game->towerOnPointBig = false;
    if (kind == kTargetBullet) game->towerOnPointTarget = false;
  }
  oneTimeEnable = true;
}

bool TowerEnabled::Scan() {
  right = false;
  enemys.clear();
  const Vec3 here = transform().position();
  // The overlap counts a collider's edge while Update measures to the node's position, so a large
  // enemy at the rim can be chosen here and dropped a frame later.
  for (Collider* collider : Physics::OverlapSphere(here, Distance)) {
    if (IsTarget(collider->node())) enemys.emplace_back(collider);
  }
  bool found = false;
  if (TowerWithAimBullet) {
    // The enemy nearest to the middle of the group's distances, not the nearest one.
    maxDistEnemy = 0;
    minDistEnemy = 9999;
    for (const Ref<Collider>& enemy : enemys) {
      const float d = cr::Distance(here, enemy->transform().position());
      if (d < minDistEnemy) minDistEnemy = d;
      if (d > maxDistEnemy) maxDistEnemy = d;
    }
    // Distances 2, 5 and 10 give a middle of 6, so the enemy at 5 wins, being 1 off against 4 for
    // the others.
    midleDistEnemy = (minDistEnemy + maxDistEnemy) / 2;
    NearToMidle = 999;
    for (const Ref<Collider>& enemy : enemys) {
      const float off =
          std::abs(cr::Distance(here, enemy->transform().position()) - midleDistEnemy);
      // Strictly smaller, so of two equally good enemies the first in the list is kept.
      if (off < NearToMidle) {
        NearToMidle = off;
        TowerTarget = &enemy->node();
        found = true;
      }
    }
    return found;
  }
  // The last enemy in the list that stands at or right of the first one (world x).
  for (const Ref<Collider>& enemy : enemys) {
    Node& node = enemy->node();
    if (!right) {
      theMostRightObj = &node;
      TowerTarget = &node;
      right = true;
      found = true;
    }
    // theMostRightObj stays the first enemy throughout: with x of 3, 8 and 5 in list order, the
    // target ends as the one at 5.
    if (node.transform().position().x >= theMostRightObj->transform().position().x) {
      TowerTarget = &node;
    }
  }
  return found;
}

void TowerEnabled::Aim(Node& target) {
  const Vec3 at = target.transform().position();
  if (Node* gun = Pushka.Get()) gun->transform().LookAt(at);
  if (Node* muzzle = shootPoint.Get()) muzzle->transform().LookAt(at);
  if (Node* barrel = VisualPushka.Get()) {
    if (Kind() == kBigBullet) {
      barrel->transform().SetRotation(Euler(0, 0, -90));
    } else {
      // Read after the gun was turned above, so the barrel follows this frame's heading; a gun yaw
      // of 30 gives 120.
      const float yaw = Pushka ? Pushka->transform().eulerAngles().y : 0;
      barrel->transform().SetRotation(Euler(-90, yaw + 90, 0));
    }
  }
}

void TowerEnabled::Fire() {
  bulletCount -= 1;
  TimerCooldown = TimerCooldownRest;
  // Without a muzzle node the shot leaves from the tower's own position and rotation.
  Node* muzzle = shootPoint ? shootPoint.Get() : &node();
  if (Bullet) {
    Node& shot =
        Instantiate(Bullet, muzzle->transform().position(), muzzle->transform().rotation());
    if (TowerWithAimBullet) {
      for (BulletNew* bullet : shot.GetComponentsInChildren<BulletNew>(true)) {
        bullet->TargetBullet = TowerTarget;
      }
      shot.transform().SetRotation(Euler(0, 1, 0));
    }
  }
  auto* source = audioSource ? audioSource->GetComponent<AudioSource>() : nullptr;
  if (source && shootSound) source->PlayOneShot(shootSound);
}

void TowerEnabled::OnCollisionEnter(const Collision& collision) {
  Node* other = collision.node.Get();
  if (!other) return;
  TouchingSomething =
      other->CompareTag("Tower") || other->CompareTag("Road") || other->CompareTag("ObjForTouch");
  if (other->CompareTag("trashOnMap") && enable) {
    if (doski) Instantiate(doski, other->transform().position(), Euler(0, 1, 0));
    Destroy(*other);
  }
}

// ---------------------------------------------------------------- BoxLookAt

void BoxLookAt::Start() { boxLookAtOBj = Find("BoxLookAtThis"); }

void BoxLookAt::Update() {
  if (turn) return;
  const auto* tower = node().GetComponentInParent<TowerEnabled>();
  Node* look = boxLookAtOBj.Get();
  // Leaves turn false, so the wait goes on each frame until the tower is placed.
  if (!tower || !tower->enable || !look) return;
  transform().LookAt(look->transform().position());
  // Pitch and roll from LookAt are dropped and the heading is reversed: 30 becomes 210.
  transform().SetRotation(Euler(0, transform().eulerAngles().y + 180, 0));
  turn = true;
}

}  // namespace cr::game
