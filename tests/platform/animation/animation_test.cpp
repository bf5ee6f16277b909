// Animation clips, controllers and players on scene nodes.
#include "platform/animation/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cr {
namespace {

// Counts the animation events its node receives, with the clip time they came at.
class EventLog : public Behaviour {
 public:
  CR_TYPE_NAME(EventLog)
  std::vector<std::string> calls;
  // Clip events arrive as messages by name, so these names must match the ones given to AddEvent.
  void Awake() override {
    RegisterMessage("Step", [this] { calls.push_back("Step"); });
    RegisterMessage("Done", [this] { calls.push_back("Done"); });
  }
};

// A one-second clip that moves the child "Arm" from x = 0 to x = 1.
ClipRef Swing(bool loop, std::string name = "swing") {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  clip->length = 1.0f;
  clip->loop = loop;
  // The track finds its node by the name "Arm". With keys at 0 and 1 and a length of one second,
  // the arm's x equals the normalised time, which the tests use to read the pose.
  clip->Track("Arm").position = {{0, {0, 0, 0}}, {1, {1, 0, 0}}};
  clip->AddEvent(0.5f, "Step");
  return clip;
}

// A scene with one animated node. The engine owns the nodes and the component, so the raw pointers
// are valid as long as the model lives. The log sits on the root, where the tests also add their
// controller or player, so it receives that node's events.
struct Model {
  Engine engine;
  Node* root = nullptr;
  Node* arm = nullptr;
  EventLog* log = nullptr;
  Model() {
    root = &engine.CreateNode("Monkey");
    arm = &root->CreateChild("Arm");
    log = &root->AddComponent<EventLog>();
  }
  void Run(int frames, double dt) {
    for (int i = 0; i < frames; ++i) engine.RunFrame(dt);
  }
};

TEST(AnimationEvents, FireOncePerPassWhateverTheFrameTime) {
  // Frame times that land on, just before and far beyond the marked time.
  for (double dt : {1.0 / 3, 0.1, 1.0 / 60, 0.3, 0.25}) {
    Model m;
    auto& anim = m.root->AddComponent<AnimationController>();
    anim.AddState("swing", Swing(true));
    // Rounding keeps a quotient that falls just short of a whole number from losing a frame: a
    // step of 0.3 gives 10 frames, 1/3 gives 9 and 1/60 gives 180.
    int frames = static_cast<int>(std::lround(3.0 / dt));  // three passes
    m.Run(frames, dt);
    EXPECT_EQ(m.log->calls.size(), 3u) << "frame time " << dt;
  }
}

TEST(AnimationEvents, EndOfAOnceClipFiresOnceAndTheStateHoldsItsLastPose) {
  Model m;
  auto clip = std::make_shared<AnimationClip>(*Swing(false));
  // This event lies exactly on the clip's end. The 120 frames cover two seconds, so the state
  // rests there for about one second, and the event must not repeat meanwhile.
  clip->AddEvent(clip->length, "Done");
  auto& anim = m.root->AddComponent<AnimationController>();
  anim.AddState("dead1", clip);
  m.Run(120, 1.0 / 60);
  EXPECT_EQ(m.log->calls, (std::vector<std::string>{"Step", "Done"}));
  EXPECT_NEAR(m.arm->transform().localPosition().x, 1.0f, 1e-5f);
  // Played again from its start, it fires again.
  anim.Play("dead1", 0);
  // 70 frames are about 1.17 seconds, enough to pass both events again: two from the first run and
  // two from this one.
  m.Run(70, 1.0 / 60);
  EXPECT_EQ(m.log->calls.size(), 4u);
}

TEST(AnimationController, PlayFromANormalisedTimeSkipsEarlierEvents) {
  Model m;
  auto& anim = m.root->AddComponent<AnimationController>();
  anim.AddState("idle", Swing(false, "idle"));
  anim.AddState("swing", Swing(false));
  // The first state added is the default, so "idle" runs briefly and is left long before its own
  // event at 0.5.
  m.Run(1, 0.01);
  anim.Play("swing", 0.75f);
  m.Run(1, 0.0);  // a paused frame still poses the new state
  EXPECT_TRUE(anim.GetCurrentStateInfo().IsName("swing"));
  EXPECT_NEAR(anim.GetCurrentStateInfo().normalizedTime, 0.75f, 1e-5f);
  EXPECT_NEAR(m.arm->transform().localPosition().x, 0.75f, 1e-5f);
  // Half a second takes the clip from 0.75 past its end. As it does not loop, it never comes by
  // the event at 0.5.
  m.Run(30, 1.0 / 60);
  EXPECT_TRUE(m.log->calls.empty());
}

TEST(AnimationController, TransitionsFollowParameters) {
  Model m;
  auto& anim = m.root->AddComponent<AnimationController>();
  anim.AddState("walk", Swing(true, "walk"));
  anim.AddState("crawl", Swing(true, "crawl"), 0.5f);
  anim.AddState("hit", Swing(false, "hit"));
  anim.AddParameter("polzaet", ParameterType::Bool);
  anim.AddParameter("hurt", ParameterType::Trigger);
  anim.AddParameter("hp", ParameterType::Float, 100);
  anim.AddTransition(
      {.from = "walk", .to = "crawl", .conditions = {{"polzaet", ConditionMode::If}}});
  anim.AddTransition(
      {.from = "crawl", .to = "walk", .conditions = {{"polzaet", ConditionMode::IfNot}}});
  // Without a "from", the transition can be taken from another state such as "walk". Both
  // conditions must hold: the trigger is set and hp is below 50.
  anim.AddTransition(
      {.to = "hit", .conditions = {{"hurt", ConditionMode::If}, {"hp", ConditionMode::Less, 50}}});
  // With no conditions, the exit time alone decides: "hit" is left once it has played through.
  anim.AddTransition({.from = "hit", .to = "walk", .hasExitTime = true, .exitTime = 1.0f});

  // The steps build on each other: each starts in the state and with the parameters the one before
  // left. The trigger set while hp is 100 has to wait until hp drops to 20.
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* state;
  } steps[] = {
      {"default state", [] {}, "walk"},
      {"bool on", [&] { anim.SetBool("polzaet", true); }, "crawl"},
      {"bool off", [&] { anim.SetBool("polzaet", false); }, "walk"},
      {"trigger without its float", [&] { anim.SetTrigger("hurt"); }, "walk"},
      {"float low, trigger still set", [&] { anim.SetFloat("hp", 20); }, "hit"},
  };
  for (const Step& s : steps) {
    s.act();
    m.Run(2, 0.02);
    EXPECT_EQ(anim.GetCurrentStateInfo().name, s.state) << s.what;
  }
  EXPECT_EQ(anim.GetFloat("hp"), 20);
  // 1.2 seconds outlast the one-second clip. hp is still 20, so a trigger that was not used up
  // would send "walk" straight back into "hit".
  m.Run(60, 0.02);  // "hit" ends, back to walking; the trigger was used up
  EXPECT_EQ(anim.GetCurrentStateInfo().name, "walk");
  EXPECT_EQ(anim.StateSpeed("crawl"), 0.5f);
}

TEST(AnimationController, DisabledControllerHoldsStill) {
  Model m;
  auto& anim = m.root->AddComponent<AnimationController>();
  anim.AddState("swing", Swing(true));
  // Only 0.2 seconds pass here, short of the event at 0.5; the 50 frames after disabling would go
  // well beyond it if the controller still ran.
  m.Run(10, 0.02);
  float x = m.arm->transform().localPosition().x;
  anim.SetEnabled(false);
  m.Run(50, 0.02);
  EXPECT_EQ(m.arm->transform().localPosition().x, x);
  EXPECT_TRUE(m.log->calls.empty());
}

TEST(AnimationPlayer, PlaysAClipForItsLengthAtItsSpeed) {
  Model m;
  auto& player = m.root->AddComponent<AnimationPlayer>();
  // Switched off so that nothing plays until Play is called, which the next checks rely on.
  player.playAutomatically = false;
  player.AddClip(Swing(false, "press"));
  player["press"]->speed = 2.0f;
  EXPECT_FALSE(player.isPlaying());
  ASSERT_TRUE(player.Play("press"));
  // A name that is not there returns false and leaves the running clip alone, as "press" goes on
  // playing below.
  EXPECT_FALSE(player.Play("missing"));
  m.Run(20, 0.02);  // 0.4 s at double speed: 0.8 of the clip
  EXPECT_TRUE(player.IsPlaying("press"));
  EXPECT_NEAR(m.arm->transform().localPosition().x, 0.8f, 1e-4f);
  // Now 0.6 seconds at double speed make 1.2, past the clip's end. The event at 0.5 has been
  // crossed once.
  m.Run(10, 0.02);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(m.log->calls, (std::vector<std::string>{"Step"}));
}

}  // namespace
}  // namespace cr
