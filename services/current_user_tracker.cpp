/*
 * Picks one skeleton as the current user and keeps that choice in process-wide slots, which the
 * static getters read without needing a tracker object. The component's job is to connect the
 * manager's skeleton event to OnSkeletonFrame. Awake settles which tracker is the registered one
 * before Start makes it persistent and subscribes.
 */
#include "services/current_user_tracker.h"

#include "services/velkora_manager.h"

namespace cr {
namespace {

struct Slots {
  int currentUser = 0;
  std::shared_ptr<velkora::Skeleton> currentSkeleton;
  Ref<CurrentUserTracker> instance;
  bool subscribed = false;
};

Slots& State() {
  static Slots slots;
  return slots;
}

}  // namespace

int CurrentUserTracker::CurrentUser() { return State().currentUser; }

std::shared_ptr<velkora::Skeleton> CurrentUserTracker::CurrentSkeleton() {
  return State().currentSkeleton;
}

CurrentUserTracker& CurrentUserTracker::Instance() {
  if (auto* found = State().instance.Get()) return *found;
  auto& tracker = FindOrCreateSingleton<CurrentUserTracker>(true);
  State().instance = Ref<CurrentUserTracker>(&tracker);
  return tracker;
}

void CurrentUserTracker::OnSkeletonFrame(const velkora::SkeletonData* data) {
  Slots& s = State();
  if (data == nullptr || data->NumUsers() == 0) {
    s.currentUser = 0;
    s.currentSkeleton = nullptr;
    return;
  }
  // With user 3 current, a frame holding 5 and 3 keeps 3. If the next frame holds only 5, the
  // lookup gives null, the id drops to 0 and the code below takes 5 at once. The skeleton is
  // fetched anew each time so that it matches the latest data.
  if (s.currentUser != 0) {
    s.currentSkeleton = data->GetSkeletonByID(s.currentUser);
    if (s.currentSkeleton == nullptr) s.currentUser = 0;
    if (s.currentUser != 0) return;
  }
  // front() needs a non-empty list, hence the early return for zero users above.
  s.currentSkeleton = data->Skeletons().front();
  s.currentUser = s.currentSkeleton ? s.currentSkeleton->ID() : 0;
}

void CurrentUserTracker::ResetForTests() {
  Slots& s = State();
  s.currentUser = 0;
  s.currentSkeleton = nullptr;
  s.instance = {};
  // The tracking manager's test reset empties its events: subscribe again next start.
  s.subscribed = false;
}

void CurrentUserTracker::Awake() {
  CurrentUserTracker* known = State().instance.Get();
  if (known == nullptr) {
    State().instance = Ref<CurrentUserTracker>(this);
  } else if (known != this) {
    Destroy(this);
  }
}

void CurrentUserTracker::Start() {
  if (IsDestroying()) return;  // a later copy, on its way out
  engine().DontDestroyOnLoad(node());
  // The manager's events are static and outlive pauses and restarts of the runtime, so
  // the tracker subscribes once and never unsubscribes.
  if (!State().subscribed) {
    State().subscribed = true;
    // The delegate's target is the static slots, not this tracker, so it stays valid after the
    // tracker is destroyed.
    VelkoraManager::onSkeletonTrackerUpdate +=
        Delegate<void(const std::shared_ptr<velkora::SkeletonData>&)>::FromCallable(
            &State(), [](const std::shared_ptr<velkora::SkeletonData>& data) {
              OnSkeletonFrame(data.get());
            });
  }
}

void CurrentUserTracker::OnDestroy() {
  // A surplus copy is destroyed too, and it must not clear the reference to the tracker that
  // stays.
  if (State().instance.Get() == this) State().instance = {};
}

}  // namespace cr
