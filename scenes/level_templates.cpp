/*
 * Turns the level's tuning numbers, models and sounds into named build functions, one for each
 * thing the level clones. The effects and the shop's templates are filled in first, then the bomb,
 * then the enemies, because each later build function holds a by-value copy of what was filled in
 * before it. The ground enemies share one builder for body, health and animation and differ in
 * size, model, numbers and walking component, while the helicopter is put together on its own. The
 * finished set is made once, on first request, and shared from then on.
 */
#include "scenes/level_templates.h"

#include "game/bomb.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/hit_feedback.h"
#include "platform/engine/engine.h"
#include "platform/render/renderers.h"
#include "scenes/enemy_models.h"
#include "scenes/level_parts.h"
#include "scenes/tower_templates.h"

namespace scenes {

namespace {

using cr::Node;
using cr::game::EnemyHP;

constexpr float kEventEnd = 0.98f;  // death animations call their event on the last frame

// Every ground enemy's controller: walking, two hurt states, the crawl, two deaths, an
// idle pose. Each death ends with its MonkeyDeathethect event.
void AddEnemyController(Node& model, float deathLength) {
  // The event time scales with the length: 0.8 s gives 0.8 * 0.98 = 0.784 s, just inside the
  // state. A death neither loops nor names a next state.
  const auto death = [deathLength](const char* name, Vec3 euler) {
    return StateDef{.name = name,
                    .length = deathLength,
                    .events = {{deathLength * kEventEnd, "MonkeyDeathethect"}},
                    .poses = {{.euler = euler, .offset = {0, -0.01f, 0}}}};
  };
  // Only Walk and Crawl react to "polzaet". A crawling enemy that is hurt therefore returns to
  // Walk first, and goes back to Crawl from there if the flag is still set.
  std::vector<TransitionDef> transitions = {{"Walk", "polzaet", true, "Crawl"},
                                            {"Crawl", "polzaet", false, "Walk"}};
  // Death can interrupt each state that is not itself a death. The death states are left out, so a
  // "dead" flag that stays set does not restart the fall. A new living state has to be added to
  // this list, or an enemy in it could not die through the flag.
  for (const char* from : {"Walk", "Crawl", "DMG1", "DMG2", "Idle"}) {
    transitions.push_back({from, "dead", true, "dead"});
  }
  AddController(
      model, "Walk",
      {{.name = "Walk", .length = 0.8f, .loop = true, .poses = {{.offset = {0, 0.012f, 0}}}},
       {.name = "DMG1", .length = 0.3f, .next = "Walk", .poses = {{.euler = {-25, 0, 0}}}},
       {.name = "DMG2", .length = 0.3f, .next = "Walk", .poses = {{.euler = {0, 0, 25}}}},
       {.name = "Crawl",
        .length = 1.2f,
        .loop = true,
        .poses = {{.offset = {0, -0.02f, 0}, .scale = {1.2f, 0.5f, 1.1f}}}},
       death("dead1", {90, 0, 0}),
       death("dead2", {0, 0, 90}),
       death("dead", {-90, 0, 0}),
       {.name = "Idle", .length = 1, .loop = true}},
      transitions);
  model.AddComponent<cr::game::MonkeyDeath>();
}

// What sets one ground enemy apart. The model is held by reference, so it must outlive the build
// call; the size is the full width, height and depth of the collider.
struct GroundEnemy {
  const char* name;
  Vec3 size;
  const EnemyModel& model;
  float hp;
  float speed;
};

// The model's one mesh, on a "Shape" node of its own below the animated node: the pose
// moves the animated node, the hit feedback pushes the shape. The material's colour is
// the enemy's tint, white at full health, multiplying the model's palette.
cr::Node& AddModel(Node& parent, const EnemyModel& model, bool skinned) {
  // Each call makes a material of its own while mesh and palette are shared, so models built by
  // separate calls can be tinted independently.
  Node& shape = parent.CreateChild("Shape");
  auto material = std::make_shared<cr::Material>(model.mesh->name(), Color::white());
  material->SetMainTexture(model.palette);
  if (skinned) {
    shape.AddComponent<cr::SkinnedMeshRenderer>(model.mesh, material);
  } else {
    shape.AddComponent<cr::MeshRenderer>(model.mesh, material);
  }
  return shape;
}

Node& BuildGroundEnemy(Node& root, const GroundEnemy& kind, const LevelTemplates& t) {
  root.SetTag("Enemy");
  AddBoxCollider(root, kind.size, false, {0, kind.size.y / 2, 0});
  AddRigidBody(root, 1, false, true);
  AddAgent(root, kind.speed, kAgentRadius, kind.size.y);
  Node& model = root.CreateChild("Model");
  Node& shape = AddModel(model, kind.model, /*skinned=*/true);
  AddEnemyController(model, 0.8f);
  Node& body = root.CreateChild("Body");
  body.transform().SetLocalPosition({0, kind.size.y / 2, 0});
  Node& text = root.CreateChild("HpText");
  text.transform().SetLocalPosition({0, kind.size.y + 0.05f, 0});
  // Texts read from their -Z side; the enemy's own front is +Z.
  text.transform().SetLocalRotation(cr::Euler(0, 180, 0));
  AddText(text, "", 0.05f, Color::white());

  // The health component refers to the child nodes made above, so they have to exist before this
  // point. Coin and boom come from the passed set and must already be filled in there.
  auto& hp = root.AddComponent<EnemyHP>();
  hp.HP = kind.hp;
  hp.anim = &model;
  hp.Body = &body;
  hp.EnemyHpText = &text;
  hp.MeshRenderrr = &model;
  hp.Coin = t.coin;
  hp.particleBoom = t.boom;
  auto& feedback = root.AddComponent<cr::game::HitFeedback>();
  feedback.shape = &shape;
  feedback.numberHeight = kind.size.y;
  return root;
}

// The effect schedules its own removal after `life` seconds, so whoever spawns it has nothing to
// clean up.
Node& BuildEffect(Node& root, float size, Color color, float life) {
  AddSphereMesh(root, size, color);
  cr::Destroy(root, life);
  return root;
}

LevelTemplates MakeTemplates() {
  LevelTemplates t;
  t.boom = {"Boom", [](Node& r) { BuildEffect(r, 0.12f, Color(1, 0.8f, 0.3f, 1), 0.6f); }};
  t.bigBoom = {"BigBoom", [](Node& r) { BuildEffect(r, 0.3f, Color(1, 0.4f, 0.1f, 1), 1.0f); }};
  t.blast = {"Blast", [](Node& r) { BuildEffect(r, 0.2f, Color(1, 0.6f, 0.1f, 1), 0.5f); }};
  const TowerTemplates& towers = GetTowerTemplates();
  t.coin = towers.coin;
  t.tower = towers.tower;
  t.towerTriple = towers.towerTriple;
  t.towerBig = towers.towerBig;
  t.towerTarget = towers.towerTarget;

  // The capture copies the set before the bomb is assigned, so the blast is already in the copy. A
  // reference would dangle, since `t` is a local of this function.
  t.bomb = {"Bomb", [t](Node& r) {
              AddSphereMesh(r, 0.06f, Color(0.8f, 0.1f, 0.1f));
              AddSphereCollider(r, 0.03f, false);
              AddRigidBody(r, 0.1f, true, false);
              auto& bomb = r.AddComponent<cr::game::Dynomite>();
              bomb.Distance = 0.3f;
              bomb.ParticleTemplate = t.blast;
              bomb.explodeSound = Effect("explosion");
            }};
  // A snapshot for the enemy build functions: coin, effects and bomb are in it, the enemies are
  // still empty. A template that an enemy needs must be assigned above this line.
  const LevelTemplates base = t;
  t.monster = {
      "Monster", [base](Node& r) {
        Node& root = BuildGroundEnemy(
            r, {"Monster", {0.16f, 0.25f, 0.13f}, MonsterModel(), kMonsterHP, kMonsterSpeed}, base);
        root.GetComponent<EnemyHP>()->MobMonser = true;
        // The same constant also goes to the agent through BuildGroundEnemy; change both together.
        root.AddComponent<cr::game::MonsterMobDest>().walkSpeed = kMonsterSpeed;
      }};
  t.monkey = {"Monkey", [base](Node& r) {
                Node& root = BuildGroundEnemy(
                    r, {"Monkey", {0.11f, 0.16f, 0.09f}, MonkeyModel(), kMonkeyHP, kMonkeySpeed},
                    base);
                root.GetComponent<EnemyHP>()->monkey = true;
                root.AddComponent<cr::game::MonsterMobDest>().walkSpeed = kMonkeySpeed;
              }};
  t.zombie = {"Zombie", [base](Node& r) {
                Node& root = BuildGroundEnemy(
                    r, {"Zombie", {0.13f, 0.23f, 0.09f}, ZombieModel(), kZombieHP, kZombieSpeed},
                    base);
                root.GetComponent<EnemyHP>()->zombie = true;
                // Unlike the monster and the monkey, the zombie gets its speed here only through
                // the agent.
                root.AddComponent<cr::game::ZombieDest>();
              }};
  t.helicopter = {"Helicopter", [base](Node& r) {
                    r.SetTag("Helicopter");
                    AddBoxCollider(r, {0.2f, 0.12f, 0.32f}, false);
                    // It floats on its own forces: no gravity, and drag that turns a force into a
                    // speed.
                    AddRigidBody(r, 0.2f, false, false, 4.0f);
                    AddConstantForce(r);
                    AddSoundSource(r);
                    // The name matters: the controller sits on the root and finds this node by the
                    // path "Model" in its poses.
                    Node& model = r.CreateChild("Model");
                    Node& shape = AddModel(model, HelicopterModel(), /*skinned=*/false);
                    // Both rotors hang below the shape, so they move with the fuselage when the
                    // hit feedback pushes it.
                    Node& rotor = shape.CreateChild("Rotor");
                    rotor.transform().SetLocalPosition({0, 0.08f, 0.02f});
                    AddModel(rotor, MainRotorModel(), false);
                    rotor.AddComponent<RotorSpin>();
                    Node& tailRotor = shape.CreateChild("TailRotor");
                    tailRotor.transform().SetLocalPosition({0.014f, 0.045f, -0.265f});
                    AddModel(tailRotor, TailRotorModel(), false);
                    // The tail rotor turns about the sideways axis, at 1500 / 360, a little over
                    // four turns a second; the main rotor keeps the component's defaults.
                    auto& tailSpin = tailRotor.AddComponent<RotorSpin>();
                    tailSpin.axis = {1, 0, 0};
                    tailSpin.degreesPerSecond = 1500;
                    // With the box reaching 0.06 below its centre, a bomb of radius 0.03 centred
                    // here starts 0.01 clear of the helicopter's own collider.
                    Node& drop = r.CreateChild("ThrowAtPoint");
                    drop.transform().SetLocalPosition({0, -0.1f, 0});
                    auto& hp = r.AddComponent<cr::game::HeliHp>();
                    hp.heliHp = kHeliHP;
                    hp.bigBoomTemplate = base.bigBoom;
                    hp.explosionSound = Effect("explosion");
                    auto& flight = r.AddComponent<cr::game::HeliFlyDest>();
                    flight.Distance = 1.5f;
                    flight.SpeedRotate = 2.5f;
                    flight.speed = 1.5f;
                    flight.bombThrow = base.bomb;
                    flight.ThrowAtPoint = &drop;
                    auto& feedback = r.AddComponent<cr::game::HitFeedback>();
                    feedback.shape = &shape;
                    feedback.numberHeight = 0.12f;
                    // Bombs fall twice a second while it hovers over its target; it rocks gently in
                    // flight and dips its nose over the target.
                    AddController(
                        r, "Fly",
                        {{.name = "Fly",
                          .length = 1.6f,
                          .loop = true,
                          .poses = {{.path = "Model", .euler = {0, 0, 3}}}},
                         {.name = "Shoot",
                          .length = 0.5f,
                          .loop = true,
                          .events = {{0.25f, "ThrowBomb"}},
                          .poses = {{.path = "Model", .euler = {8, 0, 0}}}}},
                        {{"Fly", "shoot", true, "Shoot"}, {"Shoot", "shoot", false, "Fly"}});
                  }};
  return t;
}

}  // namespace

// The local static is built on the first call and lives until the program ends, so callers may
// keep the reference.
const LevelTemplates& GetLevelTemplates() {
  static const LevelTemplates templates = MakeTemplates();
  return templates;
}

}  // namespace scenes
