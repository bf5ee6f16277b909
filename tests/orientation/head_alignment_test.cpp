// The head rig's yaw correction at calibration and the camera-joint alignment.

#include <gtest/gtest.h>

#include "calibration/t_pose_calibration.h"
#include "orientation/cam_rotation.h"
#include "orientation/head_rotation_setter.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "services/current_user_tracker.h"
#include "shell/game_version.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

using testing::JointOf;
using velkora::JointType;

constexpr double kFrame = 1.0 / 60.0;

TEST(HeadRotationSetterTest, GazeAtThirtyAndBodyAtTenTurnsTheCorrectionByMinusTwenty) {
  // The calibration keeps static state, so it is cleared on both sides of the test. The inner
  // block destroys the engine and its components before the second reset.
  TPoseCalibration::ResetForTests();
  {
    Engine engine;
    auto& calibration = engine.CreateNode("Calibration").AddComponent<TPoseCalibration>();
    Node& basis = engine.CreateNode("HeadBasis");
    Node& correction = basis.CreateChild("YCorrection");
    Node& gaze = correction.CreateChild("Gaze");
    // The parents are still unrotated, so this local yaw of 30 is also the gaze's world yaw.
    gaze.transform().SetLocalRotation(Euler(0, 30, 0));
    auto& setter = engine.CreateNode("HeadRotationSetter").AddComponent<HeadRotationSetter>();
    setter.headBasisTransform = Ref<Node>(&basis);
    setter.yAxisCorrectionTransform = Ref<Node>(&correction);
    setter.gazeDirectionTransform = Ref<Node>(&gaze);
    // A frame runs before the event is raised, which gives the components their start.
    engine.RunFrame(kFrame);

    calibration.onSuccess(Euler(0, 10, 0));
    // The body faces 10 and the gaze 30, so the correction above the gaze has to turn by 10 - 30 =
    // -20.
    const Quat expected = Euler(0, -20, 0);
    EXPECT_LT(Angle(correction.transform().localRotation(), expected), 1e-3f);
    // The gaze now points where the body faces.
    EXPECT_NEAR(DeltaAngle(0, EulerAngles(gaze.transform().rotation()).y), 10, 1e-3f);
  }
  TPoseCalibration::ResetForTests();
}

// The user tracker, the calibration, the camera-joint decision and the platform are all static.
// Resetting them before and after each test keeps one test's decision from reaching the next.
class CamRotationTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    CurrentUserTracker::ResetForTests();
    TPoseCalibration::ResetForTests();
    CamRotation::ResetForTests();
    GameVersion::ResetForTests();
  }
  CamRotation& Make() {
    auto& cam = engine.CreateNode("CamRotation").AddComponent<CamRotation>();
    cam.vrCamera = Ref<Node>(&engine.CreateNode("VRCamera"));
    return cam;
  }
  // The tracker gets a raw pointer, so the data is held in a member that outlives the frame, until
  // the next call replaces it.
  void Frame(const velkora::Skeleton& s) {
    data = testing::DataOf({s});
    CurrentUserTracker::OnSkeletonFrame(data.get());
    engine.RunFrame(kFrame);
  }
  // The camera joint travels in the JointType::None slot. Its matrix is the identity except for
  // the middle diagonal element, so yLength sets the length of the Y axis: 1 is a proper rotation,
  // 0.85 is not.
  static velkora::Skeleton WithCameraJoint(float confidence, float yLength) {
    auto s = testing::TPoseSkeleton();
    auto& camera = JointOf(s, JointType::None);
    camera.confidence = confidence;
    camera.orient = velkora::Orientation({1, 0, 0, 0, yLength, 0, 0, 0, 1});
    return s;
  }

  Engine engine;
  std::shared_ptr<velkora::SkeletonData> data;
};

TEST_F(CamRotationTest, CameraJointDecisionIsMadeOncePerProcess) {
  struct Case {
    float confidence;
    float yLength;
    bool with;
  };
  // Only a joint that is both confident and of unit length counts as present: zero confidence
  // fails the first case's twin, and a Y axis of 0.85 fails despite full confidence.
  for (Case c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0.85f, false}}) {
    Reset();
    LogCapture log;
    CamRotation& cam = Make();
    engine.RunFrame(kFrame);  // no current user: nothing decided
    EXPECT_FALSE(CamRotation::versionChecked);
    Frame(WithCameraJoint(c.confidence, c.yLength));
    EXPECT_TRUE(CamRotation::versionChecked);
    EXPECT_EQ(CamRotation::cameraJointVersion, c.with);
    EXPECT_TRUE(
        log.Contains(c.with ? "VERSION with camera joint" : "VERSION without camera joint"));
    // A later, confident camera joint does not change the decision.
    Frame(WithCameraJoint(1, 1));
    EXPECT_EQ(CamRotation::cameraJointVersion, c.with);
    // Two frames with a user have passed but one line may be logged. The texts do not contain each
    // other, so the sum counts no line twice.
    EXPECT_EQ(log.Count("VERSION with camera joint") + log.Count("VERSION without camera joint"),
              1u);
    // The extra frame lets the destruction take effect before the next case makes its own camera.
    Destroy(cam.node());
    engine.RunFrame(kFrame);
  }
}

TEST_F(CamRotationTest, DefaultPlatformTurnsTheCameraHalfARoundFromTheCameraJoint) {
  CamRotation& unset = Make();
  Frame(WithCameraJoint(1, 1));
  EXPECT_EQ(unset.vrCamera->transform().rotation(), kIdentity) << "no platform: no branch acts";

  GameVersion::currentPlatform = Platform::Default;
  CamRotation& cam = Make();
  Frame(WithCameraJoint(1, 1));
  // The joint's orientation is the identity here, so the half turn about Y is all that is left to
  // see.
  EXPECT_LT(Angle(cam.vrCamera->transform().rotation(), Euler(0, 180, 0)), 1e-3f);
}

}  // namespace
}  // namespace cr
