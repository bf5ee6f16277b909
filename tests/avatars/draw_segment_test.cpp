// The silhouette image: its size from the depth sensor's mode and the sampling step, the
// sampled pixels (upright: the frame's first row is the image's top), and who is painted.
#include "avatars/draw_segment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/render/ui.h"
#include "services/current_user_tracker.h"
#include "tests/services/manager_fixture.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

class DrawSegmentTest : public ManagerTest {
 protected:
  DrawSegment& Make(int step) {
    CreateManager();
    Engine::BuildScope scope(*engine);
    Node& node = engine->CreateNode("Silhouette");
    auto& image = node.AddComponent<UIImage>();
    auto& segment = node.AddComponent<DrawSegment>();
    segment.segmentOut = &image;
    segment.renderStep = step;
    segment.colorsList = {Color32(10, 10, 10, 255), Color32(255, 0, 0, 255),
                          Color32(0, 255, 0, 255)};
    return segment;
  }
  static void MakeCurrent(int id) {
    auto data = testing::DataOf({testing::TPoseSkeleton(id)});
    CurrentUserTracker::OnSkeletonFrame(data.get());
  }
};

// A 640 x 480 label frame with step 2: a 320 x 240 image from every second pixel of every
// second row. Label 1 marks only the sampled pixel (row 2, column 4), label 2 an unsampled
// one; the current user is 1.
TEST_F(DrawSegmentTest, EverySecondPixelOfEverySecondRowIsSampled) {
  auto& segment = Make(2);
  RunFrames(1);
  ASSERT_EQ(segment.cols, 320);
  ASSERT_EQ(segment.rows, 240);
  MakeCurrent(1);
  std::vector<uint16_t> labels(640 * 480, 0);
  labels[2 * 640 + 4] = 1;
  labels[3 * 640 + 5] = 1;  // not sampled
  labels[0] = 2;            // another user
  segment.ColorizeUser(std::make_shared<velkora::UserFrame>(480, 640, 1, 0, labels));
  ASSERT_NE(segment.segmentTexture, nullptr);
  const Texture2D& tex = *segment.segmentTexture;
  // Image row 1 from the top is texture row 238 from the bottom.
  EXPECT_EQ(tex.GetPixel32(2, 238), Color32(255, 0, 0, 255));
  EXPECT_EQ(tex.GetPixel32(0, 239), Color32(0, 0, 0, 0));
  EXPECT_EQ(tex.GetPixel32(3, 238), Color32(0, 0, 0, 0));
  ASSERT_NE(segment.segmentOut->sprite, nullptr);
  EXPECT_EQ(segment.segmentOut->sprite, segment.segmentSprite);
}

// With no current user the background (label 0) takes the first colour.
TEST_F(DrawSegmentTest, WithNoCurrentUserTheBackgroundTakesTheFirstColour) {
  auto& segment = Make(4);
  RunFrames(1);
  ASSERT_EQ(segment.cols, 160);
  segment.ColorizeUser(
      std::make_shared<velkora::UserFrame>(480, 640, 1, 0, std::vector<uint16_t>(640 * 480, 0)));
  EXPECT_EQ(segment.segmentTexture->GetPixel32(5, 5), Color32(10, 10, 10, 255));
}

// A step below 1 is refused: no image, and frames are ignored.
TEST_F(DrawSegmentTest, AStepBelowOneIsRefused) {
  auto& segment = Make(0);
  RunFrames(1);
  EXPECT_EQ(segment.segmentTexture, nullptr);
  segment.ColorizeUser(
      std::make_shared<velkora::UserFrame>(2, 2, 1, 0, std::vector<uint16_t>(4, 0)));
  EXPECT_EQ(segment.segmentSprite, nullptr);
}

}  // namespace
}  // namespace cr
