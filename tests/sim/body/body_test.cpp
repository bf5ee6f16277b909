/*
 * Checks a simulated world of people in front of a depth sensor, from the motion script to the
 * skeletons and images that come out. Most tests add a person, place it or give it a script, step
 * the world in ticks of 1/30 s, and then read skeletons, user records or rendered buffers.
 * Positions are in sensor millimetres with the sensor at the origin: X grows with the image
 * column, Y upwards and Z away from the sensor. People() is indexed from 0, while ids and image
 * labels start at 1, since label 0 means nobody.
 */
#include "sim/body/body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using sim::Side;

// Rounding can push the dot product of two parallel unit vectors just past 1, where acos gives
// NaN, so it is clamped. Neither vector may be zero, as it could not be normalized.
float AngleDeg(glm::vec3 a, glm::vec3 b) {
  return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)) *
         57.29578f;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no skeleton
// it returns an empty one, so the caller fails its checks instead of reading past the end.
sim::SimSkeleton OnlySkeleton(const sim::World& world) {
  std::vector<sim::SimSkeleton> s;
  world.Skeletons(s);
  EXPECT_EQ(s.size(), 1u);
  return s.empty() ? sim::SimSkeleton{} : s[0];
}

// Advances in whole ticks and rounds up. As t is a sum of rounded floats, a length such as 1 s may
// take one tick more than 30, so tests sample well away from the ends of segments.
void Advance(sim::World& world, float seconds) {
  for (float t = 0; t < seconds; t += 1.0f / 30) world.Step(1.0f / 30);
}

// A text that does not parse fails the test with the parser's message and yields an empty script.
sim::Script Parse(const char* text) {
  std::string error;
  auto s = sim::Script::Parse(text, &error);
  EXPECT_TRUE(s) << error;
  return s ? *s : sim::Script{};
}

TEST(Sensor, ProjectionRoundTripsThroughTheImageCentre) {
  sim::SensorModel sensor;
  // Half the image width over the tangent of half the viewing angle: 320 / tan(0.51) is about 572
  // pixels.
  EXPECT_NEAR(sensor.Focal(), 320.0f / std::tan(0.51f), 1e-3f);
  // Projective coordinates run from 0 to 1 across the image, so a point on the optical axis lands
  // on 0.5, 0.5.
  glm::vec3 c = sensor.ToProjective({0, 0, 2000});
  EXPECT_FLOAT_EQ(c.x, 0.5f);
  EXPECT_FLOAT_EQ(c.y, 0.5f);
  // With a focal length of about 572 the point falls 300 * 572 / 1500 = 114 pixels right of the
  // centre and 76 below it. The depth is carried along, which is what makes the way back possible.
  glm::vec3 p = sensor.ToPixel({300, -200, 1500});
  glm::vec3 back = sensor.ToReal(p.x, p.y, p.z);
  EXPECT_NEAR(back.x, 300, 1e-2);
  EXPECT_NEAR(back.y, -200, 1e-2);
  EXPECT_GT(p.x, sensor.Cx());  // X grows with the column
  EXPECT_GT(p.y, sensor.Cy());  // Y grows against the row
}

TEST(Body, TPoseHasEveryArmSegmentOnTheWristLine) {
  sim::World world;
  world.AddPerson();
  world.People()[0].SetScript(Parse("tpose 2"));
  Advance(world, 1.0f);
  sim::SimSkeleton s = OnlySkeleton(world);
  using namespace sim;
  // Runs from the right wrist to the left. The segments below are all taken in the same direction,
  // so a straight line gives angles near 0 and not 180.
  glm::vec3 s0 = s.joints[kLeftWrist].real - s.joints[kRightWrist].real;
  glm::vec3 segments[] = {s.joints[kLeftWrist].real - s.joints[kLeftElbow].real,
                          s.joints[kLeftElbow].real - s.joints[kLeftShoulder].real,
                          s.joints[kLeftShoulder].real - s.joints[kRightShoulder].real,
                          s.joints[kRightShoulder].real - s.joints[kRightElbow].real,
                          s.joints[kRightElbow].real - s.joints[kRightWrist].real};
  for (glm::vec3 v : segments) EXPECT_LT(AngleDeg(s0, v), 2.0f);
  // Facing the sensor: the left hand is on the +X side, the line across the line of sight.
  EXPECT_GT(s0.x, 1000.0f);
  // The angle of the line in the XZ plane: 0.02 rad allows about 1.1 degrees of turn from square
  // to the sensor.
  EXPECT_NEAR(std::atan2(s0.z, s0.x), 0.0f, 0.02f);
  // Starts at 1 because joint 0 is the camera joint, which has no confidence unless it is asked
  // for.
  for (int j = 1; j < kJointCount; ++j) EXPECT_FLOAT_EQ(s.joints[j].confidence, 1.0f) << j;
}

TEST(Body, CalibrationPoseBendsTheRightArmAtRightAngles) {
  sim::World world;
  world.AddPerson();
  world.People()[0].SetScript(Parse("calib"));
  Advance(world, 1.0f);
  sim::SimSkeleton s = OnlySkeleton(world);
  using namespace sim;
  glm::vec3 a = s.joints[kNeck].real - s.joints[kTorso].real;
  glm::vec3 b = s.joints[kRightElbow].real - s.joints[kRightShoulder].real;
  glm::vec3 c = s.joints[kRightWrist].real - s.joints[kRightElbow].real;
  // The spine, the upper arm and the forearm form two right angles in a row: the upper arm stands
  // out from the body and the forearm is bent at the elbow.
  EXPECT_NEAR(AngleDeg(a, b), 90.0f, 2.0f);
  EXPECT_NEAR(AngleDeg(b, c), 90.0f, 2.0f);
  // Less than 5% of the upper arm's length may go into depth, so it points sideways and not at the
  // sensor.
  EXPECT_LT(std::fabs(b.z) / glm::length(b), 0.05f);
}

TEST(Body, OrientationsAreRotationsWithTheBodyFrameOnTheSpine) {
  sim::World world;
  world.AddPerson();
  world.People()[0].SetScript(Parse("punch 1 right 200 100 1800"));
  // Stops in the middle of the punch, so the arm's matrices are tested in a pose that is not a
  // resting one.
  Advance(world, 0.4f);
  sim::SimSkeleton s = OnlySkeleton(world);
  for (int j = 1; j < sim::kJointCount; ++j) {
    glm::mat3 m = s.joints[j].orient;
    // The transpose times the matrix is the identity when the axes are unit length and
    // perpendicular. The determinant of +1 then rules out a mirrored frame, which would pass the
    // first check.
    glm::mat3 shouldBeIdentity = glm::transpose(m) * m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shouldBeIdentity[c][r], r == c ? 1.0f : 0.0f, 1e-4f) << j;
    EXPECT_NEAR(glm::determinant(m), 1.0f, 1e-4f) << j;
  }
  // glm stores columns, so torso[1] is the local Y axis expressed in sensor coordinates.
  glm::mat3 torso = s.joints[sim::kTorso].orient;
  EXPECT_NEAR(torso[1].y, 1.0f, 1e-5f);   // local Y is up
  EXPECT_NEAR(torso[2].z, -1.0f, 1e-5f);  // local Z faces the sensor
  EXPECT_NEAR(torso[0].x, -1.0f, 1e-5f);  // local X is the person's right
}

TEST(Body, CameraJointOnlyWhenAsked) {
  sim::World world;
  world.AddPerson();
  world.Step(1.0f / 30);
  // By default joint 0 is reported empty, with zero confidence and a zero matrix instead of an
  // identity.
  EXPECT_EQ(OnlySkeleton(world).joints[0].confidence, 0.0f);
  EXPECT_EQ(OnlySkeleton(world).joints[0].orient[1].y, 0.0f);
  // Takes effect on the next reading, without another Step.
  world.SetReportCameraJoint(true);
  sim::SimSkeleton s = OnlySkeleton(world);
  EXPECT_EQ(s.joints[0].type, 0);
  EXPECT_GT(s.joints[0].confidence, 0.5f);
  EXPECT_GT(glm::length(s.joints[0].orient[1]), 0.9f);
}

TEST(Body, TiltShowsInTheSpineAndTheFloor) {
  for (float tilt : {0.0f, 12.0f, -8.0f}) {
    sim::World world;
    world.SetSensorHeight(1100);
    world.SetTilt(tilt);
    world.AddPerson();
    world.Step(1.0f / 30);
    sim::SimSkeleton s = OnlySkeleton(world);
    // From torso to neck, the direction of the spine. At a tilt of 12 degrees it leans by -12: the
    // neck has a smaller Z than an untilted sensor would see.
    glm::vec3 n = s.joints[sim::kNeck].real - s.joints[sim::kTorso].real;
    // Seen by a sensor looking down by `tilt`, an upright body's top leans towards it by the
    // same angle.
    EXPECT_NEAR(std::atan2(n.z, n.y) * 57.29578f, -tilt, 0.01f);
    glm::vec3 p = world.FloorPoint(), m = world.FloorNormal();
    // The sensor is the origin, so its distance to the floor plane is the negated dot product of
    // the unit normal and any point on the floor. It must equal the height set above, whatever the
    // tilt.
    EXPECT_NEAR(-glm::dot(glm::normalize(m), p), 1100.0f, 0.5f) << tilt;
    // The feet stand on that floor.
    float footHeight = glm::dot(s.joints[sim::kLeftAnkle].real - p, m);
    EXPECT_NEAR(footHeight, world.People()[0].Sizes().ankleHeight, 2.0f);
  }
}

TEST(Body, APositiveTiltLooksDownAtTheFeet) {
  // A sensor 900 mm high looking 12 degrees down at a person 3 m away: the optical axis meets
  // the floor in front, and the feet stay in the lower half of the image.
  sim::World world;
  world.SetTilt(12);
  const int id = world.AddPerson();
  world.Find(id)->PlaceAt({0, 3000});
  world.Step(1.0f / 30);
  // The optical axis turned into world coordinates: its Y is -sin(12 degrees), about -0.208, so a
  // sign error in the tilt would fail here.
  EXPECT_LT(world.ToWorld({0, 0, 1}).y, -0.2f);
  const sim::SimSkeleton s = OnlySkeleton(world);
  for (int ankle : {sim::kLeftAnkle, sim::kRightAnkle}) {
    const glm::vec3 px = world.Settings().sensor.ToPixel(s.joints[ankle].real);
    EXPECT_GT(s.joints[ankle].confidence, 0.5f);
    // Row 240 is the middle of the image and 480 its lower edge.
    EXPECT_GT(px.y, 240.0f);
    EXPECT_LT(px.y, 480.0f);
  }
}

TEST(Render, DepthAtTheTorsoIsTheTorsoDepthAndLabelsMarkTheUser) {
  sim::World world;
  world.AddPerson();
  world.Step(1.0f / 30);
  const sim::SensorModel& sensor = world.Settings().sensor;
  // Buffers are row by row, one value per pixel for depth and labels and three bytes for colour.
  std::vector<uint16_t> depth(640 * 480), labels(640 * 480);
  std::vector<uint8_t> colour(640 * 480 * 3);
  world.Render({depth.data(), labels.data(), colour.data()});
  sim::SimSkeleton s = OnlySkeleton(world);
  glm::vec3 torso = s.joints[sim::kTorso].real;
  glm::vec3 px = sensor.ToPixel(torso);
  // Row times width plus column, both truncated to the pixel that contains the joint.
  size_t i = static_cast<size_t>(px.y) * 640 + static_cast<size_t>(px.x);
  EXPECT_NEAR(depth[i], torso.z, 0.05f * torso.z);
  // The joint lies inside the body while the depth image shows its surface, so the reading is
  // nearer, but by less than 5%.
  EXPECT_LT(depth[i], torso.z);
  EXPECT_EQ(labels[i], 1);
  // Upper corner: the back wall; bottom centre: the floor, nearer than the wall.
  EXPECT_EQ(labels[5], 0);
  // Pixel 5 is in the top row near the left corner, where nothing stands in front of the wall at
  // 4500 mm.
  EXPECT_NEAR(depth[5], 4500, 1);
  uint16_t floor = depth[479 * 640 + 320];
  EXPECT_GT(floor, 500);
  EXPECT_LT(floor, 4500);
  // The person is coloured, not wall.
  EXPECT_NE(colour[i * 3 + 2], colour[5 * 3 + 2]);
}

TEST(Render, APersonBehindAnotherHasHiddenJoints) {
  sim::World world;
  world.AddPerson();
  world.AddPerson();
  // Both stand on the sensor's axis, so the nearer one covers the torso of the one 1.2 m behind.
  world.People()[0].PlaceAt({0, 1800});
  world.People()[1].PlaceAt({0, 3000});
  world.Step(1.0f / 30);
  std::vector<uint16_t> depth(640 * 480), labels(640 * 480);
  // The colour buffer may be null when only depth and labels are wanted.
  world.Render({depth.data(), labels.data(), nullptr});
  std::vector<sim::SimSkeleton> s;
  world.Skeletons(s);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_FLOAT_EQ(s[0].joints[sim::kTorso].confidence, 1.0f);
  // A hidden joint is still reported, with its confidence below 0.5.
  EXPECT_LT(s[1].joints[sim::kTorso].confidence, 0.5f);
  std::vector<sim::SimUser> users;
  world.Users(users);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].occlusion, 0.0f);
  EXPECT_GT(users[1].occlusion, 0.3f);
}

// The occlusion test needs no rendered images: each joint's confidence is what the rule
// (a surface of someone else well in front of the joint at its pixel) gives on a full render.
TEST(Render, HiddenJointsAreThoseARenderShowsCovered) {
  const struct {
    const char* name;
    glm::vec2 front, back;
  } cases[] = {{"one behind the other", {0, 1800}, {0, 3000}},
               {"half behind", {150, 1800}, {-150, 2600}},
               {"side by side", {-600, 2200}, {600, 2200}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::World world;
    world.AddPerson();
    world.AddPerson();
    world.People()[0].PlaceAt(c.front);
    world.People()[1].PlaceAt(c.back);
    world.Step(1.0f / 30);
    std::vector<sim::SimSkeleton> skeletons;
    world.Skeletons(skeletons);
    // The world is given no settings of its own here, so a default sensor matches the one it uses.
    const sim::SensorModel sensor;
    std::vector<uint16_t> depth(static_cast<size_t>(sensor.width * sensor.height)),
        labels(depth.size());
    world.Render({depth.data(), labels.data(), nullptr});
    int hidden = 0;
    for (const sim::SimSkeleton& s : skeletons) {
      for (const sim::SimJoint& j : s.joints) {
        // Joints without confidence, such as the camera joint, have no reading to compare.
        if (j.confidence == 0.0f) continue;
        // A projection of exactly 1.0 would give column 640, one past the end, so it is clamped to
        // the last one.
        const int col = std::clamp(static_cast<int>(j.proj.x * sensor.width), 0, sensor.width - 1);
        const int row =
            std::clamp(static_cast<int>(j.proj.y * sensor.height), 0, sensor.height - 1);
        const size_t i = static_cast<size_t>(row * sensor.width + col);
        // The pixel must show another person, more than 100 mm in front of the joint. A joint at
        // 3000 mm behind a surface at 1700 is covered; one at 1750 behind the same surface is not.
        // The person's own body does not count.
        const bool covered = labels[i] != 0 && labels[i] != s.id && depth[i] + 100.0f < j.real.z;
        // Checked both ways: covered joints must have low confidence, and uncovered ones must not.
        EXPECT_EQ(j.confidence < 0.5f, covered) << "person " << s.id << " joint " << j.type;
        hidden += covered ? 1 : 0;
      }
    }
    // Keeps the comparison from passing with nothing hidden: directly behind one another, more
    // than five joints must be covered.
    if (c.front.x == 0 && c.back.x == 0) {
      EXPECT_GT(hidden, 5);
    }
  }
}

TEST(Motion, WalkInArrivesFacingTheSensorAndWalkOutLeaves) {
  sim::World world;
  world.AddPerson();
  world.People()[0].SetScript(Parse("walkin 2 300 2200; stand 1; walkout 2 right"));
  // One tick into the walk the person is still beyond the edge of the view, so there is no
  // skeleton yet.
  world.Step(1.0f / 30);
  std::vector<sim::SimSkeleton> s;
  world.Skeletons(s);
  EXPECT_TRUE(s.empty());  // still outside the frame
  // About 2.5 s in, which is inside the second of standing that follows the two-second walk.
  Advance(world, 2.5f);
  sim::SimSkeleton at = OnlySkeleton(world);
  EXPECT_NEAR(at.joints[sim::kTorso].real.x, 300, 5);
  EXPECT_NEAR(at.joints[sim::kTorso].real.z, 2200, 5);
  EXPECT_NEAR(at.joints[sim::kTorso].orient[2].z, -1.0f, 1e-3f);
  // Brings the total to about 5.5 s, past the script's 2 + 1 + 2 = 5 s.
  Advance(world, 3.0f);
  world.Skeletons(s);
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(world.People()[0].Present());
}

TEST(Motion, StepToTheBorderTouchesThatEdge) {
  struct Case {
    const char* script;
    bool left, right, top;
  };
  for (Case c :
       {Case{"border 1.5 left", true, false, false}, Case{"border 1.5 right", false, true, false},
        Case{"border 1.5 top", false, false, true}}) {
    sim::World world;
    world.AddPerson();
    world.People()[0].SetScript(Parse(c.script));
    // The step takes 1.5 s, so by now the person has reached the edge.
    Advance(world, 2.0f);
    std::vector<sim::SimUser> users;
    world.Users(users);
    ASSERT_EQ(users.size(), 1u) << c.script;
    EXPECT_EQ(users[0].touchesLeft, c.left) << c.script;
    EXPECT_EQ(users[0].touchesRight, c.right) << c.script;
    EXPECT_EQ(users[0].touchesTop, c.top) << c.script;
    if (c.top) {
      // Touching the top puts the head outside the image, where a joint has no confidence at all.
      EXPECT_EQ(OnlySkeleton(world).joints[sim::kHead].confidence, 0.0f);
    }
  }
}

TEST(Motion, PunchReachesItsPointAndLiveTargetsWin) {
  sim::World world;
  world.AddPerson();
  world.People()[0].SetScript(Parse("punch 1 right -150 150 2000"));
  // At 0.6 s of a one-second punch the hand is at its target.
  Advance(world, 0.6f);
  glm::vec3 hand = OnlySkeleton(world).joints[sim::kRightHand].real;
  EXPECT_LT(glm::distance(hand, glm::vec3(-150, 150, 2000)), 20.0f);
  // Index 1 is the right hand, and 1.0 is a closed fist.
  EXPECT_EQ(world.People()[0].CurrentPose().grip[1], 1.0f);

  // The punch is still running, but a live target takes precedence over it. The call takes the
  // person's id, which is 1 here and not the index 0.
  ASSERT_TRUE(world.SetHandTarget(1, Side::Left, glm::vec3(250, 300, 2100)));
  world.Step(1.0f / 30);
  glm::vec3 left = OnlySkeleton(world).joints[sim::kLeftHand].real;
  // A single tick is enough, so the hand goes straight to a live target without easing.
  EXPECT_LT(glm::distance(left, glm::vec3(250, 300, 2100)), 2.0f);
  ASSERT_TRUE(world.SetTorsoTarget(1, glm::vec3(400, 0, 3000)));
  world.Step(1.0f / 30);
  glm::vec3 torso = OnlySkeleton(world).joints[sim::kTorso].real;
  EXPECT_NEAR(torso.x, 400, 1);
  EXPECT_NEAR(torso.z, 3000, 1);
  // An id that belongs to nobody is answered with false.
  EXPECT_FALSE(world.SetHandTarget(7, Side::Left, std::nullopt));
}

TEST(Motion, WaveAndSwipeReportTheirActivity) {
  sim::World world;
  world.AddPerson();
  world.People()[0].SetScript(Parse("wave 1 right; swipe 0.5 left; loop"));
  // One round of the script lasts 1 + 0.5 = 1.5 s. The samples fall at about 0.5 s in the wave,
  // 1.2 s in the swipe, and 1.7 s, which is 0.2 s into the second wave.
  Advance(world, 0.5f);
  EXPECT_EQ(world.People()[0].CurrentActivity(), sim::Activity::Wave);
  sim::SimSkeleton s = OnlySkeleton(world);
  // The waving hand may be at most 150 mm lower than the head.
  EXPECT_GT(s.joints[sim::kRightHand].real.y, s.joints[sim::kHead].real.y - 150);
  Advance(world, 0.7f);
  EXPECT_EQ(world.People()[0].CurrentActivity(), sim::Activity::SwipeLeft);
  Advance(world, 0.5f);
  EXPECT_EQ(world.People()[0].CurrentActivity(), sim::Activity::Wave);  // looped
}

TEST(Script, RejectsBadTextWithTheSegment) {
  // Covers an unknown verb, missing or surplus arguments, words and infinity in place of numbers,
  // a negative duration, an unknown side, and a loop with nothing to repeat.
  const char* bad[] = {"jump 1",           "walkin",          "walkin x", "punch 1 right 1 2",
                       "swipe 1 sideways", "border 1 bottom", "tpose -1", "loop",
                       "walkin inf",       "stand 1 2"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(sim::Script::Parse(text, &error)) << text;
    // The message quotes the offending segment, so it must contain a quotation mark.
    EXPECT_NE(error.find('\''), std::string::npos) << text;
  }
  std::string error;
  // The comment line and the final newline add no segments. Without a duration, "tpose" lasts for
  // ever.
  auto ok = sim::Script::Parse("# comment\nwalkin 2; tpose\n", &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->segments.size(), 2u);
  EXPECT_TRUE(std::isinf(ok->segments[1].duration));
}

TEST(Script, ZeroLengthLoopsDoNotHang) {
  sim::World world;
  world.AddPerson();
  // A loop of no length never uses up any of the tick's time, so a player that repeated it until
  // the time ran out would not come back. Such a failure shows as a hang, not as a failed check.
  world.People()[0].SetScript(Parse("stand 0; loop"));
  world.Step(1.0f / 30);  // returns
  SUCCEED();
}

}  // namespace
