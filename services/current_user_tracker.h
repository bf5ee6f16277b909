#pragma once
// The one tracked user the whole game follows (0 for none). The choice is sticky: a user
// stays current while the sensor keeps reporting it; when it is lost, the first remaining
// user takes its place in the same frame.

#include "platform/engine/engine.h"
#include "tracking/model/containers.h"

namespace cr {

class CurrentUserTracker : public Behaviour {
 public:
  CR_TYPE_NAME(CurrentUserTracker)

  static int CurrentUser();

  // Chooses the current user from one skeleton frame (null: no data).
  static void OnSkeletonFrame(const velkora::SkeletonData* data);

  // Forgets the choice (a new engine in tests; the slot is process-wide).
  static void ResetForTests();

 private:
  static inline int currentUser_ = 0;
};

}  // namespace cr
