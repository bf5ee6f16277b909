/*
 * The first copy to wake claims the static reference and survives scene loads; OnDestroy clears it
 * only for the copy that holds it.
 */
#include "shell/audio_listener_singleton.h"

#include "platform/engine/engine.h"

namespace cr {

Ref<AudioListenerSingleton> AudioListenerSingleton::instance;

void AudioListenerSingleton::Awake() {
  if (instance && instance.Get() != this) {
    engine().Destroy(node());
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(node());
}

void AudioListenerSingleton::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

}  // namespace cr
