/*
 * Checks the tracking model's containers and value types: who releases an engine handle, how
 * lookups treat unknown and duplicate ids, how pixels are read within bounds, what a clone keeps,
 * and how orientations compare. Most objects here are detached, built straight from values. Two
 * small subclasses stand in for engine-backed ones: one counts releases through a map shared by
 * the tests, the other computes its pixels from the position asked for, so the expected numbers
 * show which read path ran.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "tracking/model/model.h"

namespace velkora {
namespace {

// The release counter of each handle, as the engine keeps a reference count per item.
std::map<NativeHandle, int*> gReleaseCounters;

// An engine-backed skeleton set whose deleter counts releases, as the native binding's
// wrappers do with the engine's reference count.
class CountedSkeletonData : public SkeletonData {
 public:
  // The base constructor runs first, so a handle it rejects never reaches the map. The deleter
  // receives nothing but the handle, which is why the counter has to be found through a global
  // map.
  CountedSkeletonData(NativeHandle handle, int* releases) : SkeletonData(handle, &Release) {
    // The counter is written through this pointer on release, so it must outlive the object; the
    // tests declare it first.
    gReleaseCounters[handle] = releases;
  }

 private:
  // Uses at() because operator[] would insert a null pointer for an unregistered handle and then
  // write through it.
  static void Release(NativeHandle handle) { ++*gReleaseCounters.at(handle); }
};

// Fills in the head alone, at index 1; the other joints stay zeroed. headZ serves as a marker that
// tells apart skeletons with the same id.
std::shared_ptr<Skeleton> MakeSkeleton(int id, float headZ = 0) {
  Skeleton::JointArray joints{};
  joints[1].type = JointType::Head;
  joints[1].real = {0, 0, headZ};
  return std::make_shared<Skeleton>(id, joints);
}

TEST(Resources, DisposingTwiceReleasesOnceAndHandleFailsAfterwards) {
  int releases = 0;
  {
    // The inner scope runs the destructor before the last count is checked.
    CountedSkeletonData data(0x1234, &releases);
    EXPECT_EQ(data.Handle(), 0x1234u);
    data.Dispose();
    data.Dispose();
    EXPECT_EQ(releases, 1);
    try {
      (void)data.Handle();
      ADD_FAILURE() << "Handle of a disposed resource must fail";
    } catch (const ObjectDisposedException& e) {
      // The name expected is that of the derived class, without its namespace, not the base that
      // owns the handle.
      EXPECT_EQ(e.ObjectName(), "CountedSkeletonData");
    }
  }
  EXPECT_EQ(releases, 1);  // destruction after Dispose releases nothing more
}

TEST(Resources, DroppingAnUndisposedResourceReleasesIt) {
  int releases = 0;
  { CountedSkeletonData data(7, &releases); }
  EXPECT_EQ(releases, 1);
}

TEST(Resources, ZeroHandleIsRejectedAndDetachedDataHasNone) {
  int releases = 0;
  // The throw comes out of the base constructor, so no destructor of the derived class runs and
  // the count stays 0.
  EXPECT_THROW(CountedSkeletonData(0, &releases), ArgumentNullException);
  EXPECT_EQ(releases, 0);
  SkeletonData detached;
  EXPECT_FALSE(detached.HasHandle());
  EXPECT_THROW((void)detached.Handle(), ObjectDisposedException);
  EXPECT_NO_THROW(detached.Dispose());
}

TEST(SkeletonLookups, ByIDAndByJoint) {
  // Two skeletons share id 5, with head depths 2 and 3. NumUsers counts entries, not distinct ids,
  // so it is 3.
  SkeletonData data({MakeSkeleton(3, 1), MakeSkeleton(5, 2), MakeSkeleton(5, 3)}, 99);
  EXPECT_EQ(data.NumUsers(), 3);
  EXPECT_EQ(data.NumJoints(), 25);
  EXPECT_EQ(data.GetSkeletonByID(9), nullptr);
  ASSERT_NE(data.GetSkeletonByID(5), nullptr);
  EXPECT_EQ(data.GetSkeletonByID(5)->GetJoint(JointType::Head).real.z, 2);  // earlier wins

  Skeleton::JointArray joints{};
  joints[0].confidence = 0.25f;
  Skeleton skeleton(1, joints);
  EXPECT_EQ(skeleton.GetJoint(JointType::None).confidence, 0.25f);
  EXPECT_EQ(skeleton.GetJoint(JointType::RightFoot), Joint{});
  EXPECT_FALSE(skeleton.GetJoint(JointType::Head).orient.Matrix().has_value());
  // The 25 joints have indices 0 to 24, so 25 is the first value past the end.
  EXPECT_THROW(skeleton.GetJoint(static_cast<JointType>(25)), std::out_of_range);
  EXPECT_THROW(skeleton.GetJoint(static_cast<JointType>(-1)), std::out_of_range);
}

TEST(SkeletonLookups, DetachedCloneSharesElementsInANewArray) {
  SkeletonData data({MakeSkeleton(1), MakeSkeleton(2)}, 11);
  auto clone = data.Clone();
  EXPECT_EQ(clone->Timestamp(), 11u);
  ASSERT_EQ(clone->NumUsers(), 2);
  // Compares pointers: both lists hold the same skeleton objects, so a change to one skeleton
  // shows in both sets, while the lists themselves are separate.
  EXPECT_EQ(clone->Skeletons()[1], data.Skeletons()[1]);
  EXPECT_NE(&clone->Skeletons(), &data.Skeletons());
}

// Users are returned by value, so an unknown id gives a default User; hands are returned by
// pointer, so it gives null.
TEST(UserLookups, UnknownIdsGiveZeroUserOrNone) {
  UserFrame frame(2, 2, 1, 1);
  User user;
  user.id = 4;
  user.occlusion = 0.5f;
  frame.SetUsers({user});
  EXPECT_EQ(frame.GetUserByID(4).occlusion, 0.5f);
  EXPECT_EQ(frame.GetUserByID(8), User{});

  HandTrackerData none;
  EXPECT_EQ(none.GetUserHandsByID(1), nullptr);
  HandContent hand;
  hand.x = 0.5f;
  // Both entries have id 2, one with a left hand and one with a right, so the hand found tells
  // which entry matched.
  HandTrackerData hands({std::make_shared<UserHands>(2, hand, std::nullopt),
                         std::make_shared<UserHands>(2, std::nullopt, hand)},
                        5);
  ASSERT_NE(hands.GetUserHandsByID(2), nullptr);
  EXPECT_TRUE(hands.GetUserHandsByID(2)->LeftHand().has_value());  // first match wins
  EXPECT_FALSE(hands.GetUserHandsByID(2)->RightHand().has_value());

  GestureData gestures;
  EXPECT_EQ(gestures.NumGestures(), 0);
}

TEST(Frames, DetachedFramesReadPixelsAndClonesCarryNone) {
  DepthFrame frame(2, 3, 17, 23, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(frame.DataSize(), 12u);
  EXPECT_EQ(frame.GetValue(4), 5);
  // Pixels are stored row by row: row 1, column 0 of a 3-column frame is index 1 * 3 + 0 = 3,
  // which holds 4.
  EXPECT_EQ(frame.GetValue(1, 0), 4);
  EXPECT_EQ(frame(1, 2), 6);
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(frame.GetAt(0, 1), 2);
  EXPECT_THROW(frame.GetValue(6), std::out_of_range);
  EXPECT_THROW(frame.GetValue(-1), std::out_of_range);
  EXPECT_THROW(frame.GetValue(2, 0), std::out_of_range);
  // Column 3 of row 0 would be flat index 3, which exists, so the column needs its own check and
  // not just the final index.
  EXPECT_THROW(frame.GetValue(0, 3), std::out_of_range);

  auto clone = frame.Clone();
  EXPECT_EQ(clone->Rows(), 2);
  EXPECT_EQ(clone->Cols(), 3);
  EXPECT_EQ(clone->ID(), 17u);
  EXPECT_EQ(clone->Timestamp(), 23u);
  EXPECT_EQ(clone->Data(), nullptr);
  // The clone still reports 2 rows and 3 columns, so a bounds check on the size alone would let
  // index 0 through to null data.
  EXPECT_THROW(clone->GetValue(0), std::out_of_range);

  EXPECT_THROW(DepthFrame(2, 2, 0, 0, {1, 2, 3}), std::invalid_argument);
  ColorFrame color(1, 1, 0, 0, {Color3(10, 20, 30)});
  EXPECT_EQ(color.DataSize(), 3u);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(color.Data())[0], 30);  // blue first
  EXPECT_EQ(color.GetValue(0).Red(), 10);
}

TEST(Frames, UserFrameCloneKeepsUsersAndFloor) {
  UserFrame frame(1, 2, 3, 4, {0, 1});
  User user;
  user.id = 1;
  frame.SetUsers({user});
  frame.SetFloor({1, 2, 3}, {0, 1, 0});
  auto clone = frame.Clone();
  EXPECT_EQ(clone->NumUsers(), 1);
  EXPECT_EQ(clone->Floor(), Vector3(1, 2, 3));
  EXPECT_EQ(clone->FloorNormal(), Vector3(0, 1, 0));
  EXPECT_EQ(clone->Data(), nullptr);
}

TEST(Issues, FrameBorderKeepsItsConstructorOrder) {
  issues::FrameBorderIssue issue(true, false, true);
  EXPECT_TRUE(issue.Left());
  EXPECT_FALSE(issue.Right());
  EXPECT_TRUE(issue.Top());
  EXPECT_FLOAT_EQ(issues::FrameBorderIssue::hFov, 1.02f);
  EXPECT_FLOAT_EQ(issues::FrameBorderIssue::vFov, 0.81f);
}

TEST(Issues, QueriesAnswerOnlyTheirKinds) {
  issues::IssuesData data;
  data.AddUserIssue(3, issues::FrameBorderIssue(false, false, true));
  data.AddUserIssue(3, issues::OcclusionIssue{});
  EXPECT_TRUE(data.GetUserIssue<issues::OcclusionIssue>(3).has_value());
  ASSERT_TRUE(data.GetUserIssue<issues::FrameBorderIssue>(3).has_value());
  EXPECT_TRUE(data.GetUserIssue<issues::FrameBorderIssue>(3)->Top());
  EXPECT_FALSE(data.GetUserIssue<issues::OcclusionIssue>(4).has_value());
  EXPECT_FALSE(data.GetUserIssue<issues::SensorIssue>(3).has_value());
  EXPECT_FALSE(data.GetIssue<issues::SensorIssue>().has_value());
  // The occlusion was added for user 3, so the query without a user must not find it.
  EXPECT_FALSE(data.GetIssue<issues::OcclusionIssue>().has_value());
  EXPECT_TRUE(data.Clone()->GetUserIssue<issues::OcclusionIssue>(3).has_value());
}

TEST(Values, RecordsKeepTheirLayoutAndDefaults) {
  EXPECT_EQ(Color3(1, 2, 3).blue, 3);
  EXPECT_EQ(Orientation().Matrix(), std::nullopt);
  PerformanceInfo info{16.5, 0, 1.0 / 3};
  EXPECT_EQ(info.toString(), "last = 16.5 ave = 0 max = 0.3333333333333333");
}

// A decoder keeps the quaternion and the matrix is built on read; both forms must read and
// compare as the same matrix.
TEST(Values, AnOrientationReadsTheSameMatrixFromAQuaternionAsFromItsElements) {
  // sin and cos of 45 degrees, half of the 90 degree turn built below.
  const float h = std::sqrt(0.5f);
  const struct {
    float x, y, z, w;
    std::array<float, 9> matrix;
  } cases[] = {
      {0, 0, 0, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {0, 0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},  // no rotation at all: the identity
      {0, 0, 0, 2, {1, 0, 0, 0, 1, 0, 0, 0, 1}},  // normalised when built
      {0, 1, 0, 0, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << " " << c.w);
    const auto fromQuaternion = OrientationMatrix::FromQuaternion(c.x, c.y, c.z, c.w);
    ASSERT_TRUE(fromQuaternion.has_value());
    EXPECT_EQ(*fromQuaternion, c.matrix);
    EXPECT_EQ(fromQuaternion, OrientationMatrix(c.matrix));
    EXPECT_EQ((std::optional<std::array<float, 9>>(fromQuaternion)), c.matrix);
  }
  // A quarter turn about Y: the local X axis (column 0) points along -Z.
  const auto quarter = *OrientationMatrix::FromQuaternion(0, h, 0, h);
  // The elements are stored by rows, so column 0 is elements 0, 3 and 6. Element 6 is 2(xz - yw) =
  // -2 * h * h = -1, and h is rounded, hence the tolerance.
  EXPECT_NEAR(quarter[0], 0, 1e-6f);
  EXPECT_NEAR(quarter[6], -1, 1e-6f);
  EXPECT_NEAR(quarter[2], 1, 1e-6f);

  Joint j;
  EXPECT_FALSE(j.orient.matrix);
  // Unlike std::optional, dereferencing an empty matrix is checked and throws.
  EXPECT_THROW((void)*j.orient.matrix, std::bad_optional_access);
  j.orient.matrix.SetQuaternion(0, 1, 0, 0);
  EXPECT_NE(j.orient, Orientation());
  // Nine zeros are a value, distinct from having no matrix; only reset() brings back equality with
  // a default Orientation.
  j.orient.matrix = std::array<float, 9>{};  // elements as given, not a rotation
  EXPECT_EQ(*j.orient.Matrix(), (std::array<float, 9>{}));
  j.orient.matrix.reset();
  EXPECT_EQ(j.orient, Orientation());
}

}  // namespace
}  // namespace velkora

namespace velkora {
namespace {

// An engine-backed frame reads single pixels through the engine, here a fake accessor.
class EngineDepthFrame : public DepthFrame {
 public:
  // There is no engine to release to, so the deleter does nothing. The size is set by hand because
  // the bounds checks need it: 2 * 2 makes index 4 the first to fail.
  explicit EngineDepthFrame(NativeHandle handle) : DepthFrame(handle, [](NativeHandle) {}) {
    rows_ = 2;
    cols_ = 2;
  }

 protected:
  // The offset of 100 keeps flat reads distinct from row and column reads, which give at most 11
  // here.
  uint16_t ReadPixel(int index) const override { return static_cast<uint16_t>(100 + index); }
  uint16_t ReadPixel(int row, int col) const override {
    return static_cast<uint16_t>(10 * col + row);  // the engine is asked for x = col, y = row
  }
};

TEST(Frames, EngineBackedFramesReadThroughTheEngineWithinBounds) {
  EngineDepthFrame frame(5);
  EXPECT_EQ(frame.GetValue(3), 103);
  // Row 1, column 0 gives 10 * 0 + 1 = 1; with the arguments swapped it would be 10.
  EXPECT_EQ(frame.GetValue(1, 0), 1);
  EXPECT_EQ(frame.GetAt(0, 1), 10);
  EXPECT_THROW(frame.GetValue(4), std::out_of_range);
}

}  // namespace
}  // namespace velkora
