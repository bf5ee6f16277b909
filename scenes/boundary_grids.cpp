#include "scenes/boundary_grids.h"

#include <cmath>
#include <memory>
#include <vector>

#include "avatars/sensor_point_replacer.h"
#include "avatars/skeleton_avatar.h"
#include "platform/engine/engine.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"

namespace scenes {
namespace {

using namespace cr;

// Keeps the grids' node on the sensor's place in the scene (where the stick figure puts
// the sensor's origin) and puts the grids up once the figure is anchored.
class SensorPlace : public Behaviour {
  CR_TYPE_NAME(SensorPlace)

 public:
  Ref<SkeletonAvatar> avatar;
  Ref<SensorPointReplacer> replacer;

  void LateUpdate() override {
    SkeletonAvatar* a = avatar.Get();
    SensorPointReplacer* r = replacer.Get();
    if (a == nullptr || r == nullptr || !a->anchored()) return;
    r->ChangePlace(a->PlaceJoint(velkora::Joint{}));
    if (!r->leftVis) r->ActivateGrids();
  }
};

// White lines every 25 cm on a clear picture; the material's colour tints it and its
// alpha is the warning level.
TexturePtr GridPicture() {
  constexpr int kSize = 64;
  constexpr int kLine = 2;
  auto texture = std::make_shared<Texture2D>(kSize, kSize);
  std::vector<Color32> pixels(kSize * kSize, Color32(0, 0, 0, 0));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (x < kLine || y < kLine) pixels[y * kSize + x] = Color32(255, 255, 255, 255);
    }
  }
  texture->SetPixels32(pixels);
  texture->Apply();
  return texture;
}

// A vertical grid from its node's origin along +Z (the node is turned to run along the
// view edge).
void GridPlane(Node& grid, const MaterialPtr& material) {
  Node& plane = grid.CreateChild("Plane");
  plane.transform().SetLocalPosition(
      Vec3(0, BoundaryGrids::kHeight / 2, BoundaryGrids::kLength / 2));
  plane.transform().SetLocalRotation(Euler(0, 90, 0));
  plane.transform().SetLocalScale(Vec3(BoundaryGrids::kLength, BoundaryGrids::kHeight, 1));
  plane.AddComponent<MeshRenderer>(PrimitiveType::Quad, material);
  // Seen from both sides.
  Node& back = plane.CreateChild("Back");
  back.transform().SetLocalRotation(Euler(0, 180, 0));
  back.AddComponent<MeshRenderer>(PrimitiveType::Quad, material);
}

}  // namespace

void BuildBoundaryGrids(Scene& scene, Node& eyes, SkeletonAvatar& avatar) {
  auto material = std::make_shared<Material>("BoundaryGrid", Color(0.3f, 0.9f, 1.0f, 1));
  material->shading = Shading::Unlit;
  material->renderMode = RenderMode::Transparent;
  material->SetMainTexture(GridPicture());
  material->SetMainTextureScale({BoundaryGrids::kLength * 4, BoundaryGrids::kHeight * 4});

  Node& area = scene.CreateNode("PlayArea");
  auto& replacer = area.AddComponent<SensorPointReplacer>();
  replacer.CameraPosition = &eyes;
  replacer.gridMaterial = material;
  const float halfAngle = std::atan(replacer.angleFactor) * 180.0f / 3.14159265f;
  const struct {
    const char* name;
    float yaw;  // turned to run from the viewer's depth towards the sensor
  } grids[] = {{"LeftGrid", halfAngle}, {"RightGrid", -halfAngle}};
  Node* made[2] = {};
  for (int i = 0; i < 2; ++i) {
    Node& grid = area.CreateChild(grids[i].name);
    grid.transform().SetLocalRotation(Euler(0, grids[i].yaw, 0));
    GridPlane(grid, material);
    grid.SetActive(false);
    made[i] = &grid;
  }
  replacer.leftGrid = made[0];
  replacer.rightGrid = made[1];
  Node& forward = area.CreateChild("ForwardGrid");
  Node& front = forward.CreateChild("Plane");
  front.transform().SetLocalPosition(Vec3(0, BoundaryGrids::kHeight / 2, 0));
  front.transform().SetLocalScale(Vec3(2.0f, BoundaryGrids::kHeight, 1));
  front.AddComponent<MeshRenderer>(PrimitiveType::Quad, material);
  forward.SetActive(false);
  replacer.forwardGrid = &forward;

  auto& place = area.AddComponent<SensorPlace>();
  place.avatar = &avatar;
  place.replacer = &replacer;
}

}  // namespace scenes
