// The moving scenery: the road marker's blinking, the spinners and the flowing water.

#include "game/scenery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game_fixture.h"

namespace cr::game::testing {
namespace {

class Scenery : public GameFixture {
 protected:
  static constexpr double kExactFrame = 1.0 / 64;  // sums of it are exact
};

TEST_F(Scenery, TheRoadMarkerBlinksHalfASecondOnAndOffForItsTimeThenWaitsAgain) {
  Node& marker = engine_.CreateNode("RoadMarker");
  auto& mesh = marker.AddComponent<MeshRenderer>(PrimitiveType::Cube);
  auto& show = marker.AddComponent<RoadShow>();
  show.MeshRendererObj = &marker;
  show.timeToShow = 2;
  Frame(kExactFrame);  // waiting: it keeps its wink and its time
  EXPECT_EQ(show.timeToWink, 0.5f);
  EXPECT_EQ(show.timeToShowReset, 2);
  show.showRoad = true;
  std::vector<bool> shown;
  for (int i = 0; i < 160 && show.showRoad; ++i) {
    Frame(kExactFrame);
    shown.push_back(mesh.enabled());
  }
  // 2 s of frames: on for the first half second, off for the next, and so on.
  ASSERT_EQ(shown.size(), 128u);
  const auto on = [&](size_t from, size_t to) {
    return std::count(shown.begin() + from, shown.begin() + to, true);
  };
  EXPECT_EQ(on(0, 32), 32);
  EXPECT_LE(on(32, 64), 1);  // the off half (one frame longer, as the wink resets below -0.5)
  EXPECT_GE(on(64, 97), 31);
  EXPECT_FALSE(mesh.enabled());  // hidden at the end
  EXPECT_FALSE(show.showRoad);
  EXPECT_EQ(show.timeToShow, 2);  // ready for the next time
}

TEST_F(Scenery, SpinnersTurnAboutTheirOwnAxes) {
  Node& mill = engine_.CreateNode("Sails");
  mill.AddComponent<Rotatee>().rotatepower = 90;
  Node& spin = engine_.CreateNode("Spin");
  spin.AddComponent<Spining>();
  Node& second = engine_.CreateNode("Second");
  second.AddComponent<SecondSpin>();
  Node& still = engine_.CreateNode("Still");
  auto& stopped = still.AddComponent<Rotatee>();
  stopped.rotatepower = 90;
  stopped.rotate = false;
  Run(0.5, kExactFrame);
  const auto angle = [](const Node& n, Vec3 axis) {
    const Vec3 turned =
        n.transform().rotation() * (axis == Vec3(0, 0, 1) ? Vec3(1, 0, 0) : Vec3(0, 0, 1));
    const Vec3 rest = axis == Vec3(0, 0, 1) ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    return glm::degrees(
        std::atan2(glm::dot(glm::cross(rest, turned), axis), glm::dot(rest, turned)));
  };
  EXPECT_NEAR(angle(mill, {0, 0, 1}), 45, 0.01);
  // -2000 degrees a second: -1000 in half a second, that is -280 or +80.
  EXPECT_NEAR(angle(spin, {0, 1, 0}), 80, 0.05);
  EXPECT_NEAR(angle(second, {0, 1, 0}), 80, 0.05);
  EXPECT_NEAR(angle(still, {0, 0, 1}), 0, 1e-4);
}

TEST_F(Scenery, WaterFlowsOnItsOwnMaterialOnly) {
  auto shared = std::make_shared<Material>("Water", Color::white());
  Node& water = engine_.CreateNode("Water");
  auto& mesh = water.AddComponent<MeshRenderer>(PrimitiveType::Cube, shared);
  auto& flow = water.AddComponent<WaterMovement>();
  flow.waterRenderer = &mesh;
  flow.waterSpeed = {0.25f, -0.5f};
  Run(2, kExactFrame);
  ASSERT_TRUE(flow.mat);
  EXPECT_NE(flow.mat, shared);
  EXPECT_NEAR(flow.mat->mainTextureOffset().x, 0.5f, 1e-4);
  EXPECT_NEAR(flow.mat->mainTextureOffset().y, -1.0f, 1e-4);
  EXPECT_EQ(shared->mainTextureOffset(), glm::vec2(0));  // other water stays as it is
}

}  // namespace
}  // namespace cr::game::testing
