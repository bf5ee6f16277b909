/*
 * Checks how one current user is picked from each skeleton frame and kept from frame to frame.
 * Frames go straight into a static entry point and the chosen id and skeleton are read back
 * through static getters, so only the test of the component itself needs an engine. The choice is
 * shared static state, which is why the fixture clears it around each test.
 */
#include "services/current_user_tracker.h"

#include <gtest/gtest.h>

#include "tests/support/skeletons.h"

namespace cr {
namespace {

using testing::DataOf;
using testing::TPoseSkeleton;

class CurrentUserTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { CurrentUserTracker::ResetForTests(); }
  void TearDown() override { CurrentUserTracker::ResetForTests(); }
};

TEST_F(CurrentUserTrackerTest, ChoiceIsStickyAndALostUserIsReplacedInTheSameFrame) {
  // Each step: the users the sensor reports, in its order, and who is current after it.
  struct Step {
    std::vector<int> users;
    int current;
  };
  const Step steps[] = {
      {{5, 3}, 5},           // no current user: the first one is chosen
      {{3, 5}, 5},           // order changes nothing
      {{3}, 3},              // 5 lost: 3 takes over at once
      {{7, 3}, 3}, {{}, 0},  // nobody in view
      {{7}, 7},
  };
  // The steps build on each other: {3, 5} gives 5 only because the step before chose it, and on a
  // cleared tracker it would give 3.
  for (const Step& step : steps) {
    velkora::SkeletonData::SkeletonList list;
    for (int id : step.users)
      list.push_back(std::make_shared<velkora::Skeleton>(TPoseSkeleton(id)));
    velkora::SkeletonData data(std::move(list), 0);
    CurrentUserTracker::OnSkeletonFrame(&data);
    EXPECT_EQ(CurrentUserTracker::CurrentUser(), step.current);
    auto skeleton = CurrentUserTracker::CurrentSkeleton();
    // Id 0 means nobody, and the skeleton must then be null as well.
    if (step.current == 0) {
      EXPECT_EQ(skeleton, nullptr);
    } else {
      ASSERT_NE(skeleton, nullptr);
      EXPECT_EQ(skeleton->ID(), step.current);
    }
  }
}

TEST_F(CurrentUserTrackerTest, AbsentDataClearsBothSlots) {
  auto data = DataOf({TPoseSkeleton(4)});
  CurrentUserTracker::OnSkeletonFrame(data.get());
  ASSERT_EQ(CurrentUserTracker::CurrentUser(), 4);
  CurrentUserTracker::OnSkeletonFrame(nullptr);
  EXPECT_EQ(CurrentUserTracker::CurrentUser(), 0);
  EXPECT_EQ(CurrentUserTracker::CurrentSkeleton(), nullptr);
}

TEST_F(CurrentUserTrackerTest, InstanceFindsOrCreatesOneSurvivingTracker) {
  Engine engine;
  auto& first = CurrentUserTracker::Instance();
  EXPECT_EQ(first.node().name(), "CurrentUserTracker");
  EXPECT_EQ(&CurrentUserTracker::Instance(), &first);
  // A frame must pass without the tracker being replaced or lost.
  engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(FindObjectOfType<CurrentUserTracker>(), &first);
}

}  // namespace
}  // namespace cr
