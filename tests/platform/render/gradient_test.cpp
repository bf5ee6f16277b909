/*
 * Checks that a gradient blends linearly between its keys, holds the end colours outside them and
 * is white without keys.
 */
#include "platform/render/gradient.h"

#include <gtest/gtest.h>

namespace cr {
namespace {

TEST(GradientTest, BlendsBetweenKeysAndHoldsTheEnds) {
  // The keys are out of time order on purpose: 0.25 must still fall between red at 0 and blue at
  // 0.5.
  const Gradient ramp({{1.0f, Color(0, 1, 0)}, {0.0f, Color(1, 0, 0)}, {0.5f, Color(0, 0, 1)}});
  struct Case {
    float time;
    Color expected;
  };
  for (Case c :
       {Case{-1, Color(1, 0, 0)}, Case{0.25f, Color(0.5f, 0, 0.5f)}, Case{0.5f, Color(0, 0, 1)},
        Case{0.75f, Color(0, 0.5f, 0.5f)}, Case{2, Color(0, 1, 0)}}) {
    const Color got = ramp.Evaluate(c.time);
    EXPECT_NEAR(got.r, c.expected.r, 1e-6) << c.time;
    EXPECT_NEAR(got.g, c.expected.g, 1e-6) << c.time;
    EXPECT_NEAR(got.b, c.expected.b, 1e-6) << c.time;
  }
  EXPECT_EQ(Gradient().Evaluate(0.3f), Color::white());
}

}  // namespace
}  // namespace cr
