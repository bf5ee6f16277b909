#pragma once
// Scenery that moves: a road marker that blinks for a while, spinners, and flowing water.

#include "platform/engine/behaviour.h"
#include "platform/render/material.h"

namespace cr {
class Renderer;
}

namespace cr::game {

// Blinks the mesh of MeshRendererObj (0.5 s on, 0.5 s off) for timeToShow seconds once
// showRoad is set, then hides it and waits for the next showRoad.
class RoadShow : public Behaviour {
  CR_TYPE_NAME(RoadShow)
 public:
  bool showRoad = false;
  float timeToShow = 0;
  float timeToShowReset = 0;
  float winkTime = 0.5f;
  float timeToWink = 0;
  Ref<Node> MeshRendererObj;

  void Update() override;

 private:
  void Show(bool shown);
};

// Turns about its own forward axis, rotatepower degrees a second, while `rotate`.
class Rotatee : public Behaviour {
  CR_TYPE_NAME(Rotatee)
 public:
  bool rotate = true;
  float rotatepower = 0;

  void Update() override;
};

// Spin fast about their own vertical axis.
inline constexpr float kSpinSpeed = -2000;  // degrees per second
class SecondSpin : public Behaviour {
  CR_TYPE_NAME(SecondSpin)
 public:
  void Update() override;
};
class Spining : public Behaviour {
  CR_TYPE_NAME(Spining)
 public:
  void Update() override;
};

// Moves the main texture of its own copy of waterRenderer's material, waterSpeed a second.
class WaterMovement : public Behaviour {
  CR_TYPE_NAME(WaterMovement)
 public:
  Ref<Renderer> waterRenderer;
  glm::vec2 waterSpeed{0, 0};
  MaterialPtr mat;  // the renderer's own copy, taken at start

  void Start() override;
  void Update() override;
};

}  // namespace cr::game
