// Mirroring follows the tracking manager's depth sensor.
#include <gtest/gtest.h>

#include "services/velkora_utils.h"
#include "tests/services/manager_fixture.h"

namespace cr {
namespace {

using velkora::JointType;

// Two joints with a partner stand beside two without, so a swap that went by the left or right in
// a joint's name would fail on LeftHand.
TEST_F(ManagerTest, TryGetMirroredSwapsOnlyTableJointsWhileTheSensorMirrors) {
  CreateManager();
  auto sensor = VelkoraManager::DepthSensor();
  ASSERT_NE(sensor, nullptr);
  struct Case {
    JointType joint, mirrored;
  };
  const Case cases[] = {{JointType::LeftElbow, JointType::RightElbow},
                        {JointType::RightKnee, JointType::LeftKnee},
                        {JointType::LeftHand, JointType::LeftHand},
                        {JointType::Head, JointType::Head}};
  // Both settings run against the same sensor, so the lookup has to follow its current state and
  // not keep the first answer.
  for (bool mirror : {false, true}) {
    sensor->SetMirror(mirror);
    for (const Case& c : cases) {
      EXPECT_EQ(VelkoraUtils::TryGetMirrored(c.joint), mirror ? c.mirrored : c.joint)
          << static_cast<int>(c.joint) << (mirror ? " mirrored" : " plain");
    }
  }
}

}  // namespace
}  // namespace cr
