#include "shell/audio_manager.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

Ref<AudioManager> AudioManager::instance;

void AudioManager::Awake() {
  if (!instance) {
    instance = this;
  } else if (instance.Get() != this) {
    engine().Destroy(node());
    return;
  }
  engine().DontDestroyOnLoad(node());
  if (!sfxSource) sfxSource = &node().AddComponent<SoundSource>();
}

void AudioManager::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

void AudioManager::PlayOneShot(const SoundClip& sfx, float volume) {
  SoundSource* source = sfxSource.Get();
  if (source == nullptr) source = GetComponent<SoundSource>();
  if (source == nullptr) source = &node().AddComponent<SoundSource>();
  sfxSource = source;
  if (!sfx) {
    LogError("{}/AudioManager: PlayOneShot without a clip", name());
    return;
  }
  PlayOnce(*source, sfx, std::clamp(volume, 0.0f, 1.0f));
}

void AudioManager::PlayMusic() {
  Log("Music Play");
  if (SoundSource* music = musicSource.Get()) {
    Play(*music);
  } else {
    LogError("{}/AudioManager: no music source", name());
  }
}

void AudioManager::PlayShared(const SoundClip& sfx, float volume) {
  if (AudioManager* manager = instance.Get()) manager->PlayOneShot(sfx, volume);
}

}  // namespace cr
