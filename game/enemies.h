#pragma once
// The enemies: ground enemies (monster, monkey, zombie) with hit points, damage display,
// death, the monster's knock-down and crawl; the helicopter's flight, damage, crash and
// bombs.
//
// A ground enemy killed by damage plays its death animation; the animation's last frame
// calls MonkeyDeath's "MonkeyDeathethect", and only then is the enemy counted out
// (EnemyHP::deathEffect). An enemy that reaches the castle is counted by the castle.

#include "game/rules.h"
#include "game/scene_glue.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class EnemyHP : public Behaviour {
  CR_TYPE_NAME(EnemyHP)
 public:
  static constexpr float kCoinLift = 0.06f;
  static constexpr float kRemoveAfterDeath = 0.2f;

  bool MobMonser = false;
  bool GrabbedFromGround = false;
  bool monkey = false;
  bool zombie = false;
  float HP = 0;
  Ref<Node> anim;  // the model with the animation controller; the enemy itself by default
  Template particleBoom;
  Ref<Node> Body;
  Template Coin;
  bool coinhigh = false;
  Ref<Node> EnemyHpText;
  bool dead = false;
  bool deadBySplt = false;
  float prevHP = 0;
  float newHP = 0;
  Ref<Node> MeshRenderrr;
  bool droppedFromBridge = false;
  float timeToDieBridge = 0.35f;
  bool isDied = false;

  EnemyKind Kind() const;
  // Counts the enemy out and removes it (once).
  void deathEffect();

  void Start() override;
  void Update() override;

 private:
  void FallFromBridge(float dt);
  void Die();
  void ShowHurt();
  void Tint();
  void Crushed();
  void DropCoin();
};

// The monster's walker: to the castle, slower while knocked down.
class MonsterMobDest : public Behaviour, public KnockDown {
  CR_TYPE_NAME(MonsterMobDest)
 public:
  Ref<Node> agent;      // the node with the path-following agent; own node by default
  Ref<Node> PointToGo;  // the castle
  float walkSpeed = 0;

  void Start() override;
  void Update() override;
};

class ZombieDest : public Behaviour {
  CR_TYPE_NAME(ZombieDest)
 public:
  Ref<Node> agent;
  Ref<Node> PointToGo;

  void Start() override;
};

// On the animated model: relays the end of the death animation to the enemy's EnemyHP in
// the frame after it.
class MonkeyDeath : public Behaviour {
  CR_TYPE_NAME(MonkeyDeath)
 public:
  bool dead = false;

  void MonkeyDeathethect() { dead = true; }
  void Awake() override;
  void Update() override;
};

class HeliHp : public Behaviour {
  CR_TYPE_NAME(HeliHp)
 public:
  static constexpr float kRemoveAfterShotDown = 30;
  static constexpr float kFallForce = 70;

  float heliHp = 0;
  bool dieing = false;
  Template bigBoomTemplate;
  SoundClip explosionSound;
  bool isDied = false;
  float timeToRemove = kRemoveAfterShotDown;  // counts down once shot down

  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
};

// The helicopter's flight: holds its height over what lies below, heads for the castle or
// the last placed tower found within Distance, hovers over it and bombs it.
class HeliFlyDest : public Behaviour {
  CR_TYPE_NAME(HeliFlyDest)
 public:
  static constexpr float kProbeRadius = 0.05f;
  static constexpr float kOverTarget = 0.1f;
  static constexpr float kCheckInterval = 1;
  static constexpr float kHoverHeading = 228;  // degrees

  Ref<Node> anim;  // own node by default ("shoot" while bombing)
  Ref<Node> target;
  float Distance = 0;
  float RayDist = 0;
  float SpeedRotate = 0;
  Vec3 targetDir{0, 0, 0};
  float speed = 0;
  float timeForCheck = 3;
  Template bombThrow;
  Ref<Node> ThrowAtPoint;

  // Animation event of the bombing animation.
  void ThrowBomb();

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void FindTarget();
};

// The bomb: explodes on its first collision with anything but a helicopter, costing every
// tower collider within Distance 2 shots and the castle 3 hit points.
class Dynomite : public Behaviour {
  CR_TYPE_NAME(Dynomite)
 public:
  static constexpr float kLifeTime = 5;
  Template ParticleTemplate;
  SoundClip explodeSound;
  float Distance = 0;

  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  bool exploded_ = false;
};

}  // namespace cr::game
