// The level's traps set off by their development keys while the waves walk the road, played
// headless as the program plays it (its modules, its default frame time, --dev): each key
// is pressed once, when its trap is ready and an enemy walks into it; every enemy in the
// trap's reach when it strikes dies, and once the waves are over and the effects have run
// out the level holds as many nodes as before the first wave (no root, letter or dust left
// behind).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../scenario/level/level_run.h"
#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/crab.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/rock.h"
#include "game/tree.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace scenes::testing {
namespace {

using cr::game::EnemyHP;
using cr::game::GameLogic;

struct Watched {
  const char* node;
  cr::Key key;
  std::function<bool()> ready;
  std::function<bool()> striking;  // at the end of a frame: it kills in the next physics steps
  std::function<int()> kills;

  cr::Ref<cr::Node> trigger;
  bool pressed = false;
  double pressedAt = 0;
  struct Reached {
    cr::Ref<cr::Node> enemy;
    double at = 0;
    bool checked = false;
    bool killed = false;
  };
  std::vector<Reached> reached;  // enemies in its reach while it struck
};

// Dead a while after the strike: removed, or out of hit points.
constexpr double kDyingTime = 2.5;
bool Killed(const cr::Ref<cr::Node>& enemy) {
  if (!enemy) return true;
  const auto* hp = enemy->GetComponent<EnemyHP>();
  return !hp || hp->HP <= 0;
}
bool Listed(const std::vector<Watched::Reached>& list, const cr::Node& enemy) {
  for (const auto& r : list)
    if (r.enemy.Get() == &enemy) return true;
  return false;
}

bool Alive(const EnemyHP& e) {
  return e.HP > 0 && !e.dead && !e.droppedFromBridge && !e.GrabbedFromGround && !e.isDied;
}

// The enemy's feet lie within the trap trigger's box, seen from above.
bool InReach(const cr::Node& trap, const cr::Node& enemy) {
  const auto* box = trap.GetComponent<cr::ColliderBox>();
  const cr::Vec3 c = trap.transform().position() + box->center;
  const cr::Vec3 p = enemy.transform().position();
  return std::abs(p.x - c.x) < box->size.x / 2 && std::abs(p.z - c.z) < box->size.z / 2;
}
float FlatDistance(const cr::Node& a, const cr::Node& b) {
  const cr::Vec3 d = a.transform().position() - b.transform().position();
  return std::hypot(d.x, d.z);
}

template <class T>
T& On(cr::Engine& engine, const char* name) {
  cr::Node* node = engine.Find(name);
  if (!node || !node->GetComponent<T>()) throw std::runtime_error(std::string("no trap ") + name);
  return *node->GetComponent<T>();
}

TEST(TrapsScenario, EachKeyKillsTheEnemiesInItsTrapAndNothingIsLeftBehind) {
  LevelRun run(7, /*autoWave=*/false);
  cr::Engine& engine = *run.engine;
  cr::LogCapture log;
  const double dt = run.options.frameTime;  // the program's default
  ASSERT_DOUBLE_EQ(dt, 1.0 / 60);

  auto& drop = On<cr::game::BridgeDrop>(engine, "BridgeDropp");
  auto& bridge = On<cr::game::BridgeE>(engine, "Bridge");
  auto& crab = On<cr::game::Kraby>(engine, "Kraby1");
  auto& rock = On<cr::game::rock>(engine, "rock");
  auto& tree = On<cr::game::DerevoActivate>(engine, "TreeCapsEv");
  std::vector<Watched> traps = {
      {"BridgeDropp", cr::Key::Alpha1, [&] { return drop.cooldown <= 0 && !drop.Drop; },
       [&] { return drop.open(); }, [&] { return drop.tally().kills(); }},
      {"Bridge", cr::Key::Alpha2, [&] { return bridge.cooldown <= 0 && bridge.OuttTime <= 0; },
       [&] { return bridge.kys; }, [&] { return bridge.tally().kills(); }},
      {"Kraby1", cr::Key::Alpha3, [&] { return crab.cooldown <= 0 && crab.OuttTime <= 0; },
       [&] { return crab.kys; }, [&] { return crab.tally().kills(); }},
      {"rock", cr::Key::Alpha4,
       [&] { return rock.cooldown <= 0 && rock.OuttTime <= 0 && rock.somebody; },
       [&] { return rock.kill; }, [&] { return rock.tally().kills(); }},
      {"TreeCapsEv", cr::Key::Alpha5, [&] { return tree.TimerCooldown <= 0; },
       [&] { return tree.attacking(); }, [&] { return tree.tally().kills(); }},
  };
  for (Watched& t : traps) t.trigger = engine.Find(t.node);

  // Where each enemy was a frame ago, to tell one walking into a trap from one leaving it.
  std::vector<std::pair<cr::Ref<cr::Node>, std::vector<float>>> last;
  auto lastDistances = [&](const cr::Node& enemy) -> const std::vector<float>* {
    for (const auto& [node, d] : last)
      if (node.Get() == &enemy) return &d;
    return nullptr;
  };

  size_t before = 0;
  std::vector<cr::Key> release;
  double now = 0;
  double settleFrom = -1;  // every key pressed: the waves run out, then the effects
  constexpr double kLimit = 400;
  constexpr double kSettle = 45;  // longer than a coin's 15 s and the crab's 30 s of letters
  while (now < kLimit) {
    for (cr::Key k : release) engine.input().QueueKey(k, false);
    release.clear();
    GameLogic* game = GameLogic::instance.Get();
    const bool waiting = game && game->WaitForButton && game->needSpawnTowers && !game->newLevel &&
                         !GameLogic::GameOver;
    if (waiting && before == 0) before = engine.nodeCount();
    if (waiting && settleFrom < 0) {
      engine.input().QueueKey(cr::Key::W, true);  // the next wave
      release.push_back(cr::Key::W);
    }
    if (settleFrom >= 0 && now - settleFrom > kSettle) break;

    // Keys: a ready trap with an enemy walking into its reach.
    std::vector<EnemyHP*> enemies = engine.FindObjectsOfType<EnemyHP>();
    std::vector<std::pair<cr::Ref<cr::Node>, std::vector<float>>> seen;
    for (EnemyHP* e : enemies) {
      std::vector<float> d;
      for (Watched& t : traps) d.push_back(FlatDistance(*t.trigger, e->node()));
      const std::vector<float>* before = lastDistances(e->node());
      for (size_t i = 0; i < traps.size(); ++i) {
        Watched& t = traps[i];
        const bool walkingIn = before && d[i] < (*before)[i];
        if (!t.pressed && Alive(*e) && walkingIn && InReach(*t.trigger, e->node()) && t.ready()) {
          engine.input().QueueKey(t.key, true);
          release.push_back(t.key);
          t.pressed = true;
          t.pressedAt = now;
        }
      }
      seen.emplace_back(&e->node(), std::move(d));
    }
    last = std::move(seen);

    engine.RunFrame(dt);
    now += dt;

    for (Watched& t : traps) {
      for (auto& r : t.reached) {
        if (r.checked || now - r.at < kDyingTime) continue;
        r.checked = true;
        r.killed = Killed(r.enemy);
      }
      if (!t.pressed || !t.striking()) continue;
      for (EnemyHP* e : engine.FindObjectsOfType<EnemyHP>()) {
        if (e->HP > 0 && InReach(*t.trigger, e->node()) && !Listed(t.reached, e->node())) {
          t.reached.push_back({&e->node(), now});
        }
      }
    }
    bool all = true;
    for (const Watched& t : traps) all = all && t.pressed && now - t.pressedAt > 3;
    if (all && settleFrom < 0) settleFrom = now;
  }

  for (const Watched& t : traps) {
    SCOPED_TRACE(t.node);
    ASSERT_TRUE(t.pressed) << "no enemy came by while it was ready";
    EXPECT_FALSE(t.reached.empty());
    for (const auto& r : t.reached) {
      EXPECT_TRUE(r.checked && r.killed) << "an enemy it reached at " << r.at << " s still stands";
    }
    EXPECT_GE(t.kills(), 1);
  }
  for (const char* name : {"drop-bridge", "bridge", "crab", "rock", "tree"}) {
    EXPECT_GE(log.Count(std::string("trap ") + name + " fired"), 1u) << name;
  }
  // The effects, letters and roots are gone, the enemies counted out.
  ASSERT_GT(before, 0u);
  EXPECT_EQ(engine.nodeCount(), before);
  EXPECT_EQ(GameLogic::enemysAlive, 0);
}

}  // namespace
}  // namespace scenes::testing
