/*
 * Keeps one player behind a static reference, which Awake claims and OnDestroy releases, and plays
 * effects through a source found or created on demand.
 */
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
  if (!sfxSource) sfxSource = &node().AddComponent<AudioSource>();
}

void AudioManager::OnDestroy() {
  // A duplicate removed by Awake also ends here, so only the holder may clear the reference.
  if (instance.Get() == this) instance.Reset();
}

void AudioManager::PlayOneShot(const AudioClipRef& sfx, float volume) {
  AudioSource* source = sfxSource.Get();
  // Falls back from the stored source to one already on the node, then to a new one, and remembers
  // the result for the next call.
  if (source == nullptr) source = GetComponent<AudioSource>();
  if (source == nullptr) source = &node().AddComponent<AudioSource>();
  sfxSource = source;
  source->PlayOneShot(sfx, std::clamp(volume, 0.0f, 1.0f));
}

void AudioManager::PlayMusic() {
  Log("Music Play");
  if (AudioSource* music = musicSource.Get()) {
    music->Play();
  } else {
    LogError("{}/AudioManager: no music source", name());
  }
}

void AudioManager::PlayShared(const AudioClipRef& sfx, float volume) {
  if (AudioManager* manager = instance.Get()) manager->PlayOneShot(sfx, volume);
}

}  // namespace cr
