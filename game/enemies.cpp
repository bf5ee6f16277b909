/*
 * Runs ground enemies from their walk to their death and the helicopter from flight to crash,
 * bombs included. Each frame EnemyHP turns HP and the flags set on it into animation, tint, text
 * and coins. Death takes two steps: Die starts the animation, and a message to MonkeyDeath later
 * leads to deathEffect, which lowers GameLogic::enemysAlive. HeliHp switches HeliFlyDest off once
 * its hit points are gone, then counts itself out on impact or after a timeout. isDied guards
 * these counts, so one enemy is subtracted once.
 */
#include "game/enemies.h"

#include <cmath>

#include "game/game_logic.h"
#include "game/tower_enabled.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"

namespace cr::game {

namespace {

// Lets anim stay unset: the animation calls then act on the enemy's own node, and the result is
// never null.
Node* Or(const Ref<Node>& ref, Node& fallback) { return ref ? ref.Get() : &fallback; }

}  // namespace

// ---------------------------------------------------------------- EnemyHP

EnemyKind EnemyHP::Kind() const {
  // The flags are tested in this order, so MobMonser wins if several are set; with none set the
  // enemy counts as a monster.
  if (MobMonser) return EnemyKind::Monster;
  if (monkey) return EnemyKind::Monkey;
  if (zombie) return EnemyKind::Zombie;
  return EnemyKind::Monster;
}

void EnemyHP::Start() { prevHP = newHP; }

void EnemyHP::Update() {
  const float dt = Time::deltaTime();
  // Runs before the HP check so that the 0 it sets at the end of the fall reaches Die in the same
  // frame.
  if (droppedFromBridge) FallFromBridge(dt);
  if (HP <= 0) Die();
  if (MobMonser) ShowHurt();
  if (GameLogic::GameOver) {
    // Removal at game over leaves enemysAlive alone; GameLogic::Reset sets that count to 0 later.
    Destroy(node());
    return;
  }
  Tint();
  // The full qualification is needed because the field EnemyHpText hides the free function of the
  // same name.
  SetText(EnemyHpText.Get(), ::cr::game::EnemyHpText(HP));
  if (deadBySplt) Crushed();
}

void EnemyHP::FallFromBridge(float dt) {
  // Set before Die can run, so the coin of a falling enemy appears kCoinLift higher.
  coinhigh = true;
  StopAgent(&node());
  // With the default 0.35 s the enemy sinks about 0.105 (0.3 * 0.35) along its own axes, then
  // drifts on at a third of that speed with HP held at 0.
  if (timeToDieBridge > 0) {
    timeToDieBridge -= dt;
    transform().Translate(Vec3(0.15f, -0.3f, 0) * dt, Space::Self);
  } else {
    transform().Translate(Vec3(0.05f, -0.1f, 0) * dt, Space::Self);
    HP = 0;
  }
}

void EnemyHP::Die() {
  // Repeated every frame while HP is 0 or less, which keeps the agent stopped; the coin and the
  // animation below happen once, behind dead.
  StopAgent(&node());
  if (dead) return;
  DropCoin();
  if (MobMonser) {
    // With the walker off, its Update no longer writes the agent's speed or "polzaet" during the
    // death animation.
    if (auto* walker = GetComponent<MonsterMobDest>()) walker->SetEnabled(false);
    SetBool(Or(anim, node()), "dead", true);
  } else {
    PlayState(Or(anim, node()), "dead1");
  }
  dead = true;
}

void EnemyHP::ShowHurt() {
  newHP = HP;
  if (prevHP != HP) {
    Node* model = Or(anim, node());
    // A crawling monster keeps its crawl animation, but the change still counts as shown, so it is
    // not played late once the monster stands up.
    if (!GetBool(model, "polzaet")) PlayState(model, Random::Range(0, 2) == 0 ? "DMG1" : "DMG2");
    prevHP = newHP;
  }
}

void EnemyHP::Tint() {
  const glm::vec4 tint = EnemyTint(Kind(), HP);
  const Color color{tint.r, tint.g, tint.b, tint.a};
  if (MobMonser) {
    SetSkinnedMeshColor(&node(), color);
  } else if (MeshRenderrr) {
    SetSkinnedMeshColor(MeshRenderrr.Get(), color);
  }
}

void EnemyHP::Crushed() {
  if (Coin) Instantiate(Coin, transform().position(), transform().rotation());
  StopAgent(&node());
  PlayState(Or(anim, node()), zombie ? "dead1" : "dead2");
  // Clearing the flag makes this a single reaction. The enemy is not counted out here; that still
  // waits for deathEffect.
  deadBySplt = false;
}

void EnemyHP::DropCoin() {
  if (!Coin) return;
  Vec3 at = transform().position();
  if (coinhigh) at += kUp * kCoinLift;
  Instantiate(Coin, at, transform().rotation());
}

void EnemyHP::deathEffect() {
  // The node lives on for kRemoveAfterDeath after the first call, so a second call in that time
  // must not subtract again.
  if (isDied) return;
  GameLogic::enemysAlive -= 1;
  if (particleBoom) {
    const Vec3 at = Body ? Body->transform().position() : transform().position();
    Instantiate(particleBoom, at, transform().rotation());
  }
  Destroy(node(), kRemoveAfterDeath);
  isDied = true;
}

// ---------------------------------------------------------------- walkers

namespace {

Ref<Node> FindCastleAndGo(Ref<Node>& agent, Node& self) {
  Node* castle = Find("PointToGo");
  // Written back through the reference, so the walker's later Update finds a node in agent.
  if (!agent) agent = &self;
  if (castle && AgentEnabled(agent.Get())) {
    SetAgentDestination(agent.Get(), castle->transform().position());
  }
  return castle;
}

}  // namespace

void MonsterMobDest::Start() { PointToGo = FindCastleAndGo(agent, node()); }

void MonsterMobDest::Update() {
  const bool crawling = Step(Time::deltaTime());
  SetAgentSpeed(agent.Get(), crawling ? walkSpeed * kCrawlSpeedFactor : walkSpeed);
  const auto* hp = GetComponent<EnemyHP>();
  SetBool(hp && hp->anim ? hp->anim.Get() : &node(), "polzaet", crawling);
}

void ZombieDest::Start() { PointToGo = FindCastleAndGo(agent, node()); }

// ---------------------------------------------------------------- MonkeyDeath

void MonkeyDeath::Awake() {
  RegisterMessage("MonkeyDeathethect", [this] { MonkeyDeathethect(); });
}

void MonkeyDeath::Update() {
  if (!dead) return;
  if (auto* hp = GetComponentInParent<EnemyHP>()) hp->deathEffect();
  dead = false;
}

// ---------------------------------------------------------------- HeliHp

void HeliHp::Update() {
  if (GameLogic::GameOver) {
    Destroy(node());
    return;
  }
  if (heliHp > 0) return;
  const float dt = Time::deltaTime();
  dieing = true;
  // Flight control stops here; otherwise its Update would go on setting forces against the fall.
  if (auto* flight = GetComponent<HeliFlyDest>()) flight->SetEnabled(false);
  SetConstantForce(&node(), kDown * kFallForce * dt);
  SetConstantTorque(&node(), Vec3(0.3f, 0, 0));
  // Shot down and fallen on nothing: removed 30 s later, and counted out then so that
  // the wave can still end.
  timeToRemove -= dt;
  if (timeToRemove <= 0 && !isDied) {
    GameLogic::enemysAlive -= 1;
    Destroy(node());
    isDied = true;
  }
}

void HeliHp::OnCollisionEnter(const Collision& /*collision*/) {
  // Contacts before Update has set dieing are ignored, so touching something in normal flight does
  // not count as a crash.
  if (!dieing || isDied) return;
  if (bigBoomTemplate) Instantiate(bigBoomTemplate, transform().position(), transform().rotation());
  PlayOneShotOn(&node(), explosionSound, 1);
  GameLogic::enemysAlive -= 1;
  Destroy(node());
  isDied = true;
}

// ---------------------------------------------------------------- HeliFlyDest

void HeliFlyDest::Awake() {
  RegisterMessage("ThrowBomb", [this] { ThrowBomb(); });
}

void HeliFlyDest::Start() {
  if (!anim) anim = &node();
}

void HeliFlyDest::Update() {
  const float dt = Time::deltaTime();
  // 1. A tower stays the target until it disappears; the castle is checked again.
  if (timeForCheck > 0) {
    // The countdown stands still while the target is tagged Tower. With the castle it runs out,
    // the target is dropped and FindTarget searches again, so a tower enabled meanwhile can take
    // over.
    if (!(target && target->CompareTag("Tower"))) timeForCheck -= dt;
  } else {
    target.Reset();
  }
  // 2-3. Height over whatever lies below.
  const Vec3 position = transform().position();
  const auto below = SphereCastDown(position, kProbeRadius, &node());
  if (!below) return;
  RayDist = below->distance;
  const bool ground = below->node && below->node->CompareTag("Ground");
  if (auto factor = HeliHeightFactor(RayDist, position.y, ground)) {
    SetConstantRelativeForce(&node(), kUp * (*factor * speed * dt));
  }
  // 4. Seek.
  if (!target) {
    FindTarget();
    return;
  }
  const Vec3 to = target->transform().position() - position;
  // 5. Hover over the target and bomb it.
  if (std::abs(to.x) < kOverTarget && std::abs(to.z) < kOverTarget) {
    // Height plays no part: offsets of 0.05 in x and -0.08 in z count as over the target, while
    // 0.12 on either axis does not.
    SetBool(anim.Get(), "shoot", true);
    SetConstantForce(&node(), kZero);
    transform().SetRotation(Slerp(transform().rotation(), Euler(0, kHoverHeading, 0), dt));
    return;
  }
  // 6. Fly toward it.
  SetBool(anim.Get(), "shoot", false);
  targetDir = to;
  const Vec3 heading = RotateTowards(transform().forward(), targetDir, SpeedRotate * dt, 0);
  transform().SetRotation(LookRotation(heading));
  SetConstantForce(&node(), kUp * (7 * speed * dt));
  SetConstantRelativeForce(&node(), kForward * (12 * speed * dt));
}

void HeliFlyDest::FindTarget() {
  // The castle is the fallback; each enabled tower found overwrites it, so the last one in the
  // search result wins.
  target = Find("PointToGo");
  for (Node* found : OverlapSphere(transform().position(), Distance)) {
    if (!found->CompareTag("Tower")) continue;
    Log("enemy {}", found->name());
    const auto* tower = found->GetComponentInParent<TowerEnabled>();
    if (tower && tower->enable) target = found;
  }
  timeForCheck = kCheckInterval;
}

void HeliFlyDest::ThrowBomb() {
  if (!bombThrow) return;
  const Quat q = transform().rotation();
  const float r = static_cast<float>(Random::Range(0, 360));
  const Vec3 at = ThrowAtPoint ? ThrowAtPoint->transform().position() : transform().position();
  Instantiate(bombThrow, at, Euler(q.x, q.y + r, q.z + 90));
}

// ---------------------------------------------------------------- Dynomite

void Dynomite::Start() { Destroy(node(), kLifeTime); }

void Dynomite::OnCollisionEnter(const Collision& collision) {
  if (exploded_) return;
  // Tested before exploded_ is set, so touching a helicopter does not use the bomb up.
  if (collision.node && collision.node->CompareTag("Helicopter")) return;
  exploded_ = true;
  for (Node* found : OverlapSphere(transform().position(), Distance)) {
    if (found->CompareTag("Tower")) {
      if (auto* tower = found->GetComponentInParent<TowerEnabled>())
        tower->bulletCount -= kBombTowerShots;
    }
    if (found->name() == "PointToGo") {
      if (auto* castle = found->GetComponent<PointToGo>()) castle->CastleHP -= kBombCastleDamage;
    }
  }
  if (ParticleTemplate) Instantiate(ParticleTemplate, transform().position(), Euler(-90, 0, 0));
  PlayOneShotShared(explodeSound, 0.5f);
  Destroy(node());
}

}  // namespace cr::game
