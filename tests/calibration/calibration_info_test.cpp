/*
 * Checks what CalibrationInfo stores when a calibration succeeds: sensor orientation, torso
 * position and floor height. Input comes from the current skeleton in CurrentUserTracker and the
 * floor plane of a user frame. Some tests call OnCalibrationSuccess directly, while the last one
 * raises the calibration's event. The results are static, so they are reset around each test.
 */
#include "calibration/calibration_info.h"

#include <gtest/gtest.h>

#include "calibration/t_pose_calibration.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

using testing::JointOf;
using velkora::JointType;

class CalibrationInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CalibrationInfo::ResetForTests();
    CurrentUserTracker::ResetForTests();
  }
  void TearDown() override {
    CalibrationInfo::ResetForTests();
    CurrentUserTracker::ResetForTests();
  }
  // Both flags are set before the frame that runs Start, so the component starts with the wanted
  // settings.
  CalibrationInfo& Make(bool useOrientation, bool trackFloor) {
    auto& info = engine.CreateNode("CalibrationInfo").AddComponent<CalibrationInfo>();
    info.useCalibrationSensorOrientation = useOrientation;
    info.trackFloorHeight = trackFloor;
    engine.RunFrame(1.0 / 60);  // Start
    return info;
  }
  // The container is stored in data_ because the tracker got a raw pointer and the tests use the
  // skeleton after this method returns.
  void CurrentSkeleton(velkora::Skeleton s) {
    auto data = testing::DataOf({s});
    CurrentUserTracker::OnSkeletonFrame(data.get());
    data_ = data;
  }

  Engine engine;
  std::shared_ptr<velkora::SkeletonData> data_;
};

TEST_F(CalibrationInfoTest, UprightTorsoGivesIdentityAndTorsoPositionWithoutX) {
  auto& info = Make(true, false);
  auto s = testing::TPoseSkeleton();
  // The neck is straight above the torso, so there is no tilt to correct. The X of 100 is there to
  // be dropped: {100, -200, 2000} is stored as (0, -0.2, 2).
  JointOf(s, JointType::Torso).real = {100, -200, 2000};
  JointOf(s, JointType::Neck).real = {100, 100, 2000};
  CurrentSkeleton(s);
  info.OnCalibrationSuccess();
  EXPECT_TRUE(CalibrationInfo::Calibrated());
  const Quat q = CalibrationInfo::SensorOrientation();
  EXPECT_NEAR(q.w, 1.0f, 1e-6);
  const Vec3 torso = CalibrationInfo::TorsoCalibrationPos();
  EXPECT_FLOAT_EQ(torso.x, 0.0f);
  EXPECT_NEAR(torso.y, -0.2f, 1e-5);
  EXPECT_NEAR(torso.z, 2.0f, 1e-5);
}

TEST_F(CalibrationInfoTest, FloorHeightFromTheUserFramesFloorPlane) {
  auto& info = Make(true, true);
  CurrentSkeleton(testing::TPoseSkeleton());
  struct Case {
    velkora::Vector3 normal;
    float expected;
  };
  // A normal shorter than 0.1 is ignored and keeps the last height.
  for (Case c : {Case{{0, 1, 0}, 1.2f}, Case{{0, 0.05f, 0}, 1.2f}}) {
    auto frame = std::make_shared<velkora::UserFrame>(1, 1, 0, 0);
    // A floor point at Y -1200 under a vertical normal means the sensor is 1.2 above the floor.
    frame->SetFloor({0, -1200, 2000}, c.normal);
    VelkoraManager::onUserTrackerUpdate(frame);
    info.OnCalibrationSuccess();
    EXPECT_NEAR(CalibrationInfo::FloorHeight(), c.expected, 1e-5);
  }
}

TEST_F(CalibrationInfoTest, WithoutCalibrationOrientationNothingEverChanges) {
  // The calibration must exist before Make runs the engine frame, so that it is there when
  // CalibrationInfo starts.
  auto& calibrationNode = engine.CreateNode("Calibration");
  auto& calibration = calibrationNode.AddComponent<TPoseCalibration>();
  Make(false, true);
  calibration.onSuccess(Quat(1, 0, 0, 0));
  EXPECT_FALSE(CalibrationInfo::Calibrated());
  EXPECT_FLOAT_EQ(CalibrationInfo::FloorHeight(), 1.0f);
  EXPECT_EQ(CalibrationInfo::TorsoCalibrationPos(), Vec3(0, 0, 2.5f));
  // The fixture's TearDown does not reset TPoseCalibration, so the test that creates one does it
  // here.
  TPoseCalibration::ResetForTests();
}

}  // namespace
}  // namespace cr
