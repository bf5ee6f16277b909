/*
 * Launches one board with random velocity and torque, then shrinks it until its x scale is used up
 * and removes the node.
 */
#include "game/boards.h"

#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"

namespace cr::game {

void DoskaFly::Start() {
  rigid = GetComponent<RigidBody>();
  const float u = Random::Range(-kSideSpeed, kSideSpeed);
  const float v = Random::Range(kMinUp, kMaxUp);
  const float w = Random::Range(-kSideSpeed, kSideSpeed);
  const float tx = Random::Range(-kTorque, kTorque);
  const float ty = Random::Range(-kTorque, kTorque);
  const float tz = Random::Range(-kTorque, kTorque);
  if (RigidBody* body = rigid.Get()) {
    body->SetVelocity({u, v, w});
    body->AddTorque({tx, ty, tz});
  }
}

void DoskaFly::Update() {
  // Only x decides when the board is gone. At 0.2 per second a board of scale 1 lasts about 5
  // seconds; a smaller one vanishes sooner.
  const Vec3 scale = transform().localScale();
  if (scale.x > 0) {
    transform().SetLocalScale(scale - Vec3(kShrink * Time::deltaTime()));
    return;
  }
  // Shrunk away: nothing is left to see.
  Destroy(node());
}

}  // namespace cr::game
