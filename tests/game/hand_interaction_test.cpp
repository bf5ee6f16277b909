// The hand's small behaviours on real frames: the speed probes measure distance per update
// (frame or physics step) whatever the frame time, the finger curl follows the grip
// pressure against a range that only widens, and the followers move a hand model after a
// tracked node.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "game/hand_followers.h"
#include "game/hand_pressure.h"
#include "game/hand_speed.h"
#include "platform/engine/engine.h"

namespace cr::game {
namespace {

// Moves its node by a fixed step in every Update; created before the probes, it runs first.
class Mover : public Behaviour {
  CR_TYPE_NAME(Mover)
 public:
  Vec3 step{0, 0, 0};
  void Update() override { transform().SetPosition(transform().position() + step); }
};

// Hands the pressure behaviour one hand record per frame (the behaviour's own Update, which
// reads the tracking manager, is switched off).
class HandsFeed : public Behaviour {
  CR_TYPE_NAME(HandsFeed)
 public:
  HandPressure* target = nullptr;
  std::optional<velkora::UserHands> hands;
  float lastT = -1;
  void Update() override { lastT = target->Follow(hands ? &*hands : nullptr); }
};

velkora::UserHands Gripping(int right, std::optional<int> left = std::nullopt) {
  velkora::HandContent r;
  r.pressure = right;
  std::optional<velkora::HandContent> l;
  if (left) {
    l = velkora::HandContent{};
    l->pressure = *left;
  }
  return velkora::UserHands(1, l, r);
}

TEST(HandSpeedProbe, MeasuresDistancePerFrameWhateverTheFrameTime) {
  struct Case {
    double frame;
    Vec3 step;
    float speed;
  };
  const Case cases[] = {
      {1.0 / 60, {0, 0, 0.03f}, 0.03f},  // slow at 60 fps: below a 0.04 swing
      {1.0 / 30, {0, 0, 0.03f}, 0.03f},  // the same hand at 30 fps is no faster
      {1.0 / 60, {0.03f, 0.04f, 0}, 0.05f}, {0.1, {0, -0.041f, 0}, 0.041f},
      {1.0 / 60, {0, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    Engine engine;
    Node& hand = engine.CreateNode("Hand");
    hand.transform().SetPosition({0.2f, 1.0f, 0.5f});
    auto& mover = hand.AddComponent<Mover>();
    mover.step = c.step;
    auto& probe = hand.AddComponent<HandSpeed>();
    engine.RunFrame(c.frame);  // the probe starts where the hand stood: no jump from nowhere
    EXPECT_NEAR(probe.speed, Magnitude(c.step), 1e-5f);
    for (int i = 0; i < 3; ++i) engine.RunFrame(c.frame);
    EXPECT_NEAR(probe.speed, c.speed, 1e-5f) << "frame " << c.frame;
    EXPECT_NEAR(Distance(probe.SpeedVector, c.step), 0.0f, 1e-5f);
    ASSERT_TRUE(probe.HandPoint);
    EXPECT_EQ(probe.HandPoint->transform().position(), hand.transform().position());
    mover.step = {};
    engine.RunFrame(c.frame);
    EXPECT_EQ(probe.speed, 0.0f);  // a hand held still
  }
}

TEST(HandSpeedProbe, PhysicsStepProbeMeasuresPerStep) {
  // The hand moves in the frame's updates, after the frame's physics steps: the first step
  // of a frame sees the whole move of the previous frame, later steps of the same frame see
  // none.
  struct Case {
    double frame;
    int steps;  // physics steps per frame at 0.02 s
    std::vector<float> perStep;
  };
  const Case cases[] = {
      {0.02, 1, {0.6f}},
      {0.04, 2, {0.6f, 0.0f}},
      {0.06, 3, {0.6f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    Engine engine;
    Node& hand = engine.CreateNode("Hand");
    auto& mover = hand.AddComponent<Mover>();
    auto& probe = hand.AddComponent<SpeedOfHand>();
    std::vector<float> seen;
    // Reads the probe after each of its steps.
    struct Reader : Behaviour {
      std::function<void()> read;
      void FixedUpdate() override { read(); }
    };
    auto& reader = hand.AddComponent<Reader>();
    engine.RunFrame(c.frame);
    mover.step = {0.6f, 0, 0};
    engine.RunFrame(c.frame);  // the hand moves at the end of this frame
    reader.read = [&] { seen.push_back(probe.speedOfHand); };
    mover.step = {};
    engine.RunFrame(c.frame);
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.steps)) << c.frame;
    for (size_t i = 0; i < seen.size() && i < c.perStep.size(); ++i) {
      EXPECT_NEAR(seen[i], c.perStep[i], 1e-5f) << "frame " << c.frame << " step " << i;
    }
  }
}

class HandPressureTest : public ::testing::Test {
 protected:
  HandPressureTest() {
    Node& node = engine.CreateNode("Hand");
    feed = &node.AddComponent<HandsFeed>();
    pressure = &node.AddComponent<HandPressure>();
    pressure->SetEnabled(false);
    feed->target = pressure;
    finger = &node.CreateChild("Finger");
    pressure->bones.push_back({finger, {0, 0, 0}, {80, 10, 0}});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(1.0 / 60);
  }

  Engine engine;
  HandsFeed* feed = nullptr;
  HandPressure* pressure = nullptr;
  Node* finger = nullptr;
};

TEST_F(HandPressureTest, SteadyGripSettlesAndTheRangeWidensForGood) {
  pressure->pressure = 0.6f;
  feed->hands = Gripping(70);
  Frames(120);
  EXPECT_NEAR(pressure->pressure, 0.7f, 1e-4f);
  EXPECT_FLOAT_EQ(pressure->minPressure, 0.5f);
  EXPECT_FLOAT_EQ(pressure->maxPressure, 1.0f);
  EXPECT_NEAR(feed->lastT, 0.4f, 1e-3f);
  EXPECT_NEAR(finger->transform().localEulerAngles().x, 32.0f, 0.1f);  // 0.4 of 80 degrees
  EXPECT_NEAR(finger->transform().localEulerAngles().y, 4.0f, 0.1f);
  EXPECT_EQ(pressure->hand.Pressure(), 70);

  feed->hands = Gripping(30);
  Frames(120);
  EXPECT_NEAR(pressure->pressure, 0.3f, 1e-4f);
  EXPECT_NEAR(pressure->minPressure, 0.3f, 1e-4f);
  EXPECT_FLOAT_EQ(pressure->maxPressure, 1.0f);
  EXPECT_NEAR(feed->lastT, 0.0f, 1e-3f);  // the open hand is fully open

  feed->hands = Gripping(70);
  Frames(120);
  EXPECT_NEAR(pressure->minPressure, 0.3f, 1e-4f);  // kept
  EXPECT_NEAR(feed->lastT, 0.4f / 0.7f, 1e-3f);
}

TEST_F(HandPressureTest, TheRangeTakesInTheStartValueInTheFirstFrame) {
  pressure->pressure = 0.2f;
  Frames(1);  // no hands at all
  EXPECT_FLOAT_EQ(pressure->minPressure, 0.2f);
  EXPECT_FLOAT_EQ(feed->lastT, 0.0f);
}

TEST_F(HandPressureTest, WithoutTheHandTheLastPressureStaysAndTheBonesArePosed) {
  pressure->pressure = 0.6f;
  feed->hands = Gripping(100);
  Frames(60);
  ASSERT_NEAR(pressure->pressure, 1.0f, 1e-3f);
  struct Case {
    const char* what;
    std::optional<velkora::UserHands> hands;
  };
  const Case cases[] = {
      {"no current hands", std::nullopt},
      {"the right hand not reported", velkora::UserHands(1, velkora::HandContent{}, std::nullopt)},
  };
  for (const Case& c : cases) {
    feed->hands = c.hands;
    finger->transform().SetLocalEulerAngles({0, 0, 0});
    Frames(30);
    EXPECT_NEAR(pressure->pressure, 1.0f, 1e-3f) << c.what;
    EXPECT_NEAR(finger->transform().localEulerAngles().x, 80.0f, 0.1f) << c.what;
    EXPECT_EQ(pressure->hand.Pressure(), 100) << c.what;
  }
}

TEST_F(HandPressureTest, TheLeftHandFollowsTheLeftRecord) {
  pressure->rightHand = false;
  pressure->pressure = 0.6f;
  feed->hands = Gripping(100, 50);
  Frames(120);
  EXPECT_NEAR(pressure->pressure, 0.5f, 1e-4f);
}

TEST(HandPressureInEditor, TheDesktopEditorNeverReadsHands) {
  Engine engine(EngineOptions{.host = HostKind::Editor});
  auto& pressure = engine.CreateNode("Hand").AddComponent<HandPressure>();
  pressure.pressure = 0.8f;
  for (int i = 0; i < 10; ++i) engine.RunFrame(1.0 / 60);
  EXPECT_FLOAT_EQ(pressure.pressure, 0.8f);
}

TEST(HandFollowers, BlendTowardTheTrackedNodeOrCopyIt) {
  struct Case {
    const char* what;
    double frame;
    float rate;
    float up;
    float expectedShare;  // share of the way covered in one frame
    int kind;             // 0 HandFollow, 1 HandPosition, 2 Sixensehands
  };
  const Case cases[] = {
      {"follow at 50 fps", 0.02, 5, 0, 0.1f, 0},
      {"follow, long frame clamped", 0.3, 5, 0, 1.0f, 0},
      {"position raised", 0.02, 10, 0.1f, 0.2f, 1},
      {"copy", 0.02, 0, 0, 1.0f, 2},
  };
  for (const Case& c : cases) {
    Engine engine;
    Node& tracked = engine.CreateNode("Tracked");
    tracked.transform().SetPositionAndRotation({1, 2, 3}, Euler(0, 90, 0));
    Node& model = engine.CreateNode("Model");
    if (c.kind == 0) {
      auto& f = model.AddComponent<HandFollow>();
      f.HandBone = &tracked;
      f.LerpValue = c.rate;
    } else if (c.kind == 1) {
      auto& f = model.AddComponent<HandPosition>();
      f.handTrandform = &tracked;
      f.lerp = c.rate;
      f.up = c.up;
    } else {
      model.AddComponent<Sixensehands>().HandPosition = &tracked;
    }
    engine.RunFrame(c.frame);
    const Vec3 goal = Vec3(1, 2 + c.up, 3);
    EXPECT_NEAR(Distance(model.transform().position(), goal * c.expectedShare), 0.0f, 1e-4f)
        << c.what;
    if (c.expectedShare == 1.0f) {
      EXPECT_LT(Angle(model.transform().rotation(), Euler(0, 90, 0)), 0.1f) << c.what;
    } else {
      EXPECT_GT(Angle(model.transform().rotation(), kIdentity), 1.0f) << c.what;
      EXPECT_LT(Angle(model.transform().rotation(), kIdentity), 90.0f * c.expectedShare * 1.2f)
          << c.what;
    }
  }
}

TEST(HandFollowers, WithoutATargetTheModelStays) {
  Engine engine;
  Node& model = engine.CreateNode("Model");
  model.transform().SetPosition({1, 1, 1});
  model.AddComponent<HandFollow>();
  model.AddComponent<HandPosition>();
  model.AddComponent<Sixensehands>();
  engine.RunFrame(0.02);
  EXPECT_EQ(model.transform().position(), Vec3(1, 1, 1));
}

}  // namespace
}  // namespace cr::game
