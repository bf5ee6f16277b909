#include "game/helicopter.h"

#include <cmath>
#include <optional>

#include "game/game_logic.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"

namespace cr::game {

namespace {

// What a sphere cast straight down found: how far the sphere travelled, and the node of
// the collider it touched.
struct DownHit {
  float distance = 0;
  Node* node = nullptr;
};

// The cast ignores the caster's own colliders (those at or below `self`). A cast that
// starts inside them does not hit them; one that starts just outside could, so such a hit
// is passed over once, going on from below it.
std::optional<DownHit> SphereCastDown(Vec3 origin, float radius, const Node& self) {
  Vec3 from = origin;
  for (int attempt = 0; attempt < 2; ++attempt) {
    RaycastHit hit;
    if (!Physics::SphereCast(from, radius, kDown, hit)) return std::nullopt;
    Node* found = hit.node.Get();
    const float travelled = origin.y - from.y + hit.distance;
    if (!(found && found->transform().IsChildOf(self.transform()))) {
      return DownHit{travelled, found};
    }
    from = origin + kDown * (travelled + radius * 2.0f + 1e-3f);
  }
  return std::nullopt;
}

void SetShooting(const Ref<Node>& anim, bool shooting) {
  auto* controller = anim ? anim->GetComponent<AnimationController>() : nullptr;
  if (controller && controller->HasParameter("shoot")) controller->SetBool("shoot", shooting);
}

}  // namespace

// ---------------------------------------------------------------- HeliHp

void HeliHp::Update() {
  if (GameLogic::GameOver) {
    Destroy(node());
    return;
  }
  if (heliHp > 0) return;
  const float dt = Time::deltaTime();
  dieing = true;
  if (auto* flight = GetComponent<HeliFlyDest>()) flight->SetEnabled(false);
  if (auto* steady = GetComponent<SteadyForce>()) {
    steady->force = kDown * kFallForce * dt;
    steady->torque = Vec3(0.3f, 0, 0);
  }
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
  if (!dieing || isDied) return;
  if (bigBoomTemplate) Instantiate(bigBoomTemplate, transform().position(), transform().rotation());
  auto* source = GetComponent<AudioSource>();
  if (source && explosionSound) source->PlayOneShot(explosionSound, 1);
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
  auto* steady = GetComponent<SteadyForce>();
  // 1. A tower stays the target until it disappears; the castle is checked again.
  if (timeForCheck > 0) {
    if (!(target && target->CompareTag("Tower"))) timeForCheck -= dt;
  } else {
    target.Reset();
  }
  // 2-3. Height over whatever lies below.
  const Vec3 position = transform().position();
  const auto below = SphereCastDown(position, kProbeRadius, node());
  if (!below) return;
  RayDist = below->distance;
  const bool ground = below->node && below->node->CompareTag("Ground");
  if (auto factor = HeliHeightFactor(RayDist, position.y, ground)) {
    if (steady) steady->relativeForce = kUp * (*factor * speed * dt);
  }
  // 4. Seek.
  if (!target) {
    FindTarget();
    return;
  }
  const Vec3 to = target->transform().position() - position;
  // 5. Hover over the target and bomb it.
  if (std::abs(to.x) < kOverTarget && std::abs(to.z) < kOverTarget) {
    SetShooting(anim, true);
    if (steady) steady->force = kZero;
    transform().SetRotation(Slerp(transform().rotation(), Euler(0, kHoverHeading, 0), dt));
    return;
  }
  // 6. Fly toward it.
  SetShooting(anim, false);
  targetDir = to;
  const Vec3 heading = RotateTowards(transform().forward(), targetDir, SpeedRotate * dt, 0);
  transform().SetRotation(LookRotation(heading));
  if (steady) {
    steady->force = kUp * (7 * speed * dt);
    steady->relativeForce = kForward * (12 * speed * dt);
  }
}

void HeliFlyDest::FindTarget() {
  target = Find("PointToGo");
  for (Collider* collider : Physics::OverlapSphere(transform().position(), Distance)) {
    Node& found = collider->node();
    if (!found.CompareTag("Tower")) continue;
    LogDebug("enemy {}", found.name());
    const auto* tower = found.GetComponentInParent<TowerEnabled>();
    if (tower && tower->enable) target = &found;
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

}  // namespace cr::game
