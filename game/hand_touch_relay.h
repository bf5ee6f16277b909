#pragma once
// A touch volume that stands in for another node: a lever or post within the player's
// reach whose touch by a hand counts as the touch of a trap far down the road. The hand
// behaviours follow the relay to its target and treat the touch as the target's own, as a
// touch of a solid part of it.

#include "platform/engine/behaviour.h"

namespace cr::game {

class HandTouchRelay : public Behaviour {
 public:
  Ref<Node> target;  // the node whose touch this stands for
};

// The node a touch of `touched` acts on: the relay's target when `touched` carries a relay
// with a live target, else `touched` itself.
Node& TouchTarget(Node& touched);

}  // namespace cr::game
