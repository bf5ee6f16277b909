// The shared sound player and listener, the frame-rate display, the headset settings and the
// orientation helpers.

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/render/camera.h"
#include "platform/render/ui.h"
#include "shell/audio_listener_singleton.h"
#include "shell/audio_manager.h"
#include "shell/fps_meter.h"
#include "shell/gear_vr_settings.h"
#include "shell/look_helpers.h"

namespace cr {
namespace {

// Twenty milliseconds a frame is 50 frames a second, which is why the frame-rate tests below
// expect "50".
constexpr double kFrame = 0.02;

// Compares component by component, so the tolerance bounds each axis and not the length of the
// difference.
void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Two scenes, each with a node carrying T; loads the first, then the second.
template <class T>
void TwoScenesEachWith(Engine& engine) {
  // Scenes get their indices in the order they are added, so "first" is loaded with 0 and "second"
  // with 1. The component comes into being only when its scene is built.
  for (const char* name : {"first", "second"}) {
    engine.scenes().Add(name, [](Scene& scene) {
      scene.CreateNode(std::string(TypeNameOf<T>())).template AddComponent<T>();
    });
  }
}

TEST(AudioManager, TheFirstOfTwoScenesManagersRemains) {
  Engine engine;
  TwoScenesEachWith<AudioManager>(engine);
  engine.LoadScene(0);
  engine.RunFrame(kFrame);
  AudioManager* first = AudioManager::instance.Get();
  ASSERT_NE(first, nullptr);
  // The second scene brings its own manager while the first must outlive the change of scene. Two
  // frames are run so that the newcomer has time to remove itself.
  engine.LoadScene(1);
  engine.RunFrame(kFrame);
  engine.RunFrame(kFrame);
  // Comparing the whole list checks two things at once: one manager is left, and it is the
  // original rather than the newcomer.
  EXPECT_EQ(engine.FindObjectsOfType<AudioManager>(), std::vector<AudioManager*>{first});
  EXPECT_EQ(AudioManager::instance.Get(), first);
}

TEST(AudioManager, PlaysOneShotsOnTheEffectsSourceAndStartsTheMusic) {
  Engine engine;
  Node& node = engine.CreateNode("AudioManager");
  AudioManager& manager = node.AddComponent<AudioManager>();
  ASSERT_TRUE(manager.sfxSource);  // added at creation
  AudioClipRef clip = audio::GenerateEffect("hit");
  ASSERT_TRUE(clip);
  AudioManager::instance->PlayOneShot(clip, 0.5f);
  // The static route ends at the same source as the call through the instance. One-shots overlap
  // instead of cutting each other off, so two voices are active.
  AudioManager::PlayShared(clip, 1.0f);
  EXPECT_TRUE(manager.sfxSource->isPlaying());
  EXPECT_EQ(AudioSystem::Of(engine).activeVoices(), 2);

  // Without a remembered source it takes the one on the node, or adds one.
  manager.sfxSource = nullptr;
  // The node still has its source from creation, so the manager picks that one up again and the
  // count stays at one. No frame has run since the earlier shots, so this one makes three voices.
  manager.PlayOneShot(clip, 1.0f);
  EXPECT_EQ(node.GetComponents<AudioSource>().size(), 1u);
  EXPECT_EQ(manager.sfxSource.Get(), node.GetComponent<AudioSource>());
  EXPECT_EQ(AudioSystem::Of(engine).activeVoices(), 3);

  AudioSource& music = engine.CreateNode("Music").AddComponent<AudioSource>();
  music.clip = audio::GenerateEffect("coin");
  // The music source sits on another node, so the manager works with whatever source it is given.
  manager.musicSource = &music;
  // The capture has to exist before PlayMusic, or the line would be logged unseen.
  LogCapture log;
  manager.PlayMusic();
  EXPECT_TRUE(music.isPlaying());
  EXPECT_TRUE(log.Contains("Music Play"));

  engine.Destroy(node);
  engine.RunFrame(kFrame);
  // Once the node is destroyed and a frame has run, the shared reference reads as empty instead of
  // dangling.
  EXPECT_FALSE(AudioManager::instance);
  AudioManager::PlayShared(clip, 1.0f);  // nobody to play it: nothing happens
}

TEST(AudioListenerSingleton, ExactlyOneListenerAcrossScenes) {
  Engine engine;
  TwoScenesEachWith<AudioListenerSingleton>(engine);
  engine.LoadScene(0);
  engine.RunFrame(kFrame);
  AudioListenerSingleton* first = AudioListenerSingleton::instance.Get();
  ASSERT_NE(first, nullptr);
  engine.LoadScene(1);
  engine.RunFrame(kFrame);
  engine.RunFrame(kFrame);
  // The same rule as for the sound manager: the listener from the first scene stays and the one
  // from the second goes.
  EXPECT_EQ(engine.FindObjectsOfType<AudioListenerSingleton>(),
            std::vector<AudioListenerSingleton*>{first});
}

TEST(FPSMeter, ShowsFiftyAfterFiveFramesOfTwentyMilliseconds) {
  Engine engine;
  Node& node = engine.CreateNode("FPS");
  UIText& text = node.AddComponent<UIText>();
  FPSMeter& meter = node.AddComponent<FPSMeter>();
  meter.fpsText = &text;
  // Starting at 10 s rather than 0 shows that the first frame is measured from Begin, not from
  // zero.
  meter.Begin(10.0);
  // The empty slots count as 0 ms at first, so the figure starts high.
  const float expected[] = {250.0f, 125.0f, 83.333f, 62.5f, 50.0f, 50.0f};
  for (int frame = 1; frame <= 6; ++frame) {
    // Tick takes the absolute time and works out the frame length itself. The average covers five
    // slots: after one tick it is 20 / 5 = 4 ms, hence 250; after two 8 ms, hence 125; after five
    // 20 ms, hence 50. The sixth tick replaces a 20 ms slot with another, so the figure stays.
    meter.Tick(10.0 + 0.02 * frame);
    EXPECT_NEAR(meter.Fps(), expected[frame - 1], 0.01f) << frame;
  }
  EXPECT_EQ(text.text, "50");
  // Six ticks over five slots wrap round once, so the next slot to write is 6 - 5 = 1.
  EXPECT_EQ(meter.pointer, 1);
}

TEST(FPSMeter, RunsOnTheEngineClockAndNeedsAWindowOfOne) {
  Engine engine;
  Node& node = engine.CreateNode("FPS");
  UIText& text = node.AddComponent<UIText>();
  FPSMeter& meter = node.AddComponent<FPSMeter>();
  meter.fpsText = &text;
  // Here the engine starts and ticks the meter. Eight frames are more than the five slots, so no
  // empty slot is left to push the figure up.
  for (int frame = 0; frame < 8; ++frame) engine.RunFrame(kFrame);
  EXPECT_EQ(text.text, "50");

  // This meter has no node and no text, so the calls below also show that it works without a
  // display.
  FPSMeter zero;
  zero.windowLength = 0;
  LogCapture log;
  zero.Begin(0.0);
  // A window of zero slots cannot hold a frame, so Begin raises it to one and logs a single error.
  EXPECT_EQ(zero.windowLength, 1);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  zero.Tick(0.0);  // no time passed: no figure, no division by zero
  EXPECT_EQ(zero.Fps(), 0.0f);
  zero.Tick(0.04);
  // With one slot only the latest frame counts: 1 / 0.04 s = 25.
  EXPECT_FLOAT_EQ(zero.Fps(), 25.0f);
}

TEST(GearVRSettings, LevelsReachTheHeadsetAndTheFovIsKeptEveryFrame) {
  Engine engine;
  Node& node = engine.CreateNode("Headset");
  auto& levels = node.AddComponent<GearVRCpuGpuSettings>();
  levels.cpuLevel = 2;
  levels.gpuLevel = 3;
  Camera& left = engine.CreateNode("L").AddComponent<Camera>();
  Camera& centre = engine.CreateNode("C").AddComponent<Camera>();
  // The test sets no angle, so the 100 degrees expected below are the component's own value.
  auto& fov = node.AddComponent<GearVRFovOverride>();
  fov.l = &left;
  fov.c = &centre;  // r left empty
  engine.RunFrame(kFrame);
  EXPECT_EQ(Headset::Instance().CpuLevel(), 2);
  EXPECT_EQ(Headset::Instance().GpuLevel(), 3);
  EXPECT_FLOAT_EQ(left.fieldOfView, 100.0f);
  // Stands for other code changing the angle: the override must put it back on the next frame, not
  // just set it once at the start.
  left.fieldOfView = 60.0f;
  engine.RunFrame(kFrame);
  EXPECT_FLOAT_EQ(left.fieldOfView, 100.0f);
  EXPECT_FLOAT_EQ(centre.fieldOfView, 100.0f);
}

TEST(LookAtCAmera, FacesTheHeadTurnedBy179Degrees) {
  Engine engine;
  Node& head = engine.CreateNode("HMDPivot");
  head.transform().SetPosition(Vec3(0, 0, 5));
  Node& label = engine.CreateNode("Label");
  label.AddComponent<LookAtCAmera>();
  engine.RunFrame(kFrame);
  // The test assigns no target, so the component has to find the head node by itself.
  EXPECT_EQ(label.GetComponent<LookAtCAmera>()->Camera.Get(), &head);
  // Looking at +Z, then turned by -179 degrees about its own vertical axis.
  const float turn = glm::radians(-179.0f);
  // At -179 degrees forward is about (-0.017, 0, -1): the label's +Z points almost straight away
  // from the viewer at +Z.
  ExpectNear(label.transform().forward(), Vec3(std::sin(turn), 0, std::cos(turn)));

  // The viewer moves to the right: the label follows.
  head.transform().SetPosition(Vec3(5, 0, 0));
  engine.RunFrame(kFrame);
  // A viewer on +X lies at a yaw of 90 degrees, and 90 - 179 = -89, which gives a forward of about
  // (-1, 0, 0.017).
  const float yaw = glm::radians(90.0f - 179.0f);
  ExpectNear(label.transform().forward(), Vec3(std::sin(yaw), 0, std::cos(yaw)));
}

TEST(TestMove, TurnsByTheMouseAxes) {
  Engine engine;
  Node& node = engine.CreateNode("Rig");
  TestMove& move = node.AddComponent<TestMove>();
  // Read from the engine, so the expectations hold for whatever sensitivity is set.
  const float sensitivity = engine.input().axisSensitivity;
  engine.input().QueuePointerDelta(Vec2(30.0f, 0.0f));
  engine.RunFrame(kFrame);
  EXPECT_FLOAT_EQ(move._h, 30.0f * sensitivity);
  EXPECT_FLOAT_EQ(move._v, 0.0f);
  // The axis value is used directly as degrees, without scaling by frame time. A positive turn
  // swings forward from +Z towards +X.
  const float yaw = glm::radians(30.0f * sensitivity);
  ExpectNear(node.transform().forward(), Vec3(std::sin(yaw), 0, std::cos(yaw)));
  engine.RunFrame(kFrame);  // no motion: no turn
  ExpectNear(node.transform().forward(), Vec3(std::sin(yaw), 0, std::cos(yaw)));
}

}  // namespace
}  // namespace cr
