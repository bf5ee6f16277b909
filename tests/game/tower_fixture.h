#pragma once
// The wave-game scene of GameFixture with what towers and bullets need: enemies with a box
// collider on real physics (no gravity), towers built from the parts the game's templates
// use, bullets with their trail and sparks, and coins that count how often they were made.

#include <string>
#include <vector>

#include "game/bullet.h"
#include "game/coin.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/tower_enabled.h"
#include "game_fixture.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"

namespace cr::game::testing {

enum class Foe { Monster, Monkey, Zombie, Helicopter };

struct BulletFlags {
  bool standard = false, big = false, freeze = false, aimed = false;
};

class TowerFixture : public GameFixture {
 protected:
  TowerFixture() {
    StopSpawners();
    Physics::SetGravity({0, 0, 0});
    miniBoom_ = Template("MiniBoom", [this](Node& n) {
      ++booms_;
      Destroy(n, 0.5f);
    });
    coin_ = Template("Coin", [this](Node& n) {
      coins_.push_back(&n);
      n.AddComponent<CoinScript>().costCoin = 7;
    });
  }

  // A ground enemy or helicopter standing at `at` (its collider 0.1 across).
  Node& MakeFoe(Foe kind, Vec3 at, float hp = 1000) {
    const char* names[] = {"Monster", "Monkey", "Zombie", "Helicopter"};
    Node& root = engine_.CreateNode(names[static_cast<int>(kind)]);
    root.transform().SetPosition(at);
    auto& box = root.AddComponent<ColliderBox>();
    box.size = {0.1f, 0.1f, 0.1f};
    if (kind == Foe::Helicopter) {
      root.SetTag("Helicopter");
      root.AddComponent<HeliHp>().heliHp = hp;
      return root;
    }
    root.SetTag("Enemy");
    auto& enemy = root.AddComponent<EnemyHP>();
    enemy.MobMonser = kind == Foe::Monster;
    enemy.monkey = kind == Foe::Monkey;
    enemy.zombie = kind == Foe::Zombie;
    enemy.HP = hp;
    if (kind == Foe::Zombie) {
      root.AddComponent<ZombieDest>();
    } else {
      root.AddComponent<MonsterMobDest>().walkSpeed = 0.4f;
    }
    return root;
  }
  static float HP(Node& foe) {
    if (auto* enemy = foe.GetComponent<EnemyHP>()) return enemy->HP;
    return foe.GetComponent<HeliHp>()->heliHp;
  }

  // A bullet template of the given name and flags; each copy made is counted.
  Template MakeBullet(std::string name, BulletFlags flags, float speed = 2, float life = 3) {
    return Template(std::move(name), [this, flags, speed, life](Node& r) {
      ++shots_;
      auto& collider = r.AddComponent<ColliderSphere>();
      collider.radius = 0.02f;
      collider.isTrigger = true;
      r.AddComponent<RigidBody>().useGravity = false;
      Node& mesh = r.CreateChild("Mesh");
      mesh.AddComponent<MeshRenderer>(PrimitiveType::Sphere);
      Node& trail = r.CreateChild("Trail");
      trail.AddComponent<TrailRenderer>().startWidth = 0.01f;
      Node& sparks = r.CreateChild("Sparks");
      sparks.AddComponent<ParticleSystem>();
      auto& bullet = r.AddComponent<BulletNew>();
      bullet.MiniBoom = miniBoom_;
      bullet.Trail = &trail;
      bullet.particleEmission = &sparks;
      bullet.speed = speed;
      bullet.DieTime = life;
      bullet.IfStandardBullet = flags.standard;
      bullet.BigBullet = flags.big;
      bullet.FrozeBullet = flags.freeze;
      bullet.TargetBullett = flags.aimed;
      bullets_.push_back(&bullet);
    });
  }
  // Fires one bullet at `at` along `forward`.
  BulletNew& Shoot(const Template& bullet, Vec3 at, Vec3 forward) {
    Node& shot = Instantiate(bullet, at, LookRotation(forward));
    return *shot.GetComponent<BulletNew>();
  }

  // A tower at `at` with its gun parts; not placed until `enable` is set.
  TowerEnabled& MakeTower(Vec3 at, float distance, const Template& bullet, bool aimed = false) {
    Node& root = engine_.CreateNode("Tower");
    root.transform().SetPosition(at);
    return BuildTower(root, distance, bullet, aimed);
  }
  TowerEnabled& BuildTower(Node& root, float distance, const Template& bullet, bool aimed) {
    root.SetTag("Tower");
    Node& box = root.CreateChild("Box");
    Node& mount = root.CreateChild("Pushka");
    mount.transform().SetLocalPosition({0, 0.1f, 0});
    Node& muzzle = mount.CreateChild("shootPoint");
    muzzle.transform().SetLocalPosition({0, 0, 0.05f});
    Node& barrel = root.CreateChild("VisualPushka");
    Node& text = WithText(root.CreateChild("Text"));
    root.AddComponent<AudioSource>();
    auto& tower = root.AddComponent<TowerEnabled>();
    tower.boxWithBullets = &box;
    tower.TowerCostText = &text;
    tower.Distance = distance;
    tower.Bullet = bullet;
    tower.coin = coin_;
    tower.shootSound = Clip("shot");
    tower.audioSource = &root;
    tower.Pushka = &mount;
    tower.shootPoint = &muzzle;
    tower.VisualPushka = &barrel;
    tower.TimerCooldown = 0.5f;
    tower.TowerWithAimBullet = aimed;
    return tower;
  }

  // Towers standing in the shop (not placed).
  int ShopTowers() {
    int count = 0;
    for (const TowerEnabled* tower : FindObjectsOfType<TowerEnabled>())
      count += tower->enable ? 0 : 1;
    return count;
  }

  Template miniBoom_, coin_;
  std::vector<Ref<Node>> coins_;
  std::vector<Ref<BulletNew>> bullets_;
  int booms_ = 0;
  int shots_ = 0;
};

}  // namespace cr::game::testing
