#pragma once
// The castle the enemies walk to. An enemy entering its trigger costs it 35 (a monkey) or
// 10 hit points and is removed; helicopter bombs cost 3 (Dynomite, bomb.h).

#include "game/rules.h"
#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"

namespace cr::game {

class PointToGo : public Behaviour {
  CR_TYPE_NAME(PointToGo)
 public:
  float CastleHP = kCastleFullHP;
  Ref<Node> textt;  // the 3D text that shows the hit points
  AudioClipRef damageSound;
  Ref<Node> audioSource;  // the node with the sound source that plays damageSound

  void Update() override;
  void OnTriggerEnter(ColliderBase& other) override;
};

}  // namespace cr::game
