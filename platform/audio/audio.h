#pragma once
// Sound: clips of 16-bit PCM (generated in code or read from WAV files), sound sources on
// nodes (a clip that plays, stops and loops, and one-shots at a volume), and one listener.
//
//   auto& source = node.AddComponent<cr::AudioSource>();
//   source.PlayOneShot(cr::LoadSound("coin"), 0.8f);
//   if (!source.isPlaying()) ...
//
// Playback is timed by the engine's unscaled frame time, so a source is playing for its
// clip's length whether or not a sound device is open. With no device (headless runs,
// machines without sound) everything behaves the same and stays silent. The system opens
// a device only when asked (AudioSystem::OpenDevice, done by the program for windowed
// runs); CR_AUDIO=off keeps it closed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace cr {

class AudioClip {
 public:
  std::string name;
  int sampleRate = 44100;
  int channels = 1;              // 1 or 2, interleaved
  std::vector<int16_t> samples;  // frames * channels

  size_t frames() const {
    return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
  }
  float length() const;  // seconds

  // Reads a RIFF WAVE file of 8- or 16-bit PCM, one or two channels; null and the reason
  // in error for anything else (files over 64 MiB included).
  static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file, std::string* error);
  static std::shared_ptr<AudioClip> ParseWav(const std::vector<uint8_t>& bytes, std::string* error);
  // 16-bit PCM WAV bytes of this clip.
  std::vector<uint8_t> ToWav() const;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

// The game's effect by name ("coin", "hit", ...): <assets>/sounds/<name>.wav, or the
// generated folder of the build tree. Null (and one warning per name) when missing.
AudioClipRef LoadSound(std::string_view name);

class AudioSystem;

class AudioSource : public Component {
  CR_TYPE_NAME(AudioSource)
 public:
  AudioClipRef clip;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // playback rate
  bool loop = false;
  bool playOnAwake = false;
  float spatialBlend = 0.0f;  // 0: plain stereo, 1: placed at the node in 3D
  float minDistance = 1.0f;   // full volume up to here (3D)
  float maxDistance = 500.0f;
  bool mute = false;

  void Play();  // the clip from its start
  void Stop();  // the clip and every one-shot
  void Pause();
  void UnPause();
  // Plays a clip once on top of whatever plays, at volume × the source's volume.
  void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
  // The last one-shot asked of this source, its volume scale, and how many were asked.
  const AudioClipRef& lastOneShot() const { return lastOneShot_; }
  float lastOneShotVolume() const { return lastOneShotVolume_; }
  int oneShotCount() const { return oneShotCount_; }
  // True while the clip or a one-shot plays.
  bool isPlaying() const;
  float time() const;  // seconds into the clip

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  AudioClipRef lastOneShot_;
  float lastOneShotVolume_ = 0;
  int oneShotCount_ = 0;
};

// The ears of the scene; the first enabled one counts.
class AudioListener : public Component {
  CR_TYPE_NAME(AudioListener)
 public:
  void OnEnable() override;
  void OnDisable() override;
};

class AudioSystem : public EngineSystem {
 public:
  AudioSystem();
  ~AudioSystem() override;
  static AudioSystem& Of(Engine& engine);
  std::string_view Name() const override { return "Audio"; }
  void AfterLateUpdate(Engine& engine, float deltaTime) override;

  // Opens the default sound device; false (and one info line) when there is none or
  // CR_AUDIO=off. Sounds keep their timing either way.
  bool OpenDevice();
  bool hasDevice() const;
  // The listener's overall volume, 0..1.
  float masterVolume = 1.0f;
  // While paused nothing advances (the application was sent to the background).
  bool paused = false;

  // Voices sounding now, for tests and statistics.
  int activeVoices() const;

  void Play(AudioSource& source);
  void Stop(AudioSource& source);
  void SetPaused(AudioSource& source, bool paused);
  void PlayOneShot(AudioSource& source, const AudioClipRef& clip, float volumeScale);
  bool IsPlaying(const AudioSource& source) const;
  float Time(const AudioSource& source) const;
  void Forget(AudioSource& source);
  void ListenerChanged(AudioListener& listener, bool enabled);

  class Device;

 private:
  struct Voice;
  void UpdateVoice(Voice& v, const AudioSource& source);

  std::unique_ptr<Device> device_;
  std::vector<std::unique_ptr<Voice>> voices_;
  std::vector<Ref<AudioListener>> listeners_;
  bool warnedListeners_ = false;
};

namespace audio {
// The effects of the game, made from tones and noise (also the tool that writes
// assets/sounds uses these): "hit", "miss", "coin", "shot", "explosion",
// "castle_damage", "placing", "game_over".
const std::vector<std::string>& EffectNames();
// Null for an unknown name. The same name always gives the same samples.
std::shared_ptr<AudioClip> GenerateEffect(std::string_view name, int sampleRate = 22050);
}  // namespace audio

}  // namespace cr
