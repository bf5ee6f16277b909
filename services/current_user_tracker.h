#pragma once
// The one tracked user the whole game follows. The choice is sticky: a user stays current
// while the sensor keeps reporting it; when it is lost, the first remaining user takes its
// place in the same frame. The first tracker survives scene changes; a later copy, as a
// reloaded scene brings, removes itself.

#include <memory>

#include "platform/engine/engine.h"
#include "tracking/model/model.h"

namespace cr {

class CurrentUserTracker : public Behaviour {
 public:
  CR_TYPE_NAME(CurrentUserTracker)

  // The current user's id (0 for none) and skeleton. The skeleton belongs to the tracking
  // manager's stored copy of the latest skeleton data.
  static int CurrentUser();
  static std::shared_ptr<velkora::Skeleton> CurrentSkeleton();

  // Finds a tracker in the loaded scenes or creates one on a node "CurrentUserTracker";
  // either way it survives scene changes.
  static CurrentUserTracker& Instance();

  // Chooses the current user from one skeleton frame (null: no data).
  static void OnSkeletonFrame(const velkora::SkeletonData* data);

  // Forgets the choice (a new engine in tests; the slots are process-wide).
  static void ResetForTests();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace cr
