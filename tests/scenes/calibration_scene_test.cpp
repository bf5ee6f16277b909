// The calibration room loads with every part wired, even before any tracking engine answers.

#include "scenes/calibration_scene.h"

#include <gtest/gtest.h>

#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "platform/engine/engine.h"
#include "platform/render/ui.h"
#include "scenes/register.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"
#include "tests/support/tracking_statics.h"

namespace scenes {
namespace {

// Loads the calibration scene in a real engine, runs five frames and reads back the status text,
// the figure's joint nodes and the calibration time. The tracking and calibration statics outlive
// an engine, so the helper clears them before the engine is made and again once it is gone.
void ResetStatics() {
  cr::testing::ResetTrackingStatics();
  cr::TPoseCalibration::ResetForTests();
  cr::TPoseCalibrationUI::ResetForTests();
  cr::CalibrationInfo::ResetForTests();
}

TEST(CalibrationSceneTest, LoadsWithTheFeedbackShownAndTheFigureBuilt) {
  ResetStatics();
  {
    // The inner block ends the engine, and the scene with it, before the second reset.
    cr::Engine engine;
    RegisterAll(engine.scenes());
    engine.LoadScene(CalibrationScene::kName);
    for (int i = 0; i < 5; ++i) engine.RunFrame(1.0 / 60.0);

    cr::Node* status = engine.Find("CalibrationStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetComponent<cr::UIText>()->text, "Stand in T-pose for calibration");
    auto* avatar = cr::FindObjectOfType<cr::SkeletonAvatar>();
    ASSERT_NE(avatar, nullptr);
    for (auto joint : cr::SkeletonAvatar::kJoints) EXPECT_NE(avatar->JointNode(joint), nullptr);
    EXPECT_EQ(cr::TPoseCalibration::Instance()->calibrationTime,
              CalibrationScene::kCalibrationTime);
    // Loading and idling must not count as a calibration.
    EXPECT_FALSE(cr::CalibrationInfo::Calibrated());
  }
  ResetStatics();
}

}  // namespace
}  // namespace scenes
