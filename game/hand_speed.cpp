/*
 * Measures how far a hand moved between two updates by leaving a marker node at its last position.
 * Start makes sure there is a marker, and each update reads the distance before moving the marker
 * up.
 */
#include "game/hand_speed.h"

#include "platform/engine/engine.h"

namespace cr::game {
namespace {

// The probe's memory of the previous position: the scene's node, or a new one at the hand.
void EnsurePoint(Behaviour& probe, Ref<Node>& point, const char* name) {
  if (point) return;
  Node& created = probe.node().engine().CreateNode(name);
  created.transform().SetPosition(probe.transform().position());
  point = Ref<Node>(&created);
}

}  // namespace

void HandSpeed::Start() { EnsurePoint(*this, HandPoint, "HandPoint"); }

void HandSpeed::Update() {
  Node* previous = HandPoint.Get();
  if (previous == nullptr) return;
  const Vec3 now = transform().position();
  // The marker must still stand at the old position here: a hand going from x 1.00 to 1.05 reads
  // 0.05.
  SpeedVector = now - previous->transform().position();
  speed = Magnitude(SpeedVector);
  previous->transform().SetPosition(now);
}

void SpeedOfHand::Start() { EnsurePoint(*this, LastPoint, "LastPoint"); }

void SpeedOfHand::FixedUpdate() {
  Node* previous = LastPoint.Get();
  if (previous == nullptr) return;
  const Vec3 now = transform().position();
  speedOfHand = Distance(now, previous->transform().position());
  previous->transform().SetPosition(now);
}

}  // namespace cr::game
