#pragma once
// A whole level run keeps process-wide state beyond the tracking services': the current
// user and calibration, the game's mode and its class-wide game state, the stand-in start-up
// and the development options. Scenarios that run the program's level start from all of it
// cleared and clear it again at the end.

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "game/game_logic.h"
#include "platform/android/android.h"
#include "scenes/dev_driver.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "shell/game_version.h"
#include "tracking/runtime/velkora.h"

namespace cr::testing {

inline void ResetLevelStatics() {
  velkora::Velkora::Reset();
  VelkoraManager::ResetForTests();
  VelkoraLoader::ResetForTests();
  CurrentUserTracker::ResetForTests();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
  GameVersion::ResetForTests();
  game::GameLogic::ResetClassWide();
  android::ResetSettings();
  android::Java::StopAnswerThreads();
  scenes::CurrentDevOptions() = {};
}

}  // namespace cr::testing
