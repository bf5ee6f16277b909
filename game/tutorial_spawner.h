#pragma once
// The tutorial's portal. The player opens it by touching it with a hand (a solid contact
// in any mode, a trigger overlap only with the sensor) or by resting the gaze on it, which
// sets `activated`; the tutorial then releases its enemies through it with SpawnMob, each
// release flashing portalFX for a second.

#include "platform/engine/behaviour.h"
#include "platform/engine/routine.h"
#include "platform/engine/template.h"

namespace cr::game {

class TutorialSpawner : public Behaviour {
  CR_TYPE_NAME(TutorialSpawner)
 public:
  static constexpr float kFlashSeconds = 1;

  bool activated = false;
  Ref<Node> portalFX;

  // Counts the new enemy as alive, flashes the portal and places a copy of `enemy` at the
  // portal's position and rotation.
  Node& SpawnMob(const Template& enemy);

  void OnCollisionStay(const Collision& collision) override;
  void OnTriggerStay(ColliderBase& other) override;

 private:
  Routine HideFlash();
};

// A post within the player's reach that stands for the portal far down the road: a touch
// of it counts as a touch of the portal, by the same rules, while the portal's own collider
// is on (once the tutorial switched it off, touching the post does nothing either).
class TutorialPortalPost : public Behaviour {
  CR_TYPE_NAME(TutorialPortalPost)
 public:
  Ref<TutorialSpawner> portal;

  void OnCollisionStay(const Collision& collision) override;
  void OnTriggerStay(ColliderBase& other) override;

 private:
  TutorialSpawner* Open() const;
};

}  // namespace cr::game
