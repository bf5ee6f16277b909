#pragma once
// A tower: bought in the shop, carried and set down (placed). A placed tower scans its
// range for enemies, turns its gun toward the chosen one and fires its bullet template at
// a fixed rate until its ammunition is spent; then it leaves a coin and disappears (logged
// as "tower <kind> spent at <x,z>: coin <value>"). The four kinds are told apart by the
// name of the bullet template they fire (below). Towers shoot helicopters too, and leave
// enemies that have fallen (no hit points left) alone.
//
// Shooting state: searching (a scan; a 1-s pause after an empty one) <-> aiming (target
// in range; a shot whenever the cool-down drops below 0). The cool-down keeps running while
// searching, so a tower that has waited fires at once on its next target.
//
// BoxLookAt turns the ammunition box of a placed tower toward the player once.

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr {
class Collider;
}

namespace cr::game {

class PointToGo;

// The kinds, by bullet template name.
inline constexpr std::string_view kStandardBullet = "Bullet";
inline constexpr std::string_view kTripleBullet = "TripleBullet";
inline constexpr std::string_view kBigBullet = "Bullet_BIG";
inline constexpr std::string_view kTargetBullet = "Bullet_Target";

class TowerEnabled : public Behaviour {
  CR_TYPE_NAME(TowerEnabled)
 public:
  static constexpr float kFullAmmunition = 25;
  static constexpr float kPauseAfterEmptyScan = 1;
  static constexpr float kGameOverCheck = 2;
  static constexpr float kJiggle = 0.2f;

  Ref<Node> boxWithBullets;  // ammunition box, shown while placed
  bool oneTimeEnable = false;
  Template hitParticle;  // left where the spent tower stood
  float bulletCount = kFullAmmunition;
  Template doski;  // boards left where a placed tower clears rubbish
  bool TouchingSomething = false;
  float TowerCost = 0;
  Ref<Node> TowerCostText;                   // 3D text: shots left while placed
  bool enable = false;                       // placed and working; helicopters hunt placed towers
  static std::vector<Ref<Collider>> enemys;  // the last range scan
  Ref<Node> TowerTarget;
  float TimeToFind = 0;
  float Distance = 0;  // range
  Template Bullet;     // its name gives the kind
  AudioClipRef shootSound;
  Ref<Node> audioSource;  // the node with the sound source
  Ref<Node> Pushka;       // gun mount, turned toward the target
  Ref<Node> shootPoint;   // muzzle
  Ref<Node> VisualPushka;
  float TimerCooldown = 0;
  float TimerCooldownRest = 0;
  Ref<Node> theMostRightObj;
  bool TowerWithAimBullet = false;
  float maxDistEnemy = 0, minDistEnemy = 0, midleDistEnemy = 0, NearToMidle = 0;
  bool right = false;
  bool jigle = false, jigleLeft = false;
  Template coin;  // left when the ammunition runs out
  bool DontShoot = false;
  Ref<PointToGo> CastleHPObj;
  float timerToCheckGameOver = 0;

  // The bullet template's name ("Bullet", "TripleBullet", "Bullet_BIG", "Bullet_Target").
  const std::string& Kind() const { return Bullet.name; }

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

  // One range scan: sets TowerTarget (unchanged when no enemy is in range). Returns
  // whether an enemy was found.
  bool Scan();

 private:
  void CheckGameOver();
  void LeaveCoin();
  void ShowShotsLeft();
  void Jiggle();
  void ReportPlacement();
  void Aim(Node& target);
  void Fire();
  bool spent_ = false;
};

// On a node inside a tower model: once the tower is placed, turns toward the node
// "BoxLookAtThis" (the player), keeping only the heading.
class BoxLookAt : public Behaviour {
  CR_TYPE_NAME(BoxLookAt)
 public:
  Ref<Node> boxLookAtOBj;
  bool turn = false;

  void Start() override;
  void Update() override;
};

}  // namespace cr::game
