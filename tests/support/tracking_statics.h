#pragma once
// The tracking services keep process-wide state: the runtime, the manager's slots and
// events, the start-up exchange, the current user and the granted permissions. Tests that
// run a tracking manager start from all of it cleared and clear it again at the end.

#include "platform/android/android.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "tracking/runtime/velkora.h"

namespace cr::testing {

inline void ResetTrackingStatics() {
  velkora::Velkora::Reset();
  VelkoraManager::ResetForTests();
  VelkoraLoader::ResetForTests();
  CurrentUserTracker::ResetForTests();
  android::Permission::Reset();
}

// After the engine (and with it the manager) is gone: waits for the stand-in start-up's
// answer threads, lets it read its settings from the environment again, and clears the state.
inline void EndTrackingStartUp() {
  android::Java::StopAnswerThreads();
  android::ResetSettings();
  ResetTrackingStatics();
}

}  // namespace cr::testing
