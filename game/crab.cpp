/*
 * Times the letters of the sleeping crab and animates each letter from growth to removal.
 */
#include "game/crab.h"

#include "game/ground_enemies.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace cr::game {

// ---------------------------------------------------------------- Kraby

void Kraby::Cool(float dt) {
  if (cooldown <= 0) return;
  cooldown -= dt;
  if (OuttTime > 0) return;
  zTimer += dt;
  if (zTimer < kLetterInterval) return;
  // Subtracting the interval keeps the remainder, so the letters do not drift later.
  zTimer -= kLetterInterval;
  if (z) Instantiate(z, transform().position(), kIdentity);
}

// ---------------------------------------------------------------- SleepZ

void SleepZ::Update() {
  const float dt = Time::deltaTime();
  transform().Translate(Vec3(x * dt, y * dt - kSink * x, -x * dt), Space::Self);
  x += kGrowth * dt;
  // x takes 3.5 seconds to reach 0.07, at scale 0.014; shrinking then takes about 0.14 seconds.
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
