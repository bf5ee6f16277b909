#pragma once
// The wave button: a push (gaze dwell, hand touch, development key) counts only while the
// game waits for it.

#include "platform/engine/behaviour.h"

namespace cr::game {

class ButtonPush : public Behaviour {
  CR_TYPE_NAME(ButtonPush)
 public:
  Ref<Node> anim;  // the node with the button's animation controller; own node by default
  bool allowToPush = false;
  float transformPosYDef = 0;

  void Start() override;
  void Update() override;
};

}  // namespace cr::game
