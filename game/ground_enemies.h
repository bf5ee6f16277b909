#pragma once
// The ground enemies (monster, monkey, zombie): hit points, damage display, death, the
// walk to the castle and the monster's knock-down and crawl. The helicopter is in
// helicopter.h.
//
// A ground enemy killed by damage plays its death animation; the animation's last frame
// calls MonkeyDeath's "MonkeyDeathethect", and only then is the enemy counted out
// (EnemyHP::deathEffect). An enemy that reaches the castle is counted by the castle.

#include "game/rules.h"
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

}  // namespace cr::game
