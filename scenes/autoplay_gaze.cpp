#include "scenes/autoplay_gaze.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "game/coin.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "game/tower_up.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "scenes/auto_tower_driver.h"
#include "scenes/autoplay_game_view.h"

namespace scenes {

namespace {

using cr::Vec3;
using cr::game::GameLogic;

// What the gaze buys, in turn: standard towers with freezing ones between. The heavy tower
// is left in the shop: it is wider than the spacing of the ground's spots and seldom finds
// room between the others.
constexpr std::array<std::string_view, 3> kMix = {
    cr::game::kStandardBullet, cr::game::kTripleBullet, cr::game::kStandardBullet};
// The traps the gaze sets off by dwelling on them.
constexpr std::array<std::string_view, 3> kGazeTraps = {"BridgeDropp", "TreeCapsEv", "Kraby1"};

std::string At(Vec3 p) { return fmt::format("{:.2f},{:.2f}", p.x, p.z); }

// The middle of what the gaze ray meets on the node, in its own space (its origin is the feet
// of enemies and coins).
Vec3 Middle(const cr::Node& node) {
  if (const auto* box = node.GetComponent<cr::ColliderBox>()) return box->center;
  if (const auto* ball = node.GetComponent<cr::ColliderSphere>()) return ball->center;
  return Vec3(0);
}

// Near the top of a node's box: the shop's pedestals stand one behind the other as the eyes
// see them, and a gaze from above at a far tower's top passes over the nearer ones.
Vec3 Top(const cr::Node& node) {
  if (const auto* box = node.GetComponent<cr::ColliderBox>())
    return box->center + Vec3(0, box->size.y * 0.4f, 0);
  return Middle(node);
}

// Pumps the player's head script while the player lasts; the engine keeps its sources for
// good, the player does not.
class HeadSource : public cr::InputSource {
 public:
  explicit HeadSource(std::weak_ptr<cr::ScriptedInput> head) : head_(std::move(head)) {}
  void Pump(cr::InputState& input, int64_t frame) override {
    if (const std::shared_ptr<cr::ScriptedInput> head = head_.lock()) head->Pump(input, frame);
  }

 private:
  std::weak_ptr<cr::ScriptedInput> head_;
};

cr::game::TowerUp* GazeCarrier() { return cr::FindObjectOfType<cr::game::TowerUp>(true); }

}  // namespace

void GazeAutoplay::Start() {
  head_ = std::make_shared<cr::ScriptedInput>();
  engine().input().AddSource(std::make_shared<HeadSource>(head_));
}

void GazeAutoplay::OnDestroy() { head_.reset(); }

bool GazeAutoplay::Carrying() const {
  const cr::game::TowerUp* up = GazeCarrier();
  return up != nullptr && up->Tower.Get() != nullptr && !up->AllowedToPickUp;
}

void GazeAutoplay::LookAt(Target target, std::string_view kind, const std::string& text) {
  const bool same = target.goal == target_.goal && target.node.Get() == target_.node.Get() &&
                    cr::Distance(target.point, target_.point) < 1e-3f;
  if (!same) {
    Decide(kind, text);
    head_->HeadLookAt(target.node, cr::Time::frameCount() + 1, kTurnFrames, target.point);
  }
  held_ = 0;
  target_ = std::move(target);
}

void GazeAutoplay::Update() {
  if (!head_) return;
  held_ += cr::Time::deltaTime();
  GameLogic* game = autoplay::RunningGame();
  if (game == nullptr) {
    if (GameLogic::instance.Get() != nullptr) return;  // the game is over: the gaze rests
    cr::Node* button = engine().Find("EndlessGameButton");
    if (button == nullptr || !button->activeInHierarchy()) return;
    // Once on the button the head stays there; the dwell starts again by itself if one did
    // not take.
    if (target_.goal == Goal::Start && target_.node.Get() == button) return;
    LookAt({Goal::Start, cr::Ref<cr::Node>(button), Middle(*button), kDwellPatience}, "start",
           "dwell on \"Endless game\"");
    return;
  }
  for (auto it = badSpots_.begin(); it != badSpots_.end();) {
    it->second -= cr::Time::deltaTime();
    it = it->second <= 0 ? badSpots_.erase(it) : std::next(it);
  }
  if (!Done(game)) return;
  // A tower the gaze held over a spot for the whole dwell and still carries: that spot did
  // not take it (something stands in the way of the gaze there).
  if (target_.goal == Goal::Place && Carrying()) {
    badSpots_.emplace_back(target_.spot, kBadSpotSeconds);
    target_ = {};
  }
  Choose(*game);
}

bool GazeAutoplay::Done(const GameLogic* game) const {
  const cr::Node* node = target_.node.Get();
  if (target_.goal == Goal::None || node == nullptr || node->IsDestroying() ||
      !node->activeInHierarchy())
    return true;
  if (held_ > target_.limit) return true;
  switch (target_.goal) {
    case Goal::Place:
    case Goal::Sell:
      return !Carrying();
    case Goal::Buy:
      return Carrying();
    case Goal::Coin: {
      const auto* coin = node->GetComponent<cr::game::CoinScript>();
      return coin == nullptr || coin->coinTaked;
    }
    case Goal::Wave:
      return game == nullptr || !autoplay::WaitsForWave(*game);
    case Goal::Trap:
      for (const autoplay::TrapView& trap : autoplay::Traps()) {
        if (trap.trap == node) return !trap.ready;
      }
      return true;
    case Goal::Strike:
      if (const auto* hp = node->GetComponent<cr::game::EnemyHP>()) return hp->HP <= 0;
      if (const auto* heli = node->GetComponent<cr::game::HeliHp>())
        return heli->heliHp <= 0 || heli->dieing;
      return false;
    default:
      return false;
  }
}

void GazeAutoplay::Choose(GameLogic& game) {
  if (PlaceOrSell() || FireTrap() || TakeCoin() || Buy(game) || Strike()) return;
  if (autoplay::WaitsForWave(game)) {
    cr::Node* button = engine().Find("JustButton");
    if (button == nullptr) return;
    const int placed = autoplay::PlacedTowers();
    LookAt({Goal::Wave, cr::Ref<cr::Node>(button), Middle(*button), kDwellPatience}, "wave",
           fmt::format("dwell on the wave button (gold {}, {} tower{} placed)",
                       cr::game::ShortestDecimal(game.Gold), placed, placed == 1 ? "" : "s"));
  }
}

std::vector<Vec3> GazeAutoplay::UsableSpots() const {
  std::vector<Vec3> spots;
  for (const Vec3 spot : AutoTowerDriver::FreeSpots()) {
    const bool bad = std::any_of(badSpots_.begin(), badSpots_.end(), [&](const auto& b) {
      return cr::Distance(b.first, spot) < 0.05f;
    });
    if (!bad) spots.push_back(spot);
  }
  return spots;
}

bool GazeAutoplay::PlaceOrSell() {
  if (!Carrying()) return false;
  // The free spot nearest the road, on the ground piece it lies on; a heavy tower, wider than
  // the others, first where no placed tower stands close.
  std::vector<Vec3> spots = UsableSpots();
  const cr::game::TowerUp* up = GazeCarrier();
  const cr::Node* carried = up ? up->Tower.Get() : nullptr;
  const auto* kind = carried ? carried->GetComponent<cr::game::TowerEnabled>() : nullptr;
  if (kind != nullptr && kind->Kind() == cr::game::kBigBullet) {
    std::vector<Vec3> placed;
    for (const cr::game::TowerEnabled* tower : cr::FindObjectsOfType<cr::game::TowerEnabled>()) {
      if (tower->enable && !tower->node().IsDestroying())
        placed.push_back(tower->transform().position());
    }
    const auto roomy = [&](Vec3 spot) {
      return std::none_of(placed.begin(), placed.end(), [&](Vec3 at) {
        return cr::Distance(Vec3(at.x, 0, at.z), Vec3(spot.x, 0, spot.z)) < kRoomForHeavy;
      });
    };
    std::stable_partition(spots.begin(), spots.end(), roomy);
  }
  for (const Vec3 spot : spots) {
    for (cr::Node* ground : engine().FindNodesWithTag("Ground")) {
      const auto* box = ground->GetComponent<cr::ColliderBox>();
      if (box == nullptr) continue;
      const Vec3 local = ground->transform().InverseTransformPoint(spot);
      const Vec3 half = box->size / 2.0f;
      if (std::abs(local.x - box->center.x) > half.x || std::abs(local.z - box->center.z) > half.z)
        continue;
      // On the ground's top face, where the gaze meets it.
      const Vec3 aim(local.x, box->center.y + half.y, local.z);
      LookAt({Goal::Place, cr::Ref<cr::Node>(ground), aim, kDwellPatience, spot}, "place",
             fmt::format("set the tower down at {} on {}", At(spot), ground->name()));
      return true;
    }
  }
  cr::Node* sell = engine().Find("stackTowers");
  if (sell == nullptr) return false;
  LookAt({Goal::Sell, cr::Ref<cr::Node>(sell), Middle(*sell), kDwellPatience}, "sell",
         "sell the carried tower: no free ground left");
  return true;
}

bool GazeAutoplay::FireTrap() {
  const std::vector<autoplay::EnemyView> enemies = autoplay::Enemies();
  for (const autoplay::TrapView& trap : autoplay::Traps()) {
    if (!trap.ready || trap.trap == nullptr) continue;
    bool byGaze = false;
    for (std::string_view name : kGazeTraps) byGaze = byGaze || trap.trap->name() == name;
    if (!byGaze) continue;
    const int near = autoplay::EnemiesNear(enemies, trap.zone, kTrapZone);
    if (near == 0) continue;
    LookAt({Goal::Trap, cr::Ref<cr::Node>(trap.trap), Middle(*trap.trap), kDwellPatience}, "trap",
           fmt::format("dwell on {} ({} enem{} in it)", trap.trap->name(), near,
                       near == 1 ? "y" : "ies"));
    return true;
  }
  return false;
}

bool GazeAutoplay::TakeCoin() {
  const std::vector<cr::Node*> coins = autoplay::CoinsToTake();
  if (coins.empty()) return false;
  cr::Node* coin = coins.front();
  LookAt({Goal::Coin, cr::Ref<cr::Node>(coin), Middle(*coin),
          kTurnFrames * cr::Time::deltaTime() + kCoinGlance},
         "coin", fmt::format("glance at the coin at {}", At(coin->transform().position())));
  return true;
}

bool GazeAutoplay::Buy(GameLogic& game) {
  if (UsableSpots().empty()) return false;
  const std::string_view wanted = kMix[static_cast<size_t>(Decisions("buy")) % kMix.size()];
  cr::game::TowerEnabled* choice = nullptr;
  cr::game::TowerEnabled* affordable = nullptr;
  for (cr::game::TowerEnabled* tower : autoplay::ShopTowers()) {
    if (tower->TowerCost > game.Gold) continue;
    if (tower->Kind() == wanted) choice = tower;
    if (affordable == nullptr || tower->TowerCost > affordable->TowerCost) affordable = tower;
  }
  // Without the kind of its turn, the gold waits for it; but the first tower is whatever it pays.
  if (choice == nullptr && (autoplay::PlacedTowers() > 0 || affordable == nullptr)) return false;
  if (choice == nullptr) choice = affordable;
  LookAt({Goal::Buy, cr::Ref<cr::Node>(&choice->node()), Top(choice->node()), kDwellPatience},
         "buy",
         fmt::format("dwell on tower {} for {} (gold {})", choice->Kind(),
                     cr::game::ShortestDecimal(choice->TowerCost),
                     cr::game::ShortestDecimal(game.Gold)));
  return true;
}

bool GazeAutoplay::Strike() {
  std::vector<autoplay::EnemyView> targets = autoplay::Enemies();
  for (const autoplay::EnemyView& heli : autoplay::Helicopters()) targets.push_back(heli);
  if (targets.empty()) return false;
  const autoplay::EnemyView& enemy = targets.front();
  LookAt({Goal::Strike, cr::Ref<cr::Node>(enemy.node), Middle(*enemy.node), kStrikeSpell}, "strike",
         fmt::format("strike {} at {} (hp {})", enemy.node->name(), At(enemy.position),
                     cr::game::ShortestDecimal(enemy.hp)));
  return true;
}

}  // namespace scenes
