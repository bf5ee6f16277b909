/*
 * Feeds small hand-made joints and frames to the VelkoraUtils conversions and compares the results
 * with literal values. Rotations are compared through two helpers, one that wraps a matrix in a
 * joint and one that compares quaternions up to sign. The frame tests check the raw bytes, the
 * finished picture or both, including input that must give no picture. No tracking manager is
 * created here, so the joint lookup runs without a sensor.
 */
#include "services/velkora_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "platform/core/log.h"

namespace cr {
namespace {

using velkora::JointType;

// The nine values run row by row, so the Z column that the rotation tests rely on is elements 2, 5
// and 8.
velkora::Joint WithMatrix(const std::array<float, 9>& m) {
  velkora::Joint joint;
  joint.orient = velkora::Orientation(m);
  return joint;
}

// A quaternion and its negation are the same rotation, hence the inner abs: a dot product of -1
// passes like 1. Both must have unit length; rotations 90 degrees apart give about 0.707 and fail.
bool SameRotation(const Quat& a, const Quat& b) {
  return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-5f;
}

TEST(VelkoraUtilsTest, OrientationMatricesBecomeLookRotations) {
  const std::array<float, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(SameRotation(VelkoraUtils::ToQuaternion(WithMatrix(identity)), kIdentity));
  EXPECT_TRUE(SameRotation(VelkoraUtils::ToQuaternionMirrored(WithMatrix(identity)), kIdentity));
  // A joint turned 90 degrees about Y: its Z column points along +X.
  const std::array<float, 9> turned{0, 0, 1, 0, 1, 0, -1, 0, 0};
  EXPECT_TRUE(
      SameRotation(VelkoraUtils::ToQuaternion(WithMatrix(turned)), AngleAxis(90, Vec3(0, 1, 0))));
  // Mirrored, the same joint faces the other way round the vertical.
  EXPECT_TRUE(SameRotation(VelkoraUtils::ToQuaternionMirrored(WithMatrix(turned)),
                           AngleAxis(90, Vec3(0, 1, 0))));
  // A Z column shorter than 0.01 gives the identity in the mirrored form.
  const std::array<float, 9> degenerate{1, 0, 0.005f, 0, 1, 0, 0, 0, 0.005f};
  // The Z column here is (0.005, 0, 0.005), about 0.0071 long, so it falls under the limit
  // although it is not zero.
  EXPECT_TRUE(SameRotation(VelkoraUtils::ToQuaternionMirrored(WithMatrix(degenerate)), kIdentity));
}

TEST(VelkoraUtilsTest, MirrorAndBoneTables) {
  struct Case {
    JointType joint;
    std::optional<JointType> partner;
  };
  const Case cases[] = {
      {JointType::LeftElbow, JointType::RightElbow},
      {JointType::RightAnkle, JointType::LeftAnkle},
      {JointType::LeftFingertip, JointType::RightFingertip},
      {JointType::LeftHand, std::nullopt},
      {JointType::RightCollar, std::nullopt},
      {JointType::LeftFoot, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VelkoraUtils::MirrorPartner(c.joint), c.partner) << static_cast<int>(c.joint);
    // Without a depth sensor nothing is swapped.
    EXPECT_EQ(VelkoraUtils::TryGetMirrored(c.joint), c.joint);
  }
  EXPECT_EQ(VelkoraUtils::ToHumanoidBone(JointType::LeftShoulder), HumanoidBone::LeftUpperArm);
  // The two naming schemes are one bone apart: the collar joint drives the humanoid shoulder, and
  // the shoulder joint drives the upper arm.
  EXPECT_EQ(VelkoraUtils::ToHumanoidBone(JointType::LeftCollar), HumanoidBone::LeftShoulder);
  EXPECT_EQ(VelkoraUtils::ToHumanoidBone(JointType::Waist), HumanoidBone::Hips);
  EXPECT_THROW(VelkoraUtils::ToHumanoidBone(JointType::None), std::out_of_range);
}

TEST(VelkoraUtilsTest, UserLabelsIndexTheColourListAlphaFirst) {
  velkora::UserFrame frame(1, 3, 1, 0, {0, 2, 1});
  // With an empty colour list, label 0 comes out clear, 2 opaque blue and 1 opaque green, four
  // bytes per pixel.
  const auto bytes = VelkoraUtils::UserLabelBytes(frame, {});
  const std::vector<uint8_t> expected{0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0};
  EXPECT_EQ(bytes, expected);

  auto image = VelkoraUtils::ToImage(frame, {});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->format(), TextureFormat::ARGB32);
  EXPECT_EQ(image->width(), 3);
  EXPECT_EQ(image->GetPixel32(1, 0), (Color32{0, 0, 255, 255}));

  // A label past the end of the list is an error: logged, no picture.
  LogCapture log;
  // Two colours cover labels 0 and 1, which makes label 2 the first one past the end.
  const Color32 two[] = {{1, 1, 1, 255}, {2, 2, 2, 255}};
  velkora::UserFrame bad(1, 2, 2, 0, {1, 2});
  EXPECT_EQ(VelkoraUtils::ToImage(bad, two), nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{"User label 2 has no colour in a list of 2"});
}

TEST(VelkoraUtilsTest, DepthGreyFollowsTheContrastDivisor) {
  struct Case {
    float contrast;
    uint8_t grey;
  };
  velkora::DepthFrame frame(1, 1, 1, 0, {1000});
  // The greys fit a divisor of 256 - 255 * contrast: 1000 / 256 gives 3, a divisor near 128 gives
  // 7, and a divisor of 1 leaves 1000, whose low byte is 232.
  for (Case c : {Case{0.0f, 3}, Case{1.0f, 232}, Case{0.5f, 7}}) {
    const auto bytes = VelkoraUtils::DepthGreyBytes(frame, c.contrast);
    EXPECT_EQ(bytes, std::vector<uint8_t>(3, c.grey)) << "contrast " << c.contrast;
  }
  // A contrast past 1 makes a divisor of zero: black rather than a division fault.
  EXPECT_EQ(VelkoraUtils::DepthGreyBytes(frame, 256.0f / 255.0f), std::vector<uint8_t>(3, 0));
}

TEST(VelkoraUtilsTest, ColourFramesSwapToRedGreenBlue) {
  velkora::Color3 pixel;
  pixel.blue = 10;
  pixel.green = 20;
  pixel.red = 30;
  velkora::ColorFrame frame(1, 2, 1, 0, {pixel, pixel});
  auto image = VelkoraUtils::ToImage(frame);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->format(), TextureFormat::RGB24);
  // Three different channel values make any wrong order show, and the second pixel checks the step
  // from one pixel to the next.
  EXPECT_EQ(image->GetPixel32(0, 0), (Color32{30, 20, 10, 255}));
  EXPECT_EQ(image->GetPixel32(1, 0), (Color32{30, 20, 10, 255}));
}

}  // namespace
}  // namespace cr
