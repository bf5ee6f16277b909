/*
 * Describes the towers, bullets, coins, boards and hit effects as templates: a name plus a builder
 * that fills an empty root node when a copy is made. Shared builders make the common parts and
 * return the main component, on which the caller sets the flags of its kind. Templates refer to
 * each other by copy, a tower holding its bullet and a bullet its hit effect, so MakeTemplates()
 * has to fill them in that order. The finished set is made once and shared read-only.
 */
#include "scenes/tower_templates.h"

#include <string>

#include "game/boards.h"
#include "game/bullet.h"
#include "game/coin.h"
#include "game/tower_enabled.h"
#include "game/tower_marks.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "scenes/level_parts.h"

namespace scenes {

namespace {

using cr::Node;
using cr::game::BulletNew;
using cr::game::TowerEnabled;

constexpr float kMountHeight = 0.15f;
const Color kGun(0.2f, 0.2f, 0.22f);
const Color kGold(1, 0.85f, 0.1f);

// A short burst of sparks that fades out.
cr::ParticleSystem& AddSparks(Node& node, Color color, int burst, float rate, float speed) {
  // The rate decides the kind of effect: with 0 there is one burst and no loop, with a positive
  // rate the sparks keep coming for as long as the node lives.
  auto& sparks = node.AddComponent<cr::ParticleSystem>();
  sparks.looping = rate > 0;
  sparks.duration = 0.3f;
  sparks.burstCount = burst;
  sparks.rateOverTime = rate;
  sparks.startLifetime = 0.3f;
  sparks.startSpeed = speed;
  sparks.startSize = 0.02f;
  sparks.coneAngle = 40;
  sparks.startColor = color;
  // Same colour with alpha 0, so the sparks fade instead of changing hue.
  sparks.endColor = Color(color.r, color.g, color.b, 0);
  return sparks;
}

Node& BuildEffect(Node& root, float size, Color color, float life, int sparks) {
  AddSphereMesh(root, size, color);
  AddSparks(root, color, sparks, 0, 0.6f);
  // The effect removes itself, so whoever spawns it has nothing to clean up. The life given should
  // cover the sparks' 0.3 seconds; the shortest in use is 0.4.
  cr::Destroy(root, life);
  return root;
}

struct BulletLook {
  float size;
  Color color;
  float trailWidth;
};

// One bullet: a small trigger sphere on a body without gravity, its trail and sparks.
BulletNew& BuildBullet(Node& root, const BulletLook& look, float speed, float life,
                       const cr::Template& miniBoom) {
  // Sizes follow from the look: the standard bullet's 0.025 gives a collider of 0.015, and its
  // trail narrows from 0.012 to 0.0036.
  AddSphereMesh(root, look.size, look.color);
  AddSphereCollider(root, look.size * 0.6f, true);
  AddRigidBody(root, 0.01f, false, false);
  Node& trail = root.CreateChild("Trail");
  auto& renderer = trail.AddComponent<cr::TrailRenderer>();
  renderer.time = 0.25f;
  renderer.startWidth = look.trailWidth;
  renderer.endWidth = look.trailWidth * 0.3f;
  renderer.startColor = look.color;
  renderer.endColor = Color(look.color.r, look.color.g, look.color.b, 0);
  renderer.minVertexDistance = 0.02f;
  Node& sparks = root.CreateChild("Sparks");
  // Six sparks at once, then 25 a second; the positive rate makes them loop during the flight.
  AddSparks(sparks, look.color, 6, 25, 0.2f);
  auto& bullet = root.AddComponent<BulletNew>();
  // The bullet gets the trail and sparks as separate child nodes, so it can handle each apart from
  // the sphere. The flag for the bullet's kind is left to the caller.
  bullet.MiniBoom = miniBoom;
  bullet.Trail = &trail;
  bullet.particleEmission = &sparks;
  bullet.speed = speed;
  bullet.DieTime = life;
  return bullet;
}

struct TowerLook {
  Color body;
  Vec3 bodySize;
  Vec3 barrelSize;
};

// The common tower model; the caller adds the kind's settings.
TowerEnabled& BuildTower(Node& root, const TowerLook& look, const TowerTuning& tuning,
                         const cr::Template& bullet, const TowerTemplates& t) {
  root.SetTag("Tower");
  // The root's origin is the tower's foot, and all heights are counted from the body height h, so
  // a taller body lifts the gun, sign and text with it.
  const float h = look.bodySize.y;
  // For the standard tower (0.08 wide, 0.12 high) the solid box reaches from 0 to 0.16. The
  // trigger below has the same centre but reaches from -0.01 to 0.17 and stands out 0.015 on each
  // side, so it meets a neighbour before the solid boxes touch.
  AddBoxCollider(root, {look.bodySize.x, h + 0.04f, look.bodySize.z}, false,
                 {0, (h + 0.04f) / 2, 0});
  AddRigidBody(root, 1, false, true);
  AddSoundSource(root);
  // A trigger a little larger than the tower, and the sign it shows while it touches
  // another tower or a trap and so cannot be set down.
  AddBoxCollider(root, {look.bodySize.x + 0.03f, h + 0.06f, look.bodySize.z + 0.03f}, true,
                 {0, (h + 0.04f) / 2, 0});
  Node& blocked = root.CreateChild("NOobj");
  blocked.transform().SetLocalPosition({0, h + 0.08f, 0});
  AddBoxMesh(blocked, {0.06f, 0.06f, 0.01f}, Color(1, 0.1f, 0.1f));
  // Hidden at the start; TowerTouchingSomething gets the reference to it on the next line.
  blocked.SetActive(false);
  root.AddComponent<cr::game::TowerTouchingSomething>().NOobj = cr::Ref<Node>(&blocked);
  root.AddComponent<cr::game::TowerTakeDrop>();

  // The body swings a little on its pedestal until it is placed.
  Node& model = root.CreateChild("Model");
  AddBoxMesh(model, look.bodySize, look.body, {0, h / 2, 0});
  AddBoxMesh(model, {look.bodySize.x * 1.2f, 0.015f, look.bodySize.z * 1.2f},
             Color(look.body.r * 0.8f, look.body.g * 0.8f, look.body.b * 0.8f), {0, h, 0});
  AddController(
      model, "ShopIdle",
      {{.name = "ShopIdle", .length = 2, .loop = true, .poses = {{.euler = {0, 20, 0}}}}});

  Node& mount = root.CreateChild("Pushka");
  // This is 0.05 above the body: 0.17 for the standard tower.
  mount.transform().SetLocalPosition({0, h + kMountHeight - 0.1f, 0});
  AddBoxMesh(mount, {0.035f, 0.03f, 0.035f}, kGun);
  Node& muzzle = mount.CreateChild("shootPoint");
  // One barrel length ahead on the mount, 0.07 for the standard tower, so shots start at the tip
  // of the drawn barrel.
  muzzle.transform().SetLocalPosition({0, 0, look.barrelSize.x});
  // The barrel is drawn along its own -X axis, which its rotation turns to the mount's
  // heading (or straight up for the heavy tower's mortar).
  Node& barrel = root.CreateChild("VisualPushka");
  // The barrel is a sibling of the mount, not its child: it shares the pivot but does not turn
  // with it, and the tower holds a pointer to each. The mount must be placed before its position
  // is copied here.
  barrel.transform().SetLocalPosition(mount.transform().localPosition());
  AddBoxMesh(barrel, look.barrelSize, kGun, {-look.barrelSize.x / 2, 0, 0});

  Node& box = root.CreateChild("AmmoBox");
  box.transform().SetLocalPosition({0, 0.02f, -look.bodySize.z / 2 - 0.02f});
  AddBoxMesh(box, {0.05f, 0.035f, 0.03f}, Color(0.45f, 0.5f, 0.25f));
  box.AddComponent<cr::game::BoxLookAt>();
  box.SetActive(false);

  // Sits 0.04 above the blocked sign, so the two do not overlap at their centres. The text is
  // empty until the tower writes to it.
  Node& text = root.CreateChild("TowerCostText");
  text.transform().SetLocalPosition({0, h + 0.12f, 0});
  AddText(text, "", 0.04f, Color(1, 1, 0.7f));

  // Added after the children because it is wired to them by pointer. A new tower part that the
  // behaviour needs has to be created above this line.
  auto& tower = root.AddComponent<TowerEnabled>();
  tower.boxWithBullets = &box;
  tower.hitParticle = t.spentPuff;
  tower.doski = t.boards;
  tower.coin = t.towerCoin;
  tower.TowerCost = tuning.cost;
  tower.TowerCostText = &text;
  tower.Distance = tuning.range;
  tower.Bullet = bullet;
  tower.shootSound = Effect("shot");
  // This is the node that carries the sound source added at the top, not the source itself.
  tower.audioSource = &root;
  tower.Pushka = &mount;
  tower.shootPoint = &muzzle;
  tower.VisualPushka = &barrel;
  tower.TimerCooldown = tuning.interval;
  return tower;
}

Node& BuildCoin(Node& root, float value, float size) {
  root.SetTag("Coin");
  // Everything is raised by the coin's size, so the root can be put on the ground: a coin of 0.08
  // has its face between 0.04 and 0.12.
  AddSphereCollider(root, size * 0.6f, true, {0, size, 0});
  AddSoundSource(root);
  Node& face = root.CreateChild("Face");
  AddBoxMesh(face, {size, size, 0.01f}, kGold, {0, size, 0});
  // The inner square is thicker than the face, 0.014 against 0.01, so it shows 0.002 proud on both
  // sides.
  AddBoxMesh(face, {size * 0.6f, size * 0.6f, 0.014f}, Color(0.9f, 0.7f, 0.05f), {0, size, 0});
  AddController(
      face, "Spin",
      {{.name = "Spin", .length = 0.8f, .loop = true, .poses = {{.euler = {0, 179, 0}}}}});
  auto& coin = root.AddComponent<cr::game::CoinScript>();
  coin.costCoin = value;
  coin.acceptCoin = Effect("coin");
  return root;
}

// The builders run later, when a copy is made, so they capture templates by value; a reference to
// the local t would dangle by then.
TowerTemplates MakeTemplates() {
  TowerTemplates t;
  t.miniBoom = {"MiniBoom", [](Node& r) {
                  BuildEffect(r, 0.04f, Color(1, 0.7f, 0.2f, 1), 0.4f, 8);
                  auto& sound = r.AddComponent<cr::AudioSource>();
                  sound.clip = Effect("hit");
                  sound.volume = 0.4f;
                  sound.playOnAwake = true;
                  // Moved up in world space, so the lift is straight up even if the effect was
                  // spawned with a bullet's rotation.
                  r.transform().Translate(Vec3(0, 0.1f, 0), cr::Space::World);
                }};
  t.spentPuff = {"TowerSpent",
                 [](Node& r) { BuildEffect(r, 0.15f, Color(0.8f, 0.8f, 0.8f, 1), 0.8f, 16); }};
  t.coin = {"Coin", [](Node& r) { BuildCoin(r, kEnemyCoin, 0.08f); }};
  t.towerCoin = {"TowerCoin", [](Node& r) { BuildCoin(r, kTowerCoin, 0.1f); }};
  t.boards = {
      "Doski", [](Node& r) {
        // The boards lie at heights 0, 0.012 and 0.024, turned by 0, 50 and 100 degrees. They have
        // no colliders of their own: one box and one body on the root make the pile move as a
        // whole.
        for (int i = 0; i < 3; ++i) {
          Node& board = r.CreateChild("Board" + std::to_string(i));
          board.transform().SetLocalPosition({0, 0.012f * static_cast<float>(i), 0});
          board.transform().SetLocalRotation(cr::Euler(0, 50.0f * static_cast<float>(i), 0));
          AddBoxMesh(board, {0.08f, 0.008f, 0.02f}, Color(0.55f, 0.4f, 0.25f));
        }
        AddBoxCollider(r, {0.08f, 0.03f, 0.08f}, false);
        AddRigidBody(r, 0.05f, true, false);
        r.AddComponent<cr::game::DoskaFly>();
      }};

  // Copied only after miniBoom is filled; the bullet builders below would otherwise carry an empty
  // template.
  const cr::Template boom = t.miniBoom;
  t.bullet = {std::string(cr::game::kStandardBullet), [boom](Node& r) {
                BuildBullet(r, {0.025f, Color(1, 0.9f, 0.4f), 0.012f}, kBulletSpeed, kBulletLife,
                            boom)
                    .IfStandardBullet = true;
              }};
  // Three freezing bullets in a fan, each on its own body; the holder goes with them.
  t.tripleBullet = {
      std::string(cr::game::kTripleBullet), [boom](Node& r) {
        // i runs over -1, 0 and 1, giving headings of -12, 0 and 12 degrees and the names Bullet0
        // to Bullet2.
        for (int i = -1; i <= 1; ++i) {
          Node& one = r.CreateChild("Bullet" + std::to_string(i + 1));
          one.transform().SetLocalRotation(cr::Euler(0, kTripleSpread * static_cast<float>(i), 0));
          BuildBullet(one, {0.02f, Color(0.5f, 0.85f, 1), 0.01f}, kTripleSpeed, kTripleLife, boom)
              .FrozeBullet = true;
        }
        // The holder has no bullet behaviour of its own to end it, so it is timed with the same
        // life as its bullets. Changing one without the other would cut bullets short or leave an
        // empty node behind.
        cr::Destroy(r, kTripleLife);
      }};
  t.bigBullet = {std::string(cr::game::kBigBullet), [boom](Node& r) {
                   BuildBullet(r, {0.05f, Color(0.3f, 0.25f, 0.2f), 0.03f}, kBigSpeed, kBigLife,
                               boom)
                       .BigBullet = true;
                 }};
  // The life time comes from BulletNew itself, not from the tuning constants in the header. This
  // kind carries two flags, being aimed and standard at once.
  t.targetBullet = {std::string(cr::game::kTargetBullet), [boom](Node& r) {
                      auto& b = BuildBullet(r, {0.03f, Color(1, 0.4f, 0.3f), 0.015f}, kTargetSpeed,
                                            cr::game::BulletNew::kAimedLifeTime, boom);
                      b.TargetBullett = true;
                      b.IfStandardBullet = true;
                    }};

  // A snapshot for the tower builders, taken once bullets, coins, boards and effects are filled.
  // Anything they read must be set above this line; the tower templates inside the copy are still
  // empty.
  const TowerTemplates base = t;
  t.tower = {"Tower", [base](Node& r) {
               BuildTower(r,
                          {Color(0.6f, 0.6f, 0.7f), {0.08f, 0.12f, 0.08f}, {0.07f, 0.02f, 0.02f}},
                          kStandardTower, base.bullet, base);
             }};
  t.towerTriple = {"TowerTriple", [base](Node& r) {
                     BuildTower(
                         r, {Color(0.3f, 0.5f, 0.9f), {0.09f, 0.12f, 0.09f}, {0.06f, 0.03f, 0.05f}},
                         kTripleTower, base.tripleBullet, base);
                   }};
  t.towerBig = {"TowerBig", [base](Node& r) {
                  BuildTower(r,
                             {Color(0.5f, 0.3f, 0.2f), {0.1f, 0.1f, 0.1f}, {0.06f, 0.04f, 0.04f}},
                             kBigTower, base.bigBullet, base);
                }};
  // The only tower that needs a setting beyond look, tuning and bullet, hence the use of the
  // returned component.
  t.towerTarget = {"TowerTarget", [base](Node& r) {
                     BuildTower(
                         r, {Color(0.8f, 0.3f, 0.3f), {0.08f, 0.14f, 0.08f}, {0.05f, 0.02f, 0.02f}},
                         kTargetTower, base.targetBullet, base)
                         .TowerWithAimBullet = true;
                   }};
  return t;
}

}  // namespace

const TowerTemplates& GetTowerTemplates() {
  // Built on the first call; the reference stays valid until the program ends.
  static const TowerTemplates templates = MakeTemplates();
  return templates;
}

}  // namespace scenes
