#include "services/current_user_tracker.h"

namespace cr {

int CurrentUserTracker::CurrentUser() { return currentUser_; }

void CurrentUserTracker::OnSkeletonFrame(const velkora::SkeletonData* data) {
  if (data == nullptr || data->NumUsers() == 0) {
    currentUser_ = 0;
    return;
  }
  if (currentUser_ != 0 && data->GetSkeletonByID(currentUser_)) return;
  const auto& first = data->Skeletons().front();
  currentUser_ = first ? first->ID() : 0;
}

void CurrentUserTracker::ResetForTests() { currentUser_ = 0; }

}  // namespace cr
