/*
 * Checks the headset state object without a device: head pose relative to a recentered forward,
 * performance levels and the remotes setting. The pose tests feed a true head rotation in, call
 * for a recenter and read the relative rotation back, so each later step depends on the yaw stored
 * by the recenter before it. Level tests read both the stored value and the log captured around
 * the calls. Remote names are parsed by a static function, whose mask is then handed to a headset.
 */
#include "platform/headset/headset.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"

namespace cr {
namespace {

glm::quat Euler(float pitch, float yaw, float roll) {
  // Yaw about Y, then pitch about X, then roll about Z (head axes).
  return glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)) *
         glm::angleAxis(glm::radians(roll), glm::vec3(0, 0, 1));
}

float PitchDegrees(const glm::quat& q) {
  // Forward is +Z, and a positive turn about X tips it towards -Y, hence the minus sign: a pitch
  // of 10 degrees gives f.y = -0.174 and reads back as 10.
  const glm::vec3 f = q * glm::vec3(0, 0, 1);
  return glm::degrees(std::asin(-f.y));
}

TEST(Headset, RecenterMakesTheCurrentFacingForwardAndKeepsPitch) {
  Headset headset;
  int recentered = 0;
  headset.onRecentered += Delegate<void()>::FromCallable(&recentered, [&] { ++recentered; });
  headset.SetTrueHeadRotation(Euler(10, 30, 0));
  EXPECT_NEAR(Headset::YawDegrees(headset.HeadRotation()), 30.0f, 1e-3f);

  LogCapture log;
  headset.RecenterPose();
  EXPECT_EQ(recentered, 1);
  EXPECT_TRUE(log.Contains("Headset recentered: yaw 30.0 degrees is now forward"));
  EXPECT_NEAR(Headset::YawDegrees(headset.HeadRotation()), 0.0f, 1e-3f);
  EXPECT_NEAR(PitchDegrees(headset.HeadRotation()), 10.0f, 1e-3f);

  // Turning further by 45 degrees reads 45 from the new forward.
  headset.SetTrueHeadRotation(Euler(0, 75, 0));
  EXPECT_NEAR(Headset::YawDegrees(headset.HeadRotation()), 45.0f, 1e-3f);
  // A second recenter replaces the first, it does not add to it.
  headset.RecenterPose();
  // The stored yaw is the whole true yaw of 75, not the 45 read from the previous forward; adding
  // it to the first 30 would give 105.
  EXPECT_NEAR(headset.RecenterYawDegrees(), 75.0f, 1e-3f);
  EXPECT_NEAR(Headset::YawDegrees(headset.HeadRotation()), 0.0f, 1e-3f);
}

TEST(Headset, YawOfKnownOrientations) {
  struct Case {
    float pitch, yaw, roll, expected;
  };
  // At pitch 90 or -90 the forward axis is vertical and has no horizontal part, so yaw must still
  // come out right where forward alone cannot give it.
  for (const Case& c : {Case{0, 0, 0, 0},
                        {0, 90, 0, 90},
                        {0, -90, 0, -90},
                        {0, 180, 0, 180},
                        {45, 60, 20, 60},
                        {90, 40, 0, 40},
                        {-90, -120, 0, -120}}) {
    EXPECT_NEAR(Headset::YawDegrees(Euler(c.pitch, c.yaw, c.roll)), c.expected, 1e-2f)
        << c.pitch << " " << c.yaw << " " << c.roll;
  }
}

TEST(Headset, LevelsAreStoredLoggedAndClamped) {
  Headset headset;
  EXPECT_EQ(headset.CpuLevel(), 1);
  EXPECT_EQ(headset.GpuLevel(), 1);
  struct Case {
    int asked, stored;
    bool warned;
  };
  for (const Case& c :
       {Case{0, 0, false}, {3, 3, false}, {2, 2, false}, {-1, 0, true}, {7, 3, true}}) {
    LogCapture log;
    headset.SetCpuLevel(c.asked);
    headset.SetGpuLevel(c.asked);
    EXPECT_EQ(headset.CpuLevel(), c.stored);
    EXPECT_EQ(headset.GpuLevel(), c.stored);
    EXPECT_TRUE(log.Contains(fmt::format("Headset CPU level {}", c.stored)));
    EXPECT_TRUE(log.Contains(fmt::format("Headset GPU level {}", c.stored)));
    // Both setters get the same value, so a clamped one warns twice: 7 is stored as 3, once for
    // CPU and once for GPU.
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), c.warned ? 2u : 0u) << c.asked;
  }
}

TEST(Headset, NoRemotesUnlessASettingSaysSo) {
  Headset headset;
  EXPECT_EQ(headset.ConnectedControllers(), 0u);
  EXPECT_EQ(Headset::ParseRemotes(""), 0u);
  EXPECT_EQ(Headset::ParseRemotes("none"), 0u);
  EXPECT_EQ(Headset::ParseRemotes("left"), Headset::kLeftTrackedRemote);
  EXPECT_EQ(Headset::ParseRemotes("right"), Headset::kRightTrackedRemote);
  EXPECT_EQ(Headset::ParseRemotes("both"),
            Headset::kLeftTrackedRemote | Headset::kRightTrackedRemote);
  // Names match by exact case, and an unknown name yields no value at all, which keeps it apart
  // from the valid empty mask of "none".
  EXPECT_EQ(Headset::ParseRemotes("Left"), std::nullopt);
  headset.SetConnectedControllers(*Headset::ParseRemotes("right"));
  EXPECT_EQ(headset.ConnectedControllers(), 1u << 25);
}

}  // namespace
}  // namespace cr
