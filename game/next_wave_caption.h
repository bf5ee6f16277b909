#pragma once
// The next-wave caption, a 3D text on its node: it fades in while the game waits and out
// when a wave starts or the game is over; each fade takes 1 s of game time and plays its
// animation once.

#include "platform/engine/behaviour.h"
#include "platform/render/color.h"

namespace cr::game {

class NextWaveText : public Behaviour {
  CR_TYPE_NAME(NextWaveText)
 public:
  Ref<Node> anim;  // the node with the caption's animation controller; own node by default
  bool appear = false;
  bool dissapear = false;
  Color color;
  bool animPlayed = false;

  void Start() override;
  void Update() override;
};

}  // namespace cr::game
