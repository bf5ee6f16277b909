// Mouse look: a look continues from the orientation it starts from, turns by the pointer
// motion and stops short of straight up and down.
#include "platform/render/mouse_look.h"

#include <gtest/gtest.h>

namespace cr {
namespace {

TEST(MouseLook, ContinuesFromWhereTheViewFaced) {
  struct Case {
    Vec3 start;     // Euler angles of the view when the look starts
    float dx, dy;   // pointer motion in pixels
    Vec3 expected;  // Euler angles after it
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, 0, {0, 0, 0}},
      {{28, 15, 0}, 2, 0, {28, 15.4f, 0}},
      {{28, 15, 0}, 0, -10, {26, 15, 0}},
      {{-20, 170, 0}, 100, 0, {-20, -170, 0}},  // the heading wraps
      {{10, 30, 12}, 0, 0, {10, 30, 0}},        // roll is dropped
      {{80, 0, 0}, 0, 100, {85, 0, 0}},         // held short of straight down
      {{90, 40, 0}, 0, 0, {85, 40, 0}},         // straight down keeps its heading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start.x << ", " << c.start.y << ", "
                                      << c.start.z << " by " << c.dx << ", " << c.dy);
    MouseLook look(0.2f);
    look.StartFrom(Euler(c.start));
    EXPECT_TRUE(look.started());
    EXPECT_LT(Angle(look.Turn(c.dx, c.dy), Euler(c.expected)), 0.01f);
  }
}

TEST(MouseLook, WithoutAStartTurnsFromStraightAhead) {
  MouseLook look(0.2f);
  EXPECT_FALSE(look.started());
  EXPECT_LT(Angle(look.Turn(50, 0), Euler(0, 10, 0)), 0.01f);
  EXPECT_TRUE(look.started());
}

}  // namespace
}  // namespace cr
