#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/headset/headset.h"

namespace cr {
namespace {

// A camera rig that turns with the true head after a quarter turn of the room (as a
// recentered view would): look-at must aim the camera, not the bare head.
class FollowsHead : public Behaviour {
  CR_TYPE_NAME(FollowsHead)
 public:
  void LateUpdate() override {
    transform().SetRotation(Euler(0, 90, 0) * Headset::Instance().TrueHeadRotation());
  }
};

class ScriptedHead : public ::testing::Test {
 protected:
  ScriptedHead() {
    Headset::Instance().SetTrueHeadRotation(kIdentity);
    Node& camera = engine_.CreateNode("Main Camera");
    camera.SetTag("MainCamera");
    camera.transform().SetPosition({0, 1, 0});
    camera.AddComponent<FollowsHead>();
    target_ = &engine_.CreateNode("Target");
    target_->transform().SetPosition({2, 1, 2});
    engine_.input().AddSource(script_);
  }
  ~ScriptedHead() override { Headset::Instance().SetTrueHeadRotation(kIdentity); }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine_.RunFrame(1.0 / 60);
  }
  float CameraYaw() {
    return Headset::YawDegrees(engine_.Find("Main Camera")->transform().rotation());
  }
  float HeadPitch() { return DeltaAngle(0, EulerAngles(Headset::Instance().TrueHeadRotation()).x); }

  Engine engine_;
  LogCapture log_;
  std::shared_ptr<ScriptedInput> script_ = std::make_shared<ScriptedInput>();
  Node* target_ = nullptr;
};

TEST_F(ScriptedHead, TurnsTheHeadToAYawAndPitchAtOnceOrOverFrames) {
  struct Case {
    const char* line;
    int frames;
    float yaw;  // of the true head
    float pitch;
  };
  for (const Case c : {Case{"1 head 30 10", 1, 30, 10}, Case{"1 head -60 0 10", 5, -30, 0},
                       Case{"1 head -60 0 10", 12, -60, 0}}) {
    SCOPED_TRACE(c.line);
    Headset::Instance().SetTrueHeadRotation(kIdentity);
    ScriptedInput script;
    ASSERT_TRUE(script.Parse(c.line));
    InputState input;
    for (int frame = 1; frame <= c.frames; ++frame) script.Pump(input, frame);
    EXPECT_NEAR(Headset::YawDegrees(Headset::Instance().TrueHeadRotation()), c.yaw, 0.1f);
    EXPECT_NEAR(HeadPitch(), c.pitch, 0.1f);
  }
}

TEST_F(ScriptedHead, LookAtAimsTheMainCameraAtTheNode) {
  ASSERT_TRUE(script_->Parse("2 look-at Target\n"));
  Run(3);
  const Vec3 forward = engine_.Find("Main Camera")->transform().forward();
  EXPECT_NEAR(glm::dot(forward, Normalized(Vec3(2, 0, 2))), 1, 1e-4f);
}

// A node looked at that moves keeps the camera on it; the next head action ends the look.
TEST_F(ScriptedHead, LookAtKeepsTheCameraOnAMovingNodeUntilTheNextHeadAction) {
  ASSERT_TRUE(script_->Parse("2 look-at Target\n60 head 0 0\n"));
  for (int frame = 1; frame < 60; ++frame) {
    target_->transform().SetPosition({std::sin(frame * 0.02f) * 3, 1, 2});
    Run(1);
  }
  const Vec3 forward = engine_.Find("Main Camera")->transform().forward();
  const Vec3 to = Normalized(target_->transform().position() - Vec3(0, 1, 0));
  // A little behind: the head moves in the frame's input step, the node after it.
  EXPECT_GT(glm::dot(forward, to), 0.995f);
  Run(3);
  EXPECT_NEAR(CameraYaw(), 90, 0.1f);
}

// A node that cannot be found, at once or later while the head stays on it, leaves the head
// where it is, logged once.
TEST_F(ScriptedHead, AMissingNodeLeavesTheHeadAndIsLoggedOnce) {
  ASSERT_TRUE(script_->Parse("1 head 20 0\n2 look-at Nobody\n"));
  Run(10);
  EXPECT_NEAR(Headset::YawDegrees(Headset::Instance().TrueHeadRotation()), 20, 0.1f);
  EXPECT_EQ(log_.Count("input script: no node 'Nobody' to look at"), 1u);

  ASSERT_TRUE(script_->Parse("12 look-at Target\n"));
  Run(10);
  const Quat aimed = Headset::Instance().TrueHeadRotation();
  target_->SetName("Gone");
  Run(10);
  EXPECT_NEAR(glm::dot(aimed, Headset::Instance().TrueHeadRotation()), 1, 1e-5f);
  EXPECT_EQ(log_.Count("input script: no node 'Target' to look at"), 1u);
}

TEST_F(ScriptedHead, MalformedHeadLinesAreRefused) {
  for (const char* line : {"1 head 30", "1 head 30 10 soon", "1 head 30 10 -2", "1 look-at",
                           "1 look-at Target later", "1 follow Target"}) {
    SCOPED_TRACE(line);
    ScriptedInput script;
    EXPECT_FALSE(script.Parse(line));
  }
}

}  // namespace
}  // namespace cr
