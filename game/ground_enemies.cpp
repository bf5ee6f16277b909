/*
 * Drives the ground enemies' walk, wounds and death directly through their NavAgent,
 * AnimationController and skinned mesh. A walker's Start sends the agent to the castle, and the
 * monster's Update then adjusts speed and crawl. EnemyHP watches HP each frame and starts the
 * death animation, whose end message reaches deathEffect through MonkeyDeath. The helpers at the
 * top accept missing components, so a model lacking one simply skips that effect.
 */
#include "game/ground_enemies.h"

#include <string_view>

#include "game/game_logic.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/navigation/navigation.h"
#include "platform/render/renderers.h"

namespace cr::game {

namespace {

// The node with the enemy's animation controller: `anim` when set, else the enemy itself.
AnimationController* Animator(const Ref<Node>& anim, Node& fallback) {
  Node* node = anim ? anim.Get() : &fallback;
  return node->GetComponent<AnimationController>();
}

void PlayFromStart(AnimationController* controller, std::string_view state) {
  if (controller) controller->Play(state, 0.0f);
}

// Parameters the controller does not have are left alone (and read as false).
void SetParameter(AnimationController* controller, std::string_view parameter, bool value) {
  if (controller && controller->HasParameter(parameter)) controller->SetBool(parameter, value);
}
bool Parameter(const AnimationController* controller, std::string_view parameter) {
  return controller && controller->HasParameter(parameter) && controller->GetBool(parameter);
}

void Stop(Node& enemy) {
  if (auto* agent = enemy.GetComponent<NavAgent>()) agent->SetStopped(true);
}

}  // namespace

// ---------------------------------------------------------------- EnemyHP

EnemyKind EnemyHP::Kind() const {
  // MobMonser takes precedence over the other flags, and an enemy with no flag set is treated as a
  // monster.
  if (MobMonser) return EnemyKind::Monster;
  if (monkey) return EnemyKind::Monkey;
  if (zombie) return EnemyKind::Zombie;
  return EnemyKind::Monster;
}

void EnemyHP::Start() { prevHP = newHP; }

void EnemyHP::Update() {
  const float dt = Time::deltaTime();
  // The fall goes first because it may set HP to 0, which the next line then acts on without a
  // frame's delay.
  if (droppedFromBridge) FallFromBridge(dt);
  if (HP <= 0) Die();
  if (MobMonser) ShowHurt();
  if (GameLogic::GameOver) {
    // Nothing is subtracted from enemysAlive here, as GameLogic::Reset clears the whole count.
    Destroy(node());
    return;
  }
  Tint();
  if (auto* text = EnemyHpText ? EnemyHpText->GetComponent<TextMesh>() : nullptr) {
    // Qualified because inside the class the plain name means the node field, not the function.
    text->text = ::cr::game::EnemyHpText(HP);
  }
  if (deadBySplt) Crushed();
}

void EnemyHP::FallFromBridge(float dt) {
  coinhigh = true;
  Stop(node());
  // While the timer runs the enemy drops at 0.3 per second; afterwards it sinks at 0.1 per second
  // and HP is forced to 0 each frame.
  if (timeToDieBridge > 0) {
    timeToDieBridge -= dt;
    transform().Translate(Vec3(0.15f, -0.3f, 0) * dt, Space::Self);
  } else {
    transform().Translate(Vec3(0.05f, -0.1f, 0) * dt, Space::Self);
    HP = 0;
  }
}

void EnemyHP::Die() {
  Stop(node());
  // Stopping the agent is repeated on every dead frame, but the coin and the animation must happen
  // only once.
  if (dead) return;
  DropCoin();
  if (MobMonser) {
    // The walker would otherwise keep updating speed and "polzaet" after death.
    if (auto* walker = GetComponent<MonsterMobDest>()) walker->SetEnabled(false);
    SetParameter(Animator(anim, node()), "dead", true);
  } else {
    PlayFromStart(Animator(anim, node()), "dead1");
  }
  dead = true;
}

void EnemyHP::ShowHurt() {
  newHP = HP;
  // Going from 10 to 7 plays one reaction and stores 7, so the next frame sees no change. A
  // crawling monster skips the animation but still stores the value.
  if (prevHP != HP) {
    AnimationController* model = Animator(anim, node());
    if (!Parameter(model, "polzaet")) {
      PlayFromStart(model, Random::Range(0, 2) == 0 ? "DMG1" : "DMG2");
    }
    prevHP = newHP;
  }
}

void EnemyHP::Tint() {
  // The monster's tint goes to the first skinned mesh at or below the enemy; the others'
  // to the one at or below MeshRenderrr.
  Node* body = MobMonser ? &node() : MeshRenderrr.Get();
  if (!body) return;
  auto* skinned = body->GetComponentInChildren<SkinnedMeshRenderer>(true);
  if (!skinned) return;
  const glm::vec4 tint = EnemyTint(Kind(), HP);
  const Color color{tint.r, tint.g, tint.b, tint.a};
  // The colour is written only when it differs, so frames without a tint change leave the material
  // alone.
  if (skinned->material().color() != color) skinned->material().SetColor(color);
}

void EnemyHP::Crushed() {
  if (Coin) Instantiate(Coin, transform().position(), transform().rotation());
  Stop(node());
  // Only the animation starts here; enemysAlive is lowered later, in deathEffect.
  PlayFromStart(Animator(anim, node()), zombie ? "dead1" : "dead2");
  deadBySplt = false;
}

void EnemyHP::DropCoin() {
  if (!Coin) return;
  Vec3 at = transform().position();
  if (coinhigh) at += kUp * kCoinLift;
  Instantiate(Coin, at, transform().rotation());
}

void EnemyHP::deathEffect() {
  // Removal is delayed by kRemoveAfterDeath, so the enemy can be reached again after it was
  // counted; isDied stops a second subtraction.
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

NavAgent* AgentOf(const Ref<Node>& node) { return node ? node->GetComponent<NavAgent>() : nullptr; }

Ref<Node> FindCastleAndGo(Ref<Node>& agent, Node& self) {
  Node* castle = Find("PointToGo");
  if (!agent) agent = &self;
  NavAgent* walker = AgentOf(agent);
  // A disabled or missing agent gets no destination, yet the castle is still returned for
  // PointToGo.
  if (castle && walker && walker->isActiveAndEnabled()) {
    walker->SetDestination(castle->transform().position());
  }
  return castle;
}

}  // namespace

void MonsterMobDest::Start() { PointToGo = FindCastleAndGo(agent, node()); }

void MonsterMobDest::Update() {
  const bool crawling = Step(Time::deltaTime());
  if (NavAgent* walker = AgentOf(agent)) {
    walker->speed = crawling ? walkSpeed * kCrawlSpeedFactor : walkSpeed;
  }
  const auto* hp = GetComponent<EnemyHP>();
  // Without an EnemyHP an empty reference is passed, which makes Animator fall back to the
  // walker's own node. ShowHurt reads this parameter back.
  SetParameter(Animator(hp ? hp->anim : Ref<Node>(), node()), "polzaet", crawling);
}

void ZombieDest::Start() { PointToGo = FindCastleAndGo(agent, node()); }

// ---------------------------------------------------------------- MonkeyDeath

void MonkeyDeath::Awake() {
  RegisterMessage("MonkeyDeathethect", [this] { MonkeyDeathethect(); });
}

void MonkeyDeath::Update() {
  if (!dead) return;
  // Searches upwards because this component sits on the model, below the node that holds EnemyHP.
  if (auto* hp = GetComponentInParent<EnemyHP>()) hp->deathEffect();
  dead = false;
}

}  // namespace cr::game
