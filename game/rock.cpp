/*
 * Turns hits into falls with two countdowns: `OuttTime` while the rock lies, `cooldown` until it
 * may fall again. Update starts the animation, whose events come back as messages that hide the
 * resting part and open the killing window. Trigger contacts then mark enemies until Update takes
 * a false `kill` from the window.
 */
#include "game/rock.h"

#include "game/ground_enemies.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"

namespace cr::game {

namespace {

SkinnedMeshRenderer* MeshOf(const Ref<Node>& plane) {
  return plane ? plane->GetComponentInChildren<SkinnedMeshRenderer>(true) : nullptr;
}

}  // namespace

void rock::Awake() {
  RegisterMessage("onTheFloor", [this] { onTheFloor(); });
  RegisterMessage("FallKill", [this] { FallKill(); });
}

void rock::onTheFloor() {
  if (Effects) {
    Instantiate(Effects, transform().position() - Vec3(0, 0, kDustBack), transform().rotation());
  }
  ShowPlane(false);
}

void rock::FallKill() {
  kill = true;
  window_.Open();
}

void rock::FixedUpdate() { window_.Step(); }

void rock::Update() {
  const float dt = Time::deltaTime();
  if (OuttTime > 0) {
    OuttTime -= dt;
  } else {
    if (Plane && !PlaneShown()) {
      PlayFromStart(anim, node(), "touch");
      ShowPlane(true);
    }
    if (Hitted) {
      // The cooldown starts with the fall, so after lying for 10 s the rock has 10 s left in which
      // a hit only wobbles it.
      if (cooldown <= 0 && somebody) {
        OuttTime = kOutTime;
        cooldown = kCooldown;
        PlayFromStart(anim, node(), "fall");
        tally_.Fired();
      } else {
        PlayFromStart(anim, node(), "touch");
      }
    }
  }
  Hitted = false;  // a hit while the rock lies is lost
  cooldown -= dt;
  kill = window_.EndOfUpdate();
  // Queried last, so a hit is judged by the zone as it was at the end of the previous Update.
  somebody = EnemyInZone();
}

void rock::OnTriggerStay(ColliderBase& other) {
  if (!kill) return;
  EnemyHP* enemy = EnemyOf(other);
  // Contacts repeat while an enemy stays in the trigger; the mark already set keeps it from being
  // tallied twice.
  if (!enemy || enemy->HP <= 0 || enemy->deadBySplt) return;
  enemy->deadBySplt = true;
  tally_.Killed();
}

void rock::ShowPlane(bool shown) {
  if (auto* mesh = MeshOf(Plane)) mesh->SetEnabled(shown);
}

// Without a mesh the answer is true; false would make Update replay "touch" every frame.
bool rock::PlaneShown() const {
  const auto* mesh = MeshOf(Plane);
  return !mesh || mesh->enabled();
}

bool rock::EnemyInZone() const {
  for (Collider* collider : Physics::OverlapBox(zoneCentre, zoneHalfExtents)) {
    if (collider->node().CompareTag("Enemy")) return true;
  }
  return false;
}

}  // namespace cr::game
