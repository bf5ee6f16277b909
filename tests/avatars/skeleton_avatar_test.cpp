/*
 * Runs SkeletonAvatar through engine frames and checks where its joints, bones, hand positions and
 * pivot offset end up. A test builds the avatar with its settings, then Frame hands a skeleton to
 * CurrentUserTracker before running the engine, so the avatar works on that skeleton in the same
 * frame. A calibration is not acted out: the tests raise onSuccess themselves and run two more
 * frames for the offset to change. The calibration classes and the tracker hold static state,
 * which is reset around each test.
 */
#include "avatars/skeleton_avatar.h"

#include <gtest/gtest.h>

#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "services/current_user_tracker.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

using testing::JointOf;
using velkora::JointType;

constexpr double kFrame = 1.0 / 60.0;

class SkeletonAvatarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CalibrationInfo::ResetForTests();
    CurrentUserTracker::ResetForTests();
    TPoseCalibration::ResetForTests();
    calibration = &engine.CreateNode("Calibration").AddComponent<TPoseCalibration>();
  }
  void TearDown() override {
    CalibrationInfo::ResetForTests();
    CurrentUserTracker::ResetForTests();
    TPoseCalibration::ResetForTests();
  }
  // Call this before the first Frame, so that the settings are in place when the component first
  // runs. The start point has different Y and Z values, so a mix-up of the two axes shows in the
  // checks.
  SkeletonAvatar& Make(bool rotate180, bool withHead = false) {
    auto& node = engine.CreateNode("Avatar");
    auto& avatar = node.AddComponent<SkeletonAvatar>();
    avatar.jointTemplate = Template{"Joint", [](Node&) {}};
    avatar.connectionTemplate = Template{"Bone", [](Node&) {}};
    avatar.rotate180 = rotate180;
    avatar.startPoint = Vec3(0, 1.0f, 0.5f);
    if (withHead) avatar.headTransform = Ref<Node>(&engine.CreateNode("Head"));
    return avatar;
  }
  // The tracker is given a raw pointer, so the container is kept in the fixture and outlives the
  // engine frame that follows.
  void Frame(const velkora::Skeleton& s) {
    data = testing::DataOf({s});
    CurrentUserTracker::OnSkeletonFrame(data.get());
    engine.RunFrame(kFrame);
  }

  Engine engine;
  TPoseCalibration* calibration = nullptr;
  std::shared_ptr<velkora::SkeletonData> data;
};

TEST_F(SkeletonAvatarTest, JointPlacementWithAndWithoutTheHalfTurn) {
  struct Case {
    bool rotate180;
    Vec3 expected;
  };
  // A depth of 1000 sensor units becomes 1 in the scene, and the half turn makes it -1. The start
  // point's Z of 0.5 appears in neither result.
  for (Case c : {Case{true, Vec3(0, 1, -1)}, Case{false, Vec3(0, 1, 1)}}) {
    auto& avatar = Make(c.rotate180);
    velkora::Joint j;
    j.real = {0, 0, 1000};
    const Vec3 p = avatar.PlaceJoint(j);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5);
    EXPECT_NEAR(p.z, c.expected.z, 1e-5);
  }
}

TEST_F(SkeletonAvatarTest, ConfidenceAboveHalfShowsJointsAndBonesNeedBothEnds) {
  auto& avatar = Make(true);
  auto s = testing::TPoseSkeleton();
  JointOf(s, JointType::LeftElbow).confidence = 0.5f;     // hidden: not above 0.5
  JointOf(s, JointType::RightElbow).confidence = 0.501f;  // shown
  Frame(s);
  ASSERT_NE(avatar.skeletonRoot(), nullptr);
  EXPECT_TRUE(avatar.skeletonRoot()->activeSelf());
  EXPECT_FALSE(avatar.JointNode(JointType::LeftElbow)->activeSelf());
  EXPECT_TRUE(avatar.JointNode(JointType::RightElbow)->activeSelf());
  // Both bones end at the hidden elbow, and one hidden end is enough to hide a bone.
  EXPECT_FALSE(avatar.ConnectionNode(8)->activeSelf());  // LeftShoulder - LeftElbow
  EXPECT_FALSE(avatar.ConnectionNode(9)->activeSelf());  // LeftElbow - LeftWrist
  Node* bone = avatar.ConnectionNode(11);                // RightShoulder - RightElbow
  ASSERT_TRUE(bone->activeSelf());
  // The bone sits at its first joint and its Z scale carries its length: 0.27 stands for 270
  // sensor units.
  EXPECT_NEAR(bone->transform().localScale().z, 0.27f, 1e-4);
  EXPECT_EQ(bone->transform().position(),
            avatar.JointNode(JointType::RightShoulder)->transform().position());
}

TEST_F(SkeletonAvatarTest, HandSlotsFollowAndKeepTheirLastValues) {
  Make(false);
  auto s = testing::TPoseSkeleton();
  Frame(s);
  const Vec3 left = SkeletonAvatar::leftHandPos;
  EXPECT_NEAR(left.x, -0.78f, 1e-5);
  // Without confidence the hand must not be followed. Its X is moved to 0 as well, so a slot that
  // still followed would no longer read -0.78.
  for (auto& joint : s.Joints()) joint.confidence = 0;
  JointOf(s, JointType::LeftHand).real.x = 0;
  Frame(s);
  EXPECT_EQ(SkeletonAvatar::leftHandPos, left);
}

TEST_F(SkeletonAvatarTest, OffsetTwoFramesAfterSuccessPinsTheWaistToStartPoint) {
  auto& avatar = Make(true, /*withHead=*/true);
  // A non-zero X shows that the new offset replaces the old one instead of adding to it. The same
  // 0.3 is subtracted from basePivot below, because that pivot was still computed with the old
  // offset.
  avatar.basePivotOffset = Vec3(0.3f, 0, 0);
  auto s = testing::TPoseSkeleton();
  Frame(s);
  calibration->onSuccess(Quat(1, 0, 0, 0));  // starts CalculateOffset
  Frame(s);
  Frame(s);
  const Vec3 offset = avatar.basePivotOffset;
  EXPECT_FLOAT_EQ(offset.x, 0.0f);
  // The waist as placed in the last frame before the change lies at startPoint's Y and Z.
  const Vec3 waist = avatar.basePivot() - Vec3(0.3f, 0, 0) + offset;
  EXPECT_NEAR(waist.y, avatar.startPoint.y, 1e-5);
  EXPECT_NEAR(waist.z, avatar.startPoint.z, 1e-5);
}

// Followed, the waist stays at the start point's height and depth until a calibration
// anchors the figure; from then on the figure moves with the player.
TEST_F(SkeletonAvatarTest, FollowedStartPointHoldsTheWaistUntilTheAnchoring) {
  auto& avatar = Make(true, /*withHead=*/true);
  avatar.followStartPointUntilCalibrated = true;
  auto s = testing::TPoseSkeleton();
  auto waistAt = [&] { return avatar.JointNode(JointType::Waist)->transform().position(); };
  // Two depths a metre apart must give the same waist position, which shows that the sensor's
  // depth has no effect yet.
  for (float depth : {2500.0f, 3500.0f}) {
    JointOf(s, JointType::Waist).real.z = depth;
    Frame(s);
    EXPECT_NEAR(waistAt().y, avatar.startPoint.y, 1e-5) << depth;
    EXPECT_NEAR(waistAt().z, avatar.startPoint.z, 1e-5) << depth;
  }
  calibration->onSuccess(Quat(1, 0, 0, 0));
  Frame(s);
  Frame(s);
  ASSERT_TRUE(avatar.anchored());
  // With the half turn, moving away from the sensor lowers Z, so 1000 units further gives
  // startPoint.z - 1.
  JointOf(s, JointType::Waist).real.z += 1000;  // a metre further from the sensor
  Frame(s);
  EXPECT_NEAR(waistAt().z, avatar.startPoint.z - 1.0f, 1e-4);
}

}  // namespace
}  // namespace cr
