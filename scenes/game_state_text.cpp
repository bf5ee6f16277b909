/*
 * Writes the state line by line and stops early when there is less to tell: nothing without a
 * scene, just the scene line without a GameLogic. Every float passes through Rounded, so tiny
 * differences mostly vanish, though two values on either side of a rounding step still differ.
 */
#include "scenes/game_state_text.h"

#include <fmt/format.h>

#include <cmath>

#include "game/castle.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/tower_enabled.h"
#include "platform/engine/engine.h"

namespace scenes {
namespace {

// A number as the text keeps it: to a hundredth, without "-0".
std::string Rounded(float value) {
  float r = std::round(value * 100.0f) / 100.0f;
  // -0.004 rounds to -0, which equals 0 but would print as "-0.00"; the assignment puts plain zero
  // in its place.
  if (r == 0.0f) r = 0.0f;
  return fmt::format("{:.2f}", r);
}

std::string Position(const cr::Vec3& p) {
  return Rounded(p.x) + "," + Rounded(p.y) + "," + Rounded(p.z);
}

}  // namespace

std::string GameStateText(cr::Engine& engine) {
  if (engine.activeSceneIndex() < 0) return {};
  std::string text = fmt::format("scene {}\n", engine.activeSceneIndex());
  auto* game = cr::game::GameLogic::instance.Get();
  if (game == nullptr) return text;
  // A missing castle is written as 0.00, the same as one with no hit points left.
  const auto* castle = game->Castle();
  text +=
      fmt::format("gold {}\ncastle {}\nwave {}\nalive {}\ngame over {}\n", Rounded(game->Gold),
                  Rounded(castle != nullptr ? castle->CastleHP : 0.0f), game->WaveCaptionNumber(),
                  Rounded(cr::game::GameLogic::enemysAlive), cr::game::GameLogic::GameOver ? 1 : 0);
  for (cr::Node* enemy : engine.FindNodesWithTag("Enemy")) {
    if (enemy->IsDestroying() || !enemy->activeInHierarchy()) continue;
    // An enemy without an EnemyHP gets "-", which keeps it distinct from one at 0.00.
    const auto* hp = enemy->GetComponent<cr::game::EnemyHP>();
    text +=
        fmt::format("enemy {} {} hp {}\n", enemy->name(), Position(enemy->transform().position()),
                    hp != nullptr ? Rounded(hp->HP) : std::string("-"));
  }
  for (const auto* tower : engine.FindObjectsOfType<cr::game::TowerEnabled>()) {
    text += fmt::format("tower {} {} placed {} shots {}\n", tower->Kind(),
                        Position(tower->node().transform().position()), tower->enable ? 1 : 0,
                        Rounded(tower->bulletCount));
  }
  return text;
}

}  // namespace scenes
