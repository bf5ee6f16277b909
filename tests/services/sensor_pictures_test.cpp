// The sensor pictures of the calibration screen and the connection monitor: pixel order
// (upright, mirrored like a mirror), who is painted, frame-size changes, and when the
// monitor tells of a lost and a recovered sensor.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "services/back_texture_creator.h"
#include "services/current_user_tracker.h"
#include "services/sensor_disconnect_checker.h"
#include "tests/services/manager_fixture.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

using velkora::Color3;

// Issue data as the engine reports it: with or without the sensor-wide issue.
class Issues : public velkora::issues::IssuesData {
 public:
  explicit Issues(bool sensorIssue) : sensorIssue_(sensorIssue) {}

 protected:
  std::optional<velkora::issues::SensorIssue> FindSensorIssue() const override {
    if (!sensorIssue_) return std::nullopt;
    return velkora::issues::SensorIssue("SensorDisconnected");
  }

 private:
  bool sensorIssue_;
};

std::shared_ptr<velkora::ColorFrame> ColourFrame(int rows, int cols, std::vector<Color3> px) {
  return std::make_shared<velkora::ColorFrame>(rows, cols, 1, 0, std::move(px));
}
std::shared_ptr<velkora::UserFrame> LabelFrame(int rows, int cols, std::vector<uint16_t> px) {
  return std::make_shared<velkora::UserFrame>(rows, cols, 1, 0, std::move(px));
}

class SensorPictures : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    SensorDisconnectChecker::ResetForTests();
    BackTextureCreator::newTextureEvent.Clear();
  }
  void TearDown() override {
    SensorDisconnectChecker::ResetForTests();
    BackTextureCreator::newTextureEvent.Clear();
    ManagerTest::TearDown();
  }
  BackTextureCreator& Creator(bool users = true) {
    Node& node = engine->CreateNode("Pictures");
    auto& creator = node.AddComponent<BackTextureCreator>();
    creator.userColorizeEnable = users;
    RunFrames(1);  // Start
    return creator;
  }
  static void MakeCurrent(int id) {
    auto data = testing::DataOf({testing::TPoseSkeleton(id)});
    CurrentUserTracker::OnSkeletonFrame(data.get());
    ASSERT_EQ(CurrentUserTracker::CurrentUser(), id);
  }
};

// Pixel (x, y) of a texture counts from the bottom-left corner; the picture's top row is
// the frame's first row, and its left column the frame's last column.
TEST_F(SensorPictures, TheColourPictureIsUprightAndMirrored) {
  auto& creator = Creator();
  const Color3 a{10, 20, 30}, b{40, 50, 60}, c{70, 80, 90}, d{100, 110, 120};
  // Frame rows, top first: [a b] / [c d].
  VelkoraManager::onColorUpdate.Invoke(ColourFrame(2, 2, {a, b, c, d}));
  TexturePtr tex = creator.GetRGBTexture();
  ASSERT_NE(tex, nullptr);
  ASSERT_EQ(tex->width(), 2);
  ASSERT_EQ(tex->height(), 2);
  const struct {
    int x, y;
    Color3 expected;
  } cases[] = {{0, 1, b}, {1, 1, a}, {0, 0, d}, {1, 0, c}};
  for (const auto& k : cases) {
    const Color32 p = tex->GetPixel32(k.x, k.y);
    EXPECT_EQ(p.r, k.expected.red) << k.x << "," << k.y;
    EXPECT_EQ(p.g, k.expected.green);
    EXPECT_EQ(p.b, k.expected.blue);
    EXPECT_EQ(p.a, 255);
  }
}

TEST_F(SensorPictures, ATwoByOneFrameGivesTheRowBA) {
  auto& creator = Creator();
  VelkoraManager::onColorUpdate.Invoke(ColourFrame(1, 2, {{1, 2, 3}, {4, 5, 6}}));
  TexturePtr tex = creator.GetRGBTexture();
  EXPECT_EQ(tex->GetPixel32(0, 0), Color32(4, 5, 6, 255));
  EXPECT_EQ(tex->GetPixel32(1, 0), Color32(1, 2, 3, 255));
}

// Labels 0, 3, 1 with current user 1: red, transparent, transparent (mirrored). A current
// user beyond the five coloured labels is still painted.
TEST_F(SensorPictures, OnlyTheCurrentUserIsPaintedRed) {
  const Color32 red(255, 0, 0, 255), clear(0, 0, 0, 0);
  const struct {
    int current;
    std::vector<uint16_t> labels;
    std::vector<Color32> expected;  // picture's row, left to right
  } cases[] = {
      {1, {0, 3, 1}, {red, clear, clear}},
      {3, {0, 3, 1}, {clear, red, clear}},
      {7, {7, 0, 7}, {red, clear, red}},
  };
  for (const auto& k : cases) {
    CurrentUserTracker::ResetForTests();
    auto& creator = Creator();
    MakeCurrent(k.current);
    VelkoraManager::onUserTrackerUpdate.Invoke(LabelFrame(1, 3, k.labels));
    TexturePtr tex = creator.GetUserTexture();
    ASSERT_NE(tex, nullptr);
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(tex->GetPixel32(x, 0), k.expected[x]) << "current " << k.current << " x " << x;
    }
    engine->Destroy(creator.node());
    RunFrames(1);
  }
}

// The pair goes out with each colour picture: the user picture rides along with the next
// colour one; a frame of another size resizes the same textures.
TEST_F(SensorPictures, EachColourPictureAnnouncesThePairAndANewSizeKeepsTheTextures) {
  auto& creator = Creator();
  int announced = 0;
  TexturePtr lastUser;
  BackTextureCreator::newTextureEvent += BackTextureCreator::NewBackGroundCreate::FromCallable(
      &announced, [&](const TexturePtr& colour, const TexturePtr& user) {
        ++announced;
        EXPECT_EQ(colour, creator.GetRGBTexture());
        lastUser = user;
      });
  VelkoraManager::onColorUpdate.Invoke(ColourFrame(1, 2, {{1, 1, 1}, {2, 2, 2}}));
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(lastUser, nullptr);
  VelkoraManager::onUserTrackerUpdate.Invoke(LabelFrame(1, 2, {0, 0}));
  EXPECT_EQ(announced, 1);
  VelkoraManager::onColorUpdate.Invoke(ColourFrame(1, 2, {{1, 1, 1}, {2, 2, 2}}));
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(lastUser, creator.GetUserTexture());

  const TexturePtr colour = creator.GetRGBTexture();
  VelkoraManager::onColorUpdate.Invoke(ColourFrame(2, 3, std::vector<Color3>(6, Color3{9, 8, 7})));
  EXPECT_EQ(creator.GetRGBTexture(), colour);
  EXPECT_EQ(colour->width(), 3);
  EXPECT_EQ(colour->height(), 2);
  EXPECT_EQ(colour->GetPixel32(2, 1), Color32(9, 8, 7, 255));
  EXPECT_EQ(announced, 3);
}

// A frame without pixels to read: the picture stays as it was and nothing is announced.
TEST_F(SensorPictures, AnUnreadableFrameIsSkipped) {
  auto& creator = Creator();
  int announced = 0;
  BackTextureCreator::newTextureEvent += BackTextureCreator::NewBackGroundCreate::FromCallable(
      &announced, [&](const TexturePtr&, const TexturePtr&) { ++announced; });
  VelkoraManager::onColorUpdate.Invoke(ColourFrame(1, 1, {{5, 5, 5}}));
  ASSERT_EQ(announced, 1);
  VelkoraManager::onColorUpdate.Invoke(ColourFrame(1, 1, {}));
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(creator.GetRGBTexture()->GetPixel32(0, 0), Color32(5, 5, 5, 255));
}

TEST_F(SensorPictures, ADestroyedCreatorStopsListening) {
  auto& creator = Creator();
  engine->Destroy(creator.node());
  RunFrames(1);
  EXPECT_TRUE(VelkoraManager::onColorUpdate.Empty());
  EXPECT_TRUE(VelkoraManager::onUserTrackerUpdate.Empty());
}

class ConnectionMonitor : public SensorPictures {
 protected:
  void SetUp() override {
    SensorPictures::SetUp();
    Node& node = engine->CreateNode("Monitor");
    checker = &node.AddComponent<SensorDisconnectChecker>();
    SensorDisconnectChecker::SensorConnectionTimeOut +=
        Delegate<void()>::FromCallable(this, [this] { ++timeOuts; });
    SensorDisconnectChecker::SensorReconnected +=
        Delegate<void()>::FromCallable(this, [this] { ++reconnects; });
  }
  void Report(bool sensorIssue) { checker->OnIssues(std::make_shared<Issues>(sensorIssue)); }
  void Image() { BackTextureCreator::newTextureEvent.Invoke(nullptr, nullptr); }

  SensorDisconnectChecker* checker = nullptr;
  int timeOuts = 0, reconnects = 0;
};

TEST_F(ConnectionMonitor, EverySensorIssueTimesOut) {
  for (int i = 0; i < 3; ++i) Report(true);
  EXPECT_EQ(timeOuts, 3);
  EXPECT_EQ(reconnects, 0);
  EXPECT_TRUE(checker->connectionProblem);
}

TEST_F(ConnectionMonitor, RecoveryIsToldOnceByWhicheverSignComesFirst) {
  Report(true);
  Report(false);
  Report(false);
  Image();
  EXPECT_EQ(reconnects, 1);
  Report(true);
  Image();
  Image();
  Report(false);
  EXPECT_EQ(reconnects, 2);
  EXPECT_FALSE(checker->connectionProblem);
}

TEST_F(ConnectionMonitor, AnImageWithoutTroubleTellsNothing) {
  Image();
  Report(false);
  EXPECT_EQ(reconnects, 0);
  EXPECT_EQ(timeOuts, 0);
}

// Disabled, the monitor hears nothing and keeps what it knew; enabled again, a new image
// tells of the recovery.
TEST_F(ConnectionMonitor, ADisabledMonitorKeepsItsStateAndHearsNoImages) {
  Report(true);
  checker->SetEnabled(false);
  Image();
  EXPECT_EQ(reconnects, 0);
  EXPECT_TRUE(checker->connectionProblem);
  checker->SetEnabled(true);
  Image();
  EXPECT_EQ(reconnects, 1);
}

}  // namespace
}  // namespace cr
