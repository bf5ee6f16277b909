#pragma once
// The one shared sound-effect player, kept across scenes. The game plays its effects through
//   AudioManager::instance->PlayOneShot(clip, 1.0f);
// A later copy (a scene loaded after the first) removes its own node.

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"

namespace cr {

class AudioManager : public Behaviour {
  CR_TYPE_NAME(AudioManager)

 public:
  // The live player; reads as empty before the first one woke and after it is destroyed.
  static Ref<AudioManager> instance;

  Ref<AudioSource> sfxSource;    // effects; a source is added to the node when not set
  Ref<AudioSource> musicSource;  // music, set by the scene

  void Awake() override;
  void OnDestroy() override;

  // Plays the clip once on the effects source at volume 0..1.
  void PlayOneShot(const AudioClipRef& sfx, float volume);
  // Starts the music source.
  void PlayMusic();

  // Plays through the live player, when there is one (quietly nothing otherwise).
  static void PlayShared(const AudioClipRef& sfx, float volume);
};

}  // namespace cr
