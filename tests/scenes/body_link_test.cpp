// The scene-to-sensor placement the body link hands to the tracking engine is the exact
// inverse of the figure's placement of joints, whatever the calibration and the offset.

#include "scenes/body_link.h"

#include <gtest/gtest.h>

#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "platform/engine/engine.h"

namespace scenes {
namespace {

using namespace cr;

// Takes scene points through SceneToSensor and back through the figure's PlaceJoint, for three
// mixes of half-turn, pivot offset and sensor height, and holds the matrix from SensorFromScene to
// the same point-by-point answer. A second test fixes the text that SceneFrameValue makes of a
// matrix.
TEST(BodyLink, SceneToSensorUndoesTheFiguresPlacement) {
  struct Case {
    bool rotate180;
    Vec3 offset;
    float floorHeight;
  };
  const Case cases[] = {
      {true, {0, 0, 0}, 0.9f},
      {true, {0, 0.1f, -2.4f}, 1.2f},
      {false, {0.3f, -0.2f, 1.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    // The calibration is static, so each case clears the previous one before setting its own
    // height.
    CalibrationInfo::ResetForTests();
    CalibrationInfo::SetSensorHeightManually(c.floorHeight);
    Engine engine;
    auto& avatar = engine.CreateNode("Figure").AddComponent<SkeletonAvatar>();
    avatar.rotate180 = c.rotate180;
    avatar.basePivotOffset = c.offset;
    const Mat4 m = SensorFromScene(avatar);
    for (const Vec3 scene : {Vec3(0.55f, 0.84f, 0.2f), Vec3(-0.4f, 1.5f, 0.0f), Vec3(0)}) {
      const Vec3 sensor = SceneToSensor(avatar, scene);
      velkora::Joint joint;
      joint.real = {sensor.x, sensor.y, sensor.z};
      joint.confidence = 1;
      EXPECT_LT(Distance(avatar.PlaceJoint(joint), scene), 1e-5f);
      EXPECT_LT(Distance(Vec3(m * glm::vec4(scene, 1)), sensor), 1e-2f);
    }
  }
  CalibrationInfo::ResetForTests();
}

TEST(BodyLink, TheFrameValueIsThreeRowsOfFour) {
  Mat4 m(1.0f);
  // glm indexes columns first, so m[3] is the translation: written out by rows, 10, 20 and 30 each
  // end a row, and the constant row 0,0,0,1 is left out.
  m[3] = glm::vec4(10, 20, 30, 1);
  EXPECT_EQ(SceneFrameValue(m),
            "1.0000,0.0000,0.0000,10.0000,0.0000,1.0000,0.0000,20.0000,0.0000,0.0000,1.0000,"
            "30.0000");
}

}  // namespace
}  // namespace scenes
