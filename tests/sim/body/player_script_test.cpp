// The player segments of motion scripts: reach, hold, flick, grip, release and step, given
// in the game's scene coordinates and resolved through the scene frame the game publishes.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "sim/body/body.h"

namespace {

using sim::Side;

// A scene whose player stands at the origin facing +Z, with the sensor 2.5 m in front at
// 0.9 m, looking back at the player: sensor millimetres from scene metres.
glm::mat4 SensorFromScene() {
  glm::mat4 m(0.0f);
  m[0][0] = -1000.0f;  // scene +X is the image's left
  m[1][1] = 1000.0f;
  m[2][2] = -1000.0f;  // scene +Z points at the sensor
  m[3] = glm::vec4(0, -900.0f, 2500.0f, 1.0f);
  return m;
}

glm::vec3 SceneFromSensor(glm::vec3 sensor) {
  return glm::vec3(glm::inverse(SensorFromScene()) * glm::vec4(sensor, 1.0f));
}

struct Player {
  explicit Player(const std::string& script, bool publish = true) {
    world.AddPerson();
    world.People()[0].PlaceAt({0, 2500});
    if (publish) {
      world.SetSceneFrame(SensorFromScene());
      world.SetScenePoint("JustButton", {0.25f, 1.1f, 0.35f});
    }
    std::string error;
    auto parsed = sim::Script::Parse(script, &error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) world.People()[0].SetScript(*parsed);
  }
  void Advance(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 1.0f / 30) world.Step(1.0f / 30);
  }
  sim::SimSkeleton Skeleton() const {
    std::vector<sim::SimSkeleton> s;
    world.Skeletons(s);
    return s.empty() ? sim::SimSkeleton{} : s[0];
  }
  glm::vec3 SceneJoint(int joint) const { return SceneFromSensor(Skeleton().joints[joint].real); }

  sim::World world;
};

TEST(PlayerScript, ParsesThePlayersVerbsAndRejectsBadOnes) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"reach 0.5 right JustButton", true},
      {"reach 0.5 left 0.1 1.2 0.3", true},
      {"hold", true},
      {"hold 2", true},
      {"flick 0.1 right 0 0 0.3", true},
      {"grip right", true},
      {"grip left 0.4", true},
      {"release right", true},
      {"step 0.5 0.3 0", true},
      {"reach 0.5 right", false},           // no point
      {"reach 0.5 right 1.5", false},       // a number is not a name
      {"reach 0 right JustButton", false},  // a reach takes time
      {"reach 0.5 middle JustButton", false},
      {"flick 0.1 right 0 0", false},
      {"grip right 1.5", false},
      {"release", false},
      {"step 0.5 0.3", false},
      {"step forever 0.3 0", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(sim::Script::Parse(c.text, &error).has_value(), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
}

TEST(PlayerScript, AReachPutsTheHandOnTheNamedScenePointAndHoldsIt) {
  Player run("reach 0.5 right JustButton; hold");
  run.Advance(0.6f);
  const glm::vec3 button(0.25f, 1.1f, 0.35f);
  EXPECT_LT(glm::distance(run.SceneJoint(sim::kRightHand), button), 0.01f);
  run.Advance(2.0f);
  EXPECT_LT(glm::distance(run.SceneJoint(sim::kRightHand), button), 0.01f);
  // The other hand rests at the side.
  EXPECT_LT(run.SceneJoint(sim::kLeftHand).y, 1.0f);
}

TEST(PlayerScript, AReachFollowsTheSceneFrameWhenItChanges) {
  Player run("reach 0.5 right 0.2 1.2 0.3; hold");
  run.Advance(1.0f);
  // The game moves its scene 10 cm to the player's left (a new calibration): the hand's
  // scene point is now 10 cm further right of the body.
  glm::mat4 moved = SensorFromScene() * glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0, 0));
  run.world.SetSceneFrame(moved);
  run.Advance(0.1f);
  const glm::vec3 sensor = run.Skeleton().joints[sim::kRightHand].real;
  const glm::vec3 scene(glm::inverse(moved) * glm::vec4(sensor, 1.0f));
  EXPECT_LT(glm::distance(scene, glm::vec3(0.2f, 1.2f, 0.3f)), 0.01f);
}

TEST(PlayerScript, OutOfReachTheArmStretchesTowardThePoint) {
  Player run("reach 0.5 right 0.2 1.2 1.5; hold");
  run.Advance(1.0f);
  const glm::vec3 shoulder = run.SceneJoint(sim::kRightShoulder);
  const glm::vec3 hand = run.SceneJoint(sim::kRightHand);
  const float reach = 0.63f;  // 0.36 of 1.75 m
  EXPECT_NEAR(glm::distance(shoulder, hand), reach, 0.01f);
  EXPECT_GT(glm::dot(glm::normalize(hand - shoulder),
                     glm::normalize(glm::vec3(0.2f, 1.2f, 1.5f) - shoulder)),
            0.999f);
}

TEST(PlayerScript, WithoutTheScenesFrameAReachKeepsTheHandWhereItIs) {
  for (const char* script : {"reach 0.5 right JustButton; hold", "reach 0.5 right Nowhere; hold"}) {
    Player run(script, std::string(script).find("Nowhere") != std::string::npos);
    run.Advance(0.1f);
    const glm::vec3 before = run.Skeleton().joints[sim::kRightHand].real;
    run.Advance(1.0f);
    EXPECT_LT(glm::distance(run.Skeleton().joints[sim::kRightHand].real, before), 20.0f) << script;
  }
}

TEST(PlayerScript, AFlickMovesTheHandFastAndEvenlyThenItStays) {
  Player run("reach 0.5 right 0.2 1.2 0.2; flick 0.1 right 0 0 0.2; hold");
  run.Advance(0.5f);
  std::vector<glm::vec3> path;
  for (int i = 0; i < 5; ++i) {
    path.push_back(run.SceneJoint(sim::kRightHand));
    run.Advance(1.0f / 30);
  }
  // 0.2 m in 0.1 s: about 6.7 cm in each 1/30 s step.
  EXPECT_NEAR(glm::distance(path[1], path[2]), 0.2f / 3, 0.01f);
  run.Advance(1.0f);
  EXPECT_LT(glm::distance(run.SceneJoint(sim::kRightHand), glm::vec3(0.2f, 1.2f, 0.4f)), 0.01f);
}

TEST(PlayerScript, GripClosesTheHandUntilReleasedAndAnotherSegmentOpensIt) {
  Player run("grip right 0.8; hold 1; release right; hold 1; grip left; hold 1; stand");
  run.Advance(0.5f);
  const sim::Pose* pose = &run.world.People()[0].CurrentPose();
  EXPECT_FLOAT_EQ(pose->grip[1], 0.8f);
  EXPECT_FLOAT_EQ(pose->grip[0], 0.0f);
  run.Advance(1.0f);
  EXPECT_FLOAT_EQ(pose->grip[1], 0.0f);
  run.Advance(1.0f);
  EXPECT_FLOAT_EQ(pose->grip[0], 1.0f);
  run.Advance(1.0f);
  EXPECT_FLOAT_EQ(pose->grip[0], 0.0f);  // "stand" is not a player segment
}

TEST(PlayerScript, AStepMovesTheBodyInSceneCoordinatesWithoutTurning) {
  Player run("step 0.5 0.3 0; hold");
  const glm::vec3 before = run.SceneJoint(sim::kWaist);
  run.Advance(1.0f);
  const glm::vec3 after = run.SceneJoint(sim::kWaist);
  EXPECT_NEAR(after.x - before.x, 0.3f, 0.01f);
  EXPECT_NEAR(after.z - before.z, 0.0f, 0.01f);
  EXPECT_FLOAT_EQ(run.world.People()[0].CurrentPose().yaw, 0.0f);
}

}  // namespace
