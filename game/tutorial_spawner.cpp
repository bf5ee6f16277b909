/*
 * A hand contact, direct or forwarded by the post, sets `activated`, which nothing here clears
 * again. SpawnMob counts and places an enemy and leaves a routine behind to put the flash out.
 */
#include "game/tutorial_spawner.h"

#include "game/game_logic.h"
#include "game/hand_touch_trigger.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "shell/game_version.h"

namespace cr::game {

Node& TutorialSpawner::SpawnMob(const Template& enemy) {
  GameLogic::enemysAlive += 1;
  if (Node* flash = portalFX.Get()) flash->SetActive(true);
  // Each release hides the flash a second after itself, even if another release came since.
  StartRoutine(HideFlash());
  return Instantiate(enemy, transform().position(), transform().rotation());
}

// With releases at 0 s and 0.6 s, the first routine darkens the flash at 1 s and the second, at
// 1.6 s, finds it already off.
Routine TutorialSpawner::HideFlash() {
  co_await WaitForSeconds(kFlashSeconds);
  if (Node* flash = portalFX.Get()) flash->SetActive(false);
}

void TutorialSpawner::OnCollisionStay(const Collision& collision) {
  if (Node* other = collision.node.Get(); other && other->GetComponent<HandTouchTrigger>()) {
    activated = true;
  }
}

void TutorialSpawner::OnTriggerStay(ColliderBase& other) {
  if (!GameVersion::usedSensaro) return;
  if (other.node().GetComponent<HandTouchTrigger>()) activated = true;
}

// The post calls the portal's handlers directly, so the portal's state has to be tested here: an
// empty reference, a disabled portal, and a missing or disabled collider all give nullptr.
TutorialSpawner* TutorialPortalPost::Open() const {
  TutorialSpawner* target = portal.Get();
  if (target == nullptr || !target->isActiveAndEnabled()) return nullptr;
  const auto* collider = target->GetComponent<Collider>();
  return collider && collider->isActiveAndEnabled() ? target : nullptr;
}

void TutorialPortalPost::OnCollisionStay(const Collision& collision) {
  if (TutorialSpawner* target = Open()) target->OnCollisionStay(collision);
}

void TutorialPortalPost::OnTriggerStay(ColliderBase& other) {
  if (TutorialSpawner* target = Open()) target->OnTriggerStay(other);
}

}  // namespace cr::game
