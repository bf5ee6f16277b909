#pragma once
// The helicopter's bomb.

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

// The bomb: explodes on its first collision with anything but a helicopter, costing every
// tower collider within Distance 2 shots and the castle 3 hit points.
class Dynomite : public Behaviour {
  CR_TYPE_NAME(Dynomite)
 public:
  static constexpr float kLifeTime = 5;
  Template ParticleTemplate;
  AudioClipRef explodeSound;
  float Distance = 0;

  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  bool exploded_ = false;
};

}  // namespace cr::game
