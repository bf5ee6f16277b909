/*
 * Buys and places towers on a timer. Update counts down to a check, scans the towers once to learn
 * whether one already stands and which shop tower to take, then uses the first spot from FreeSpots
 * and settles the price. FreeSpots rebuilds its list from the scene on each call, so only the
 * countdown, the place in the mix and the totals last between checks.
 */
#include "scenes/auto_tower_driver.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "game/game_logic.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"

namespace scenes {

namespace {

using cr::game::GameLogic;
using cr::game::TowerEnabled;

// Where the defence is wanted most: the middle of the road's last stretch.
constexpr float kFocusX = 0, kFocusZ = 1.3f;

// The kinds bought, in turn: mostly standard towers, with freezing and heavy ones between.
constexpr std::array<std::string_view, 4> kMix = {cr::game::kStandardBullet,
                                                  cr::game::kTripleBullet,
                                                  cr::game::kStandardBullet, cr::game::kBigBullet};

// Ignores height, so a tower counts against a spot whatever the height of its origin.
float HorizontalDistance(cr::Vec3 a, cr::Vec3 b) {
  return cr::Distance(cr::Vec3(a.x, 0, a.z), cr::Vec3(b.x, 0, b.z));
}

}  // namespace

std::vector<cr::Vec3> AutoTowerDriver::FreeSpots() {
  std::vector<cr::Vec3> placedTowers;
  for (const TowerEnabled* tower : cr::FindObjectsOfType<TowerEnabled>()) {
    if (tower->enable && !tower->node().IsDestroying()) {
      placedTowers.push_back(tower->transform().position());
    }
  }
  std::vector<cr::Vec3> spots;
  for (cr::Node* ground : cr::FindNodesWithTag("Ground")) {
    const auto* box = ground->GetComponent<cr::ColliderBox>();
    if (!box) continue;
    const cr::Vec3 top = ground->transform().position();
    // A box 0.5 wide gives 0.5 / 0.17 = 2.9, cut to 2 spots; one narrower than the spacing still
    // gets one.
    const int across = std::max(1, static_cast<int>(box->size.x / kSpotSpacing));
    const int along = std::max(1, static_cast<int>(box->size.z / kSpotSpacing));
    for (int i = 0; i < across; ++i) {
      for (int j = 0; j < along; ++j) {
        // The grid is centred on the ground node: two spots across lie at -0.085 and 0.085, three
        // at -0.17, 0 and 0.17.
        const cr::Vec3 spot =
            top + cr::Vec3((static_cast<float>(i) - (across - 1) / 2.0f) * kSpotSpacing, 0,
                           (static_cast<float>(j) - (along - 1) / 2.0f) * kSpotSpacing);
        // kTaken is smaller than kSpotSpacing, so a tower standing on one spot leaves its
        // neighbours in the same grid free.
        const bool taken = std::any_of(placedTowers.begin(), placedTowers.end(), [&](cr::Vec3 at) {
          return HorizontalDistance(at, spot) < kTaken;
        });
        if (!taken) spots.push_back(spot);
      }
    }
  }
  const cr::Vec3 focus(kFocusX, 0, kFocusZ);
  std::stable_sort(spots.begin(), spots.end(), [&](cr::Vec3 a, cr::Vec3 b) {
    return HorizontalDistance(a, focus) < HorizontalDistance(b, focus);
  });
  return spots;
}

void AutoTowerDriver::Update() {
  untilCheck_ -= cr::Time::deltaTime();
  if (untilCheck_ > 0) return;
  // Restarts before the tests below, so a check that buys nothing also waits the full interval,
  // and one check places at most one tower.
  untilCheck_ = kCheckInterval;
  GameLogic* game = GameLogic::instance.Get();
  if (!game || GameLogic::GameOver) return;
  // The next kind of the mix, once it stands in the shop and the gold pays for it; with no
  // tower left standing, whatever the gold pays for.
  const std::string_view wanted = kMix[next_ % kMix.size()];
  TowerEnabled* choice = nullptr;
  TowerEnabled* affordable = nullptr;
  bool defended = false;
  for (TowerEnabled* tower : cr::FindObjectsOfType<TowerEnabled>()) {
    if (tower->node().IsDestroying()) continue;
    if (tower->enable) {
      defended = true;
      continue;
    }
    // A later match replaces an earlier one, so among several of the wanted kind the last one
    // found is taken.
    if (tower->Kind() == wanted) choice = tower;
    if (tower->TowerCost <= game->Gold) affordable = tower;
  }
  if (choice && choice->TowerCost <= game->Gold) {
    ++next_;
  } else if (!defended && affordable) {
    // This purchase leaves next_ alone, so the kind that was due stays due.
    choice = affordable;
  } else {
    return;
  }
  const std::vector<cr::Vec3> spots = FreeSpots();
  if (spots.empty()) return;
  const cr::Vec3 spot = spots.front();
  choice->transform().SetPositionAndRotation(spot, cr::kIdentity);
  // From here on the next scan sees the level as defended, and FreeSpots counts this position as
  // taken.
  choice->enable = true;
  game->Gold -= choice->TowerCost;
  spent += choice->TowerCost;
  ++placed;
  cr::Log(fmt::format("tower {} placed at {:.2f},{:.2f}: cost {}, gold {}", choice->Kind(), spot.x,
                      spot.z, cr::game::ShortestDecimal(choice->TowerCost),
                      cr::game::ShortestDecimal(game->Gold)));
}

}  // namespace scenes
