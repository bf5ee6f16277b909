#pragma once
// Warns the player near the edges of the sensor's view: the grid material's alpha rises as
// the body nears the left or right image edge or comes too close to the sensor (1 and more
// is fully shown; the level is not clamped). Three boundary grids around the play area can
// be put up by the scene's events, each once for the life of the scene.

#include "platform/engine/engine.h"
#include "platform/render/color.h"
#include "platform/render/material.h"
#include "tracking/model/model.h"

namespace cr {

class SensorPointReplacer : public Behaviour {
  CR_TYPE_NAME(SensorPointReplacer)

 public:
  // Depth (mm) below which the closeness warning is full.
  static constexpr float kFullWarningDepth = 1500.0f;
  // Depth (mm) beyond which the forward grid is not put up.
  static constexpr float kForwardGridDepth = 2000.0f;

  // ---- settings
  Ref<Node> CameraPosition;
  Ref<Node> leftGrid;
  Ref<Node> rightGrid;
  Ref<Node> forwardGrid;
  MaterialPtr gridMaterial;
  float XYTrigger = 0.2f;  // normalised image width
  float ZTrigger = 1700;   // mm
  float angleFactor = 0.54644805f;

  // ---- state
  Color gridColor{1, 1, 1, 0};
  bool leftVis = false;
  bool rightVis = false;
  bool forwardVis = false;

  void Start() override;
  void OnDestroy() override;

  void CheckSkeletonPositions(const std::shared_ptr<velkora::SkeletonData>& skeletonData);
  // The warning level for a skeleton (see the class comment).
  float WarningLevel(const velkora::Skeleton& skeleton) const;

  void ChangePlace(Vec3 pos);
  void LeftGridChange();
  void RightGridChange();
  void ForwardGridChange();
  void ActivateGrids();

 private:
  float CameraDepthOffset() const;
  bool subscribed_ = false;
};

}  // namespace cr
