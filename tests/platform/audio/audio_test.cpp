// Sound sources, one-shots and clips without a sound device.
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace cr {
namespace {

// The number of zero samples alone sets the length: 0.49 seconds at a rate of 1000 gives 490
// samples. The low default rate keeps the clips small.
AudioClipRef Silence(float seconds, int rate = 1000) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "blip";
  clip->sampleRate = rate;
  clip->samples.assign(static_cast<size_t>(seconds * rate), 0);
  return clip;
}

// One source on one node, both owned by the engine; the pointers must not be used after the node
// is destroyed.
struct SoundScene {
  Engine engine;
  Node* node = nullptr;
  AudioSource* source = nullptr;
  SoundScene() {
    node = &engine.CreateNode("Speaker");
    source = &node->AddComponent<AudioSource>();
  }
  // Frames until the source falls silent (or the limit).
  int FramesPlaying(double dt, int limit = 1000) {
    // The source is asked before each frame, so one that is already silent gives 0. The limit ends
    // the loop for a source that never stops, such as a looping one.
    int frames = 0;
    while (source->isPlaying() && frames < limit) {
      engine.RunFrame(dt);
      ++frames;
    }
    return frames;
  }
};

TEST(AudioSource, OneShotEndsAfterItsClipsLengthWithoutADevice) {
  SoundScene s;
  EXPECT_FALSE(AudioSystem::Of(s.engine).hasDevice());
  EXPECT_FALSE(s.source->isPlaying());
  s.source->PlayOneShot(Silence(0.49f), 0.7f);
  EXPECT_TRUE(s.source->isPlaying());
  // 0.49 / 0.05 is 9.8, so ten frames are needed after the starting one, which does not advance
  // the sound: 11 in all.
  EXPECT_EQ(s.FramesPlaying(0.05), 11);  // the starting frame, then 0.49 s of frames
  // The time scale does not slow sound down.
  s.engine.clock().timeScale = 0.0;
  s.source->PlayOneShot(Silence(0.49f));
  EXPECT_EQ(s.FramesPlaying(0.05), 11);
}

TEST(AudioSource, PlayStopLoopPauseAndDisable) {
  SoundScene s;
  s.source->clip = Silence(0.2f);
  s.source->Play();
  s.engine.RunFrame(0.05);
  s.engine.RunFrame(0.05);
  // Two frames have run but only one counts, since the first merely starts the voice.
  EXPECT_NEAR(s.source->time(), 0.05f, 1e-5f);
  s.source->Stop();
  EXPECT_FALSE(s.source->isPlaying());

  s.source->loop = true;
  s.source->Play();
  // 1.5 seconds go round the 0.2-second clip several times, so the time has to wrap to stay below
  // the clip's length.
  for (int i = 0; i < 30; ++i) s.engine.RunFrame(0.05);
  EXPECT_TRUE(s.source->isPlaying());
  EXPECT_LT(s.source->time(), 0.2f);

  s.source->Pause();
  EXPECT_FALSE(s.source->isPlaying());
  float held = s.source->time();
  s.engine.RunFrame(0.05);
  EXPECT_EQ(s.source->time(), held);
  s.source->UnPause();
  EXPECT_TRUE(s.source->isPlaying());

  s.source->PlayOneShot(Silence(1));
  // Two voices exist now, the looping clip and the one-shot, and disabling the source ends both.
  s.source->SetEnabled(false);
  EXPECT_FALSE(s.source->isPlaying());
  EXPECT_EQ(AudioSystem::Of(s.engine).activeVoices(), 0);
  s.source->PlayOneShot(Silence(1));  // a disabled source stays silent
  EXPECT_EQ(AudioSystem::Of(s.engine).activeVoices(), 0);
}

TEST(AudioSource, DestroyedSourceEndsItsVoicesAndPlayOnAwakeStarts) {
  SoundScene s;
  s.source->PlayOneShot(Silence(2));
  // The frame that follows carries out the destruction; s.source is not to be touched after it.
  Destroy(*s.node);
  s.engine.RunFrame(0.05);
  EXPECT_EQ(AudioSystem::Of(s.engine).activeVoices(), 0);
  Node& music = s.engine.CreateNode("Music");
  auto& src = music.AddComponent<AudioSource>();
  src.clip = Silence(1);
  src.playOnAwake = true;
  // AddComponent enabled the source before playOnAwake and the clip were set. Switching it off and
  // on enables it again, this time with both in place.
  src.SetEnabled(false);
  src.SetEnabled(true);
  EXPECT_TRUE(src.isPlaying());
}

TEST(AudioClip, WavRoundTripAndRefusals) {
  auto effect = audio::GenerateEffect("coin");
  ASSERT_TRUE(effect);
  std::vector<uint8_t> wav = effect->ToWav();
  std::string error;
  auto back = AudioClip::ParseWav(wav, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->samples, effect->samples);
  EXPECT_EQ(back->sampleRate, effect->sampleRate);

  // Returns a copy of the good file with bytes overwritten at a header offset. The size stays the
  // same, so the offset plus the new bytes must lie within the file.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> w = wav;
    std::memcpy(w.data() + at, bytes.data(), bytes.size());
    return w;
  };
  // Damage to the format is refused, while a data size larger than the file, or a file cut short,
  // still loads with the samples that are there.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"empty", {}, false},
      {"not RIFF", patched(0, {'R', 'I', 'F', 'X'}), false},
      {"compressed", patched(20, {2, 0}), false},
      {"24-bit", patched(34, {24, 0}), false},
      {"six channels", patched(22, {6, 0}), false},
      {"cut short", std::vector<uint8_t>(wav.begin(), wav.begin() + 100), true},
      {"huge data size", patched(40, {0xff, 0xff, 0xff, 0x7f}), true},
      {"huge format size", patched(16, {0xff, 0xff, 0xff, 0xff}), false},
  };
  for (const Case& c : cases) {
    auto clip = AudioClip::ParseWav(c.bytes, &error);
    EXPECT_EQ(clip != nullptr, c.ok) << c.what;
  }
  // Index 5 is the "cut short" case, so the order of the table matters. 100 bytes less the 44-byte
  // header leave 56, and at two bytes per frame that is 28 frames.
  EXPECT_EQ(AudioClip::ParseWav(cases[5].bytes, &error)->frames(), (100u - 44u) / 2);
}

TEST(AudioEffects, EveryEffectIsMadeTheSameWayEachTimeAndLoads) {
  for (const std::string& name : audio::EffectNames()) {
    auto a = audio::GenerateEffect(name);
    ASSERT_TRUE(a) << name;
    EXPECT_GT(a->length(), 0.1f) << name;
    // Making the effect a second time must give identical samples, so nothing random may differ
    // between calls.
    EXPECT_EQ(a->samples, audio::GenerateEffect(name)->samples) << name;
    Engine engine;
    AudioClipRef loaded = LoadSound(name);
    ASSERT_TRUE(loaded) << name;
    EXPECT_EQ(loaded->name, name);
    EXPECT_NEAR(loaded->length(), a->length(), 0.01f) << name;
  }
  EXPECT_FALSE(audio::GenerateEffect("nonsense"));
}

TEST(AudioDevice, ASilentDeviceKeepsTheSameTiming) {
  // Plays the same two sounds with or without a device and returns the frames until silence, or -1
  // if the null output cannot be opened.
  auto run = [](bool device) {
    SoundScene s;
    if (device) {
      // The sound library's null output: a real device path that makes no noise.
      setenv("ALSOFT_DRIVERS", "null", 1);
      bool open = AudioSystem::Of(s.engine).OpenDevice();
      // Unset right after opening, before the early return, so the variable does not reach later
      // tests.
      unsetenv("ALSOFT_DRIVERS");
      if (!open) return -1;
    }
    s.node->AddComponent<AudioListener>();
    s.source->spatialBlend = 1;
    s.source->clip = LoadSound("explosion");
    s.source->Play();
    s.source->PlayOneShot(Silence(0.49f), 0.5f);
    s.engine.RunFrame(0.05);
    EXPECT_EQ(AudioSystem::Of(s.engine).activeVoices(), 2);
    // The source counts as playing until its longer voice ends, so the result measures the
    // explosion rather than the one-shot.
    return s.FramesPlaying(0.05);
  };
  int silent = run(false);
  // More than 20 frames of 0.05 seconds is well beyond the one-shot's 0.49 seconds, which confirms
  // that the clip itself was played out.
  EXPECT_GT(silent, 20);
  int withDevice = run(true);
  if (withDevice < 0) GTEST_SKIP() << "the sound library has no null output here";
  EXPECT_EQ(withDevice, silent);
}

}  // namespace
}  // namespace cr
