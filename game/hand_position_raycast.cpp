/*
 * Sets a carried tower down once its hand has stayed still over the ground. Each frame Update
 * looks up the carrier and its tower, moves the probe, casts down and then lets the tower unfold,
 * restarts the wait or calls SetDown. All of this turns on putTimer, which runs from resetTimer
 * down to zero and is refilled by whatever breaks the wait. SetDown also gives the carrier its
 * flags back, so the next frame finds no tower to place.
 */
#include "game/hand_position_raycast.h"

#include "game/hand_speed.h"
#include "game/tower_enabled.h"
#include "game/tower_marks.h"
#include "game/tower_up.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"

namespace cr::game {

void HandPositionRaycast::Start() {
  // Keeps the full wait before Update starts counting putTimer down: a start value of 2 makes each
  // later refill 2 s as well.
  resetTimer = putTimer;
  if (!audioSource) audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
}

TowerUp* HandPositionRaycast::Carrier() const {
  Node* hand = Hand.Get();
  if (hand == nullptr) return nullptr;
  if (auto* carrier = hand->GetComponent<TowerUp>()) return carrier;
  return hand->GetComponentInChildren<TowerUp>(true);
}

// A missing hand or probe gives 0, which Update takes as a still hand.
float HandPositionRaycast::HandSpeedNow() const {
  Node* hand = Hand.Get();
  const auto* probe = hand ? hand->GetComponentInParent<HandSpeed>() : nullptr;
  return probe ? probe->speed : 0.0f;
}

void HandPositionRaycast::StopSound() {
  if (AudioSource* sound = audioSource.Get(); sound && sound->isPlaying()) sound->Stop();
}

void HandPositionRaycast::Lost() {
  HandIsMoving = false;
  putTimer = resetTimer;
}

void HandPositionRaycast::Update() {
  // A hand the sensor has lost is not held still: nothing is set down until it is seen
  // again, and its still time starts afresh then.
  if (Node* hand = Hand.Get(); hand && !hand->activeInHierarchy()) {
    foundSomething = false;
    Lost();
    StopSound();
    return;
  }
  TowerUp* carrier = Carrier();
  Node* tower = carrier && !carrier->AllowedToPickUp ? carrier->Tower.Get() : nullptr;
  if (tower) {
    if (Node* point = PointForTower.Get()) {
      transform().SetPosition(point->transform().position() + Vec3(0, kAbovePoint, 0));
    }
    PutTowerDown = true;
  }
  RaycastHit hit;
  if (!Physics::SphereCast(transform().position(), kProbeRadius, kDown, hit, physics::kInfinity,
                           kMask, QueryTriggers::Ignore)) {
    Lost();
    return;
  }
  if (hit.distance >= kReach || !hit.node || !hit.node->CompareTag("Ground")) {
    foundSomething = false;
    Lost();
    StopSound();
    return;
  }
  foundSomething = true;
  if (tower) {
    const bool moving = HandSpeedNow() > kStill;
    if (putTimer > 0) {
      // The pose is tied to the timer, not to the clock: 0.7 s left gives 0, 0.35 s gives 0.5 and
      // an empty timer 1. A refill therefore also takes the model back to an earlier pose.
      auto* model = tower->GetComponentInChildren<AnimationController>();
      if (model && model->HasState("StartFight")) {
        model->Play("StartFight", 1 - putTimer / kUnfoldTime);
      }
      putTimer -= Time::deltaTime();
      AudioSource* sound = audioSource.Get();
      if (sound && !sound->isPlaying()) sound->Play();
      if (moving) StopSound();
      tower->transform().SetPositionAndRotation(hit.point, kIdentity);
      const auto* sign = tower->GetComponent<TowerTouchingSomething>();
      // Checked after the countdown, so a touch cancels this frame's step as well.
      if (sign && sign->touching) putTimer = resetTimer;
    } else {
      SetDown(*carrier, *tower, hit.point);
    }
    if (moving) putTimer = resetTimer;
  }
  HandIsMoving = true;
}

void HandPositionRaycast::SetDown(TowerUp& carrier, Node& tower, Vec3 at) {
  if (auto* model = tower.GetComponentInChildren<AnimationController>()) {
    if (model->HasState("IdleFIght")) model->Play("IdleFIght", 0.0f);
    model->SetEnabled(false);
  }
  foundSomething = false;
  auto* shop = tower.GetComponent<TowerEnabled>();
  if (shop) shop->SetEnabled(true);
  // Out of the hand before it is placed, so that later moves of the hand no longer carry it along.
  tower.transform().SetParent(static_cast<Node*>(nullptr));
  tower.transform().SetPositionAndRotation(at, kIdentity);
  SetLayerBelow(tower, kPlacedLayer);
  carrier.AllowedToPickUp = true;
  carrier.carrying_ = false;
  if (shop) shop->enable = true;
  putTimer = resetTimer;
  StopSound();
  Log("tower set down at {:.2f},{:.2f}", at.x, at.z);
}

}  // namespace cr::game
