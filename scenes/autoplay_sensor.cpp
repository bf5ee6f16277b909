#include "scenes/autoplay_sensor.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "game/coin.h"
#include "game/game_logic.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "game/tower_up.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "scenes/auto_tower_driver.h"
#include "scenes/autoplay_game_view.h"

namespace scenes {

namespace {

using cr::Vec3;
using cr::game::GameLogic;

// The hands travel this high over the table, clear of the levers' posts.
constexpr float kTravelHeight = 1.36f;
// Where each hand rests over the play spot (scene metres), carried along by the steps.
constexpr Vec3 kRestRight{0.22f, 1.36f, 0.05f};
constexpr Vec3 kRestLeft{-0.22f, 1.36f, 0.05f};
// Over a target, before going down to it, and after.
constexpr float kOver = 0.12f;
// A lever is struck from above down this far below its top.
constexpr float kThroughLever = 0.12f;
// The places the body steps to, from the play spot: the near things (shop, button, sell zone,
// levers) are reached from the play spot, the far pads after a step forward, the right pads
// with the shop hand after a step to the right.
constexpr std::array<Vec3, 4> kStances = {Vec3(0, 0, 0), Vec3(0, 0, 0.3f), Vec3(0.4f, 0, 0),
                                          Vec3(0.4f, 0, 0.3f)};
// Enemies this near a trap's zone are in its reach.
constexpr float kTrapZone = 0.45f;
// What the gold buys, in turn: mostly standard towers, freezing and heavy ones between.
constexpr std::array<std::string_view, 4> kMix = {cr::game::kStandardBullet,
                                                  cr::game::kTripleBullet,
                                                  cr::game::kStandardBullet, cr::game::kBigBullet};
// An enemy is struck this high over where it walks.
constexpr float kEnemyHitHeight = 0.04f;
// A lever struck is left alone this long, while its trap gets going.
constexpr float kLeverPatience = 4;
// A spot where a tower would not go down is not tried again for this long.
constexpr float kBadSpotSeconds = 20;

std::string At(Vec3 p) { return fmt::format("{:.2f},{:.2f}", p.x, p.z); }

// The tower carrier on the hand's node.
cr::game::TowerUp* Carrier(HandSide hand) {
  cr::Node* handNode = cr::Engine::Current().Find(
      hand == HandSide::Right ? LevelPlayer::kRightHandName : LevelPlayer::kLeftHandName);
  cr::Node* carrier = handNode ? handNode->FindChild("TowerCarrier") : nullptr;
  return carrier ? carrier->GetComponent<cr::game::TowerUp>() : nullptr;
}

}  // namespace

void SensorAutoplay::Start() {
  body_.emplace(cr::Ref<cr::SkeletonAvatar>(cr::FindObjectOfType<cr::SkeletonAvatar>()));
}

bool SensorAutoplay::Carrying(HandSide hand) const {
  const cr::game::TowerUp* up = Carrier(hand);
  return up != nullptr && !up->AllowedToPickUp && up->Tower.Get() != nullptr;
}

Vec3 SensorAutoplay::Above(Vec3 p) const {
  return {p.x, std::max(p.y + kOver, kTravelHeight), p.z};
}

void SensorAutoplay::Update() {
  if (!body_) return;
  const float dt = cr::Time::deltaTime();
  switch (phase_) {
    case Phase::Calibrating:
      Calibrate(dt);
      return;
    case Phase::Starting:
      StartGame();
      break;
    case Phase::Playing:
      Play(dt);
      break;
  }
  RunTask(dt);
  body_->Update(dt);
}

void SensorAutoplay::Calibrate(float dt) {
  const cr::SkeletonAvatar* figure = cr::FindObjectOfType<cr::SkeletonAvatar>();
  if (!body_->Ready()) return;
  if (cr::CalibrationInfo::Calibrated() && figure != nullptr && figure->anchored()) {
    Decide("calibrate", "calibrated; standing at the play spot");
    body_->PlayScript("stand");
    phase_ = Phase::Starting;
    return;
  }
  // The person may calibrate by itself as it comes in; a person who does not takes the
  // T-pose, and again while the calibration does not take.
  tracked_ += dt;
  if (tracked_ < kCalibrationPatience) return;
  // Held well beyond the calibration's two seconds, however fast the sensor steps the body.
  tracked_ = kCalibrationPatience - 12.0f;
  Decide("calibrate", "take the T-pose to calibrate");
  body_->PlayScript("tpose 8; stand");
}

void SensorAutoplay::StartGame() {
  if (autoplay::RunningGame() != nullptr) {
    task_.clear();
    phase_ = Phase::Playing;
    return;
  }
  if (!task_.empty()) return;
  cr::Node* button = engine().Find("EndlessGameButton");
  if (button == nullptr) return;
  Decide("start", "hold a hand on \"Endless game\"");
  Touch(HandSide::Left, *button, Vec3(0), 5.0f, [] { return autoplay::RunningGame() != nullptr; });
}

void SensorAutoplay::Play(float dt) {
  GameLogic* game = autoplay::RunningGame();
  if (game == nullptr) {  // the game over: the hands wait
    if (!task_.empty() && GameLogic::GameOver) task_.clear();
    if (task_.empty()) Rest();
    return;
  }
  for (auto it = badSpots_.begin(); it != badSpots_.end();) {
    it->second -= dt;
    it = it->second <= 0 ? badSpots_.erase(it) : std::next(it);
  }
  for (auto& [lever, wait] : struckLevers_) wait -= dt;
  if (!task_.empty()) return;
  restUntilChoice_ -= dt;
  if (restUntilChoice_ > 0 || !Choose()) {
    if (restUntilChoice_ <= 0) restUntilChoice_ = 0.2f;
    Rest();
  }
}

void SensorAutoplay::Rest() {
  const Vec3 stance = body_->stepped();
  body_->MoveHand(HandSide::Right, kRestRight + stance);
  body_->MoveHand(HandSide::Left, kRestLeft + stance);
}

void SensorAutoplay::Touch(HandSide hand, cr::Node& node, Vec3 offset, float hold,
                           std::function<bool()> done) {
  const Vec3 at = node.transform().position() + offset;
  task_.push_back({.hand = hand, .point = Above(at) - node.transform().position()});
  task_.back().follow = cr::Ref<cr::Node>(&node);
  task_.push_back({.hand = hand,
                   .point = offset,
                   .speed = SensorBody::kEase / 2,
                   .hold = hold,
                   .done = std::move(done)});
  task_.back().follow = cr::Ref<cr::Node>(&node);
  task_.push_back({.hand = hand, .point = Vec3(0, kOver, 0), .fromHand = true});
}

void SensorAutoplay::Swing(HandSide hand, cr::Node& node, Vec3 offset, float depth) {
  const cr::Ref<cr::Node> ref(&node);
  task_.push_back({.hand = hand, .point = offset + Vec3(0, kOver, 0)});
  task_.back().follow = ref;
  task_.push_back({.hand = hand,
                   .point = offset - Vec3(0, depth, 0),
                   .speed = SensorBody::kSwing,
                   .needsFollow = true});
  task_.back().follow = ref;
  task_.push_back({.hand = hand, .point = Vec3(0, kOver + depth, 0), .fromHand = true});
}

bool SensorAutoplay::Choose() {
  GameLogic* game = autoplay::RunningGame();
  if (game == nullptr) return false;
  const std::vector<autoplay::EnemyView> enemies = autoplay::Enemies();
  const Vec3 stance = body_->stepped();

  // An enemy at the castle or a helicopter over the towers within the touch hand's reach,
  // from where the body stands or a step away.
  std::vector<autoplay::EnemyView> targets = enemies;
  for (const autoplay::EnemyView& heli : autoplay::Helicopters()) targets.push_back(heli);
  for (const autoplay::EnemyView& enemy : targets) {
    const Vec3 hit = enemy.position + Vec3(0, kEnemyHitHeight, 0);
    const std::optional<Vec3> from = StanceFor(HandSide::Right, hit);
    if (!from) continue;
    Decide("strike", fmt::format("strike {} at {} (hp {})", enemy.node->name(), At(hit),
                                 cr::game::ShortestDecimal(enemy.hp)));
    if (*from != stance)
      task_.push_back({.hand = HandSide::Right, .point = Above(hit), .stance = *from});
    Swing(HandSide::Right, *enemy.node, Vec3(0, kEnemyHitHeight, 0), kOver + 0.02f);
    return true;
  }

  // A carried tower goes down on free ground, or back to the shop's sell zone.
  if (!Carrying(HandSide::Left) && !Carrying(HandSide::Right)) pendingSpot_.reset();
  for (HandSide hand : {HandSide::Left, HandSide::Right}) {
    if (!Carrying(hand)) continue;
    return Place(hand);
  }

  // Coins within reach, by either hand, from where the body stands or a step away.
  for (cr::Node* coin : autoplay::CoinsToTake()) {
    const Vec3 at = coin->transform().position();
    for (HandSide hand : {HandSide::Right, HandSide::Left}) {
      const std::optional<Vec3> from = StanceFor(hand, at);
      if (!from) continue;
      Decide("coin", fmt::format("take the coin at {}", At(at)));
      const cr::Ref<cr::Node> ref(coin);
      if (*from != stance) {
        task_.push_back({.hand = hand, .point = Above(at), .stance = *from});
      }
      Touch(hand, *coin, Vec3(0), 0.6f, [ref] {
        const cr::Node* n = ref.Get();
        const auto* c = n ? n->GetComponent<cr::game::CoinScript>() : nullptr;
        return c == nullptr || c->coinTaked;
      });
      return true;
    }
  }

  // A trap that is ready, with enemies walking into it: its lever.
  for (const autoplay::TrapView& trap : autoplay::Traps()) {
    if (!trap.ready) continue;
    if (const auto struck = struckLevers_.find(trap.lever);
        struck != struckLevers_.end() && struck->second > 0)
      continue;
    const int near = autoplay::EnemiesNear(enemies, trap.zone, kTrapZone);
    if (near == 0) continue;
    cr::Node* lever = engine().Find(trap.lever);
    if (lever == nullptr) continue;
    if (stance != Vec3(0)) {
      body_->StepTo(Vec3(0));
      return false;
    }
    Decide("trap", fmt::format("strike {} ({} enem{} at the trap)", trap.lever, near,
                               near == 1 ? "y" : "ies"));
    struckLevers_[trap.lever] = kLeverPatience;
    Swing(HandSide::Right, *lever, Vec3(0, 0.04f, 0), kThroughLever + 0.04f);
    return true;
  }

  // A tower the gold pays for, while there is ground for it.
  if (Buy(*game)) return true;

  if (autoplay::WaitsForWave(*game)) {
    cr::Node* button = engine().Find("JustButton");
    if (button == nullptr) return false;
    if (stance != Vec3(0)) {
      body_->StepTo(Vec3(0));
      return false;
    }
    Decide("wave", fmt::format("push the wave button (gold {}, {} tower{} placed)",
                               cr::game::ShortestDecimal(game->Gold), autoplay::PlacedTowers(),
                               autoplay::PlacedTowers() == 1 ? "" : "s"));
    const cr::Ref<GameLogic> ref(game);
    Touch(HandSide::Right, *button, Vec3(0), 1.0f, [ref] {
      const GameLogic* g = ref.Get();
      return g == nullptr || !autoplay::WaitsForWave(*g);
    });
    return true;
  }
  // Back to the play spot when nothing is to be done elsewhere.
  if (stance != Vec3(0)) body_->StepTo(Vec3(0));
  return false;
}

std::optional<Vec3> SensorAutoplay::StanceFor(HandSide hand, Vec3 point) const {
  const Vec3 now = body_->stepped();
  if (body_->ReachesFrom(hand, point, now) && body_->ReachesFrom(hand, Above(point), now))
    return now;
  for (const Vec3 stance : kStances) {
    if (body_->ReachesFrom(hand, point, stance) && body_->ReachesFrom(hand, Above(point), stance))
      return stance;
  }
  return std::nullopt;
}

std::optional<SensorAutoplay::Spot> SensorAutoplay::FindSpot(HandSide hand) const {
  for (const Vec3 spot : AutoTowerDriver::FreeSpots()) {
    const bool bad = std::any_of(badSpots_.begin(), badSpots_.end(), [&](const auto& b) {
      return cr::Distance(b.first, spot) < 0.05f;
    });
    if (bad) continue;
    if (const std::optional<Vec3> stance = StanceFor(hand, spot + Vec3(0, kPlaceHeight, 0)))
      return Spot{spot, *stance};
  }
  return std::nullopt;
}

bool SensorAutoplay::Place(HandSide hand) {
  // Still carrying after the last try: that spot would not take the tower.
  if (pendingSpot_) badSpots_.emplace_back(*pendingSpot_, kBadSpotSeconds);
  pendingSpot_.reset();
  const std::optional<Spot> spot = FindSpot(hand);
  if (!spot) {
    cr::Node* sell = engine().Find("stackTowers");
    if (sell == nullptr) return false;
    if (body_->stepped() != Vec3(0)) {
      body_->StepTo(Vec3(0));
      return false;
    }
    Decide("sell", "sell the carried tower: no free ground in reach");
    Touch(hand, *sell, Vec3(0, -0.05f, 0), 3.0f, [this, hand] { return !Carrying(hand); });
    return true;
  }
  const Vec3 hold = spot->at + Vec3(0, kPlaceHeight, 0);
  Decide("place", fmt::format("set the tower down at {}{}", At(spot->at),
                              spot->stance == body_->stepped()
                                  ? std::string()
                                  : fmt::format(" (a step to {})", At(spot->stance))));
  pendingSpot_ = spot->at;
  task_.push_back({.hand = hand, .point = Above(hold), .stance = spot->stance});
  task_.push_back({.hand = hand,
                   .point = hold,
                   .speed = SensorBody::kEase / 4,
                   .hold = 2.5f,
                   .done = [this, hand] { return !Carrying(hand); }});
  task_.push_back({.hand = hand, .point = Vec3(0, kOver, 0), .fromHand = true});
  return true;
}

bool SensorAutoplay::Buy(GameLogic& game) {
  const std::vector<cr::game::TowerEnabled*> shop = autoplay::ShopTowers();
  if (shop.empty() || !FindSpot(HandSide::Left)) return false;
  const std::string_view wanted = kMix[bought_ % kMix.size()];
  cr::game::TowerEnabled* choice = nullptr;
  cr::game::TowerEnabled* affordable = nullptr;
  for (cr::game::TowerEnabled* tower : shop) {
    if (tower->TowerCost > game.Gold) continue;
    if (tower->Kind() == wanted) choice = tower;
    if (affordable == nullptr || tower->TowerCost > affordable->TowerCost) affordable = tower;
  }
  // Without the kind of its turn, the gold waits for it; but the first tower is whatever it pays.
  if (choice == nullptr && (autoplay::PlacedTowers() > 0 || affordable == nullptr)) return false;
  if (choice == nullptr) choice = affordable;
  const Vec3 at = choice->transform().position();
  if (!body_->ReachesFrom(HandSide::Left, at, Vec3(0))) return false;
  if (body_->stepped() != Vec3(0)) {
    body_->StepTo(Vec3(0));
    return false;
  }
  ++bought_;
  Decide("buy", fmt::format("buy tower {} for {} (gold {})", choice->Kind(),
                            cr::game::ShortestDecimal(choice->TowerCost),
                            cr::game::ShortestDecimal(game.Gold)));
  Touch(HandSide::Left, choice->node(), Vec3(0, 0.04f, 0), 1.5f,
        [this] { return Carrying(HandSide::Left); });
  return true;
}

void SensorAutoplay::RunTask(float dt) {
  if (task_.empty()) return;
  Move& move = task_.front();
  if (move.stance) {
    body_->StepTo(*move.stance);
    moveTime_ += dt;
    if (moveTime_ > kMoveTimeout) {  // the body cannot stand there: the task is given up
      task_.clear();
      moveTime_ = heldTime_ = 0;
      return;
    }
    if (!body_->AtStance()) return;
    move.stance.reset();
    moveTime_ = 0;
  }
  if (moveTime_ == 0 && move.fromHand) {
    move.point = body_->Hand(move.hand) + move.point;
    move.fromHand = false;
  }
  Vec3 goal = move.point;
  if (move.follow) {
    const cr::Node* node = move.follow.Get();
    if (node == nullptr || node->IsDestroying()) {
      if (move.needsFollow) {
        // What the hand went for is gone: only the lift that ends the task is left.
        while (task_.size() > 1) task_.pop_front();
        moveTime_ = heldTime_ = 0;
        return;
      }
      task_.pop_front();
      moveTime_ = heldTime_ = 0;
      return;
    }
    goal = node->transform().position() + move.point;
  }
  moveTime_ += dt;
  const bool there = body_->MoveHand(move.hand, goal, move.speed);
  const bool finished = move.done && move.done();
  if (there || finished) heldTime_ += dt;
  if (finished || (there && heldTime_ >= move.hold) || moveTime_ > kMoveTimeout + move.hold) {
    if (finished && task_.size() > 1 && move.hold > 0) {
      // The touch did what it was for: straight to the lift.
      while (task_.size() > 1) task_.pop_front();
    } else {
      task_.pop_front();
    }
    moveTime_ = heldTime_ = 0;
  }
}

}  // namespace scenes
