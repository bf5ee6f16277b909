#include "game/crab.h"

#include "game/ground_enemies.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace cr::game {

// ---------------------------------------------------------------- Kraby

void Kraby::Awake() {
  RegisterMessage("KysTime", [this] { KysTime(); });
}

void Kraby::KysTime() {
  kys = true;
  window_.Open();
}

void Kraby::FixedUpdate() { window_.Step(); }

void Kraby::Attack() {
  cooldown = kCooldown;
  OuttTime = kOutTime;
  zTimer = 0;
  PlayFromStart(anim, node(), "kys");
  MOveout = false;
  tally_.Fired();
}

void Kraby::Update() {
  const float dt = Time::deltaTime();
  if (OuttTime > 0) {
    OuttTime -= dt;  // a hit waits until the attack is over
  } else if (Hitted) {
    if (cooldown <= 0) {
      Attack();
    } else {
      if (MOveout) Attack();
      PlayFromStart(anim, node(), "bonk");
    }
    Hitted = false;
  }
  if (cooldown > 0) Sleep(dt);
  kys = window_.EndOfUpdate();
}

void Kraby::Sleep(float dt) {
  cooldown -= dt;
  if (OuttTime > 0) return;
  zTimer += dt;
  if (zTimer < kLetterInterval) return;
  zTimer -= kLetterInterval;
  if (z) Instantiate(z, transform().position(), kIdentity);
}

void Kraby::OnTriggerStay(ColliderBase& other) {
  if (!kys) return;
  EnemyHP* enemy = EnemyOf(other);
  if (!enemy || enemy->HP <= 0) return;
  enemy->HP = 0;
  tally_.Killed();
}

// ---------------------------------------------------------------- SleepZ

void SleepZ::Update() {
  const float dt = Time::deltaTime();
  transform().Translate(Vec3(x * dt, y * dt - kSink * x, -x * dt), Space::Self);
  x += kGrowth * dt;
  if (x <= kFullSize) {
    transform().SetLocalScale(Vec3(kScale * x));
    return;
  }
  const Vec3 scale = transform().localScale();
  if (scale.x > 0) transform().SetLocalScale(scale - Vec3(kShrink * dt));
  if (transform().localScale().x <= 0) {
    transform().SetLocalScale(Vec3(0));
    Destroy(node());
  }
}

}  // namespace cr::game
