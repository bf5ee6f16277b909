#pragma once
// Followers that move a hand model after a tracked node, each frame:
// - `HandFollow` blends its position and rotation toward `HandBone`'s by `LerpValue` per
//   second (a smoothed hand);
// - `HandPosition` blends the same way toward `handTrandform`, aimed `up` metres above it
//   along the world vertical, by `lerp` per second;
// - `Sixensehands` copies `HandPosition`'s position and rotation exactly, so a hand model
//   that carries it moves in the same frame as the node it follows.
// The blend factor is clamped to 1: a long frame lands on the target, never past it.

#include "platform/engine/behaviour.h"

namespace cr::game {

class HandFollow : public Behaviour {
  CR_TYPE_NAME(HandFollow)
 public:
  Ref<Node> HandBone;
  float LerpValue = 5;

  void Update() override;
};

class HandPosition : public Behaviour {
  CR_TYPE_NAME(HandPosition)
 public:
  Ref<Node> handTrandform;
  float lerp = 0;
  float up = 0;  // metres above the node along the world vertical

  void Update() override;
};

class Sixensehands : public Behaviour {
  CR_TYPE_NAME(Sixensehands)
 public:
  Ref<Node> HandPosition;

  void Update() override;
};

}  // namespace cr::game
