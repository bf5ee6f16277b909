#pragma once
// Keeps exactly one audio listener across scenes: the first one lives for the whole run, a
// later copy removes its node (at the end of the frame).

#include "platform/engine/behaviour.h"

namespace cr {

class AudioListenerSingleton : public Behaviour {
  CR_TYPE_NAME(AudioListenerSingleton)

 public:
  static Ref<AudioListenerSingleton> instance;

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace cr
