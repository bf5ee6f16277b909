#pragma once
// The edges of the play area in a tracked scene: two grids along the left and right edges
// of the sensor's view and one in front of the player, whose shared material fades in as
// the player nears an edge of the view or comes too close to the sensor
// (SensorPointReplacer). The grids hang on a node that follows the sensor's place in the
// scene, and go up once the stick figure is anchored by the first calibration.

namespace cr {
class Node;
class Scene;
class SkeletonAvatar;
}  // namespace cr

namespace scenes {

struct BoundaryGrids {
  static constexpr float kLength = 3.5f;  // metres along the view edge
  static constexpr float kHeight = 2.2f;
};

void BuildBoundaryGrids(cr::Scene& scene, cr::Node& eyes, cr::SkeletonAvatar& avatar);

}  // namespace scenes
