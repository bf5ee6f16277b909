// A run's frame-by-frame outside state, recorded and fed back into a fresh engine: the same
// input edges at the same frames and the same head, bit for bit, whoever turned it.
#include "app/replay/run_inputs.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/headset/headset.h"

namespace cr::replay {
namespace {

// What the game saw in each frame's Update.
struct Seen {
  std::vector<int64_t> spaceDown;
  std::vector<glm::quat> heads;
  std::vector<Vec2> pointers;
};

class Watcher : public Behaviour {
 public:
  explicit Watcher(Seen* seen) : seen_(seen) {}
  void Update() override {
    if (Input::GetKeyDown(Key::Space)) seen_->spaceDown.push_back(Time::frameCount());
    seen_->heads.push_back(Headset::Instance().TrueHeadRotation());
    seen_->pointers.push_back(Input::mousePosition());
  }

 private:
  Seen* seen_;
};

// An input source that turns the head while input is gathered, as a script's head verb does.
class HeadTurner : public InputSource {
 public:
  void Pump(InputState&, int64_t frame) override {
    if (frame == 3) Headset::Instance().SetTrueHeadRotation(glm::quat(0.1f, 0.1f, 0.1f, 0.2f));
  }
};

TEST(RunInputs, AFreshEngineSeesTheRecordedInputAndHeadAtTheSameFrames) {
  Headset& headset = Headset::Instance();
  const glm::quat start = headset.TrueHeadRotation();
  std::vector<FrameRecord> frames;
  Seen recorded;
  {
    Engine engine;
    auto script = std::make_shared<ScriptedInput>();
    script->KeyPress(Key::Space, 2);
    script->Pointer({100.5f, 20.25f}, 4);
    engine.input().AddSource(script);
    engine.input().AddSource(std::make_shared<HeadTurner>());
    FrameRecorder recorder(engine);
    engine.activeScene().CreateNode("watcher").AddComponent<Watcher>(&recorded);
    for (int i = 0; i < 6; ++i) {
      // A window turns the head between frames.
      if (i == 5) headset.SetTrueHeadRotation(glm::quat(0.9f, 0.0f, 0.4f, 0.1f));
      recorder.BeforeFrame(i == 1 ? 0.05 : 1.0 / 60.0);
      engine.RunFrame(i == 1 ? 0.05 : 1.0 / 60.0);
      frames.push_back(recorder.AfterFrame());
    }
  }
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[1].inputs.size(), 1u);  // the key went down in frame 2
  EXPECT_EQ(frames[1].seconds, 0.05);

  headset.SetTrueHeadRotation(start);
  Recording recording;
  recording.frames = frames;
  Seen replayed;
  {
    Engine engine;
    FramePlayer player(engine, recording);
    engine.activeScene().CreateNode("watcher").AddComponent<Watcher>(&replayed);
    while (!player.Done()) {
      engine.RunFrame(player.BeforeFrame());
      player.AfterFrame();
    }
    EXPECT_DOUBLE_EQ(engine.clock().unscaledTime, 0.05 + 5.0 / 60.0);
  }
  headset.SetTrueHeadRotation(start);
  EXPECT_EQ(replayed.spaceDown, recorded.spaceDown);
  EXPECT_EQ(replayed.spaceDown, (std::vector<int64_t>{2}));
  EXPECT_EQ(replayed.pointers, recorded.pointers);
  ASSERT_EQ(replayed.heads.size(), recorded.heads.size());
  for (size_t i = 0; i < recorded.heads.size(); ++i) {
    SCOPED_TRACE(i);
    // Bit for bit: a head normalised twice may move in its last bits.
    EXPECT_EQ(replayed.heads[i].w, recorded.heads[i].w);
    EXPECT_EQ(replayed.heads[i].x, recorded.heads[i].x);
    EXPECT_EQ(replayed.heads[i].y, recorded.heads[i].y);
    EXPECT_EQ(replayed.heads[i].z, recorded.heads[i].z);
  }
  EXPECT_NE(recorded.heads[2], recorded.heads[1]);  // the turn during frame 3's input
  EXPECT_NE(recorded.heads[5], recorded.heads[4]);  // the turn before frame 6
}

}  // namespace
}  // namespace cr::replay
