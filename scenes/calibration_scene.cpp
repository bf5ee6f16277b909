#include "scenes/calibration_scene.h"

#include <memory>

#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/recenter_on_calibration.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "orientation/imu_rotation.h"
#include "orientation/imu_rotation_follower.h"
#include "orientation/room_forward_on_calibration.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"
#include "scenes/boundary_grids.h"
#include "scenes/calibration_screen.h"
#include "scenes/controller_pointer.h"
#include "scenes/humanoid_avatar.h"
#include "scenes/tracking_source.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"

namespace scenes {
namespace {

using namespace cr;

MaterialPtr Flat(const char* name, Color color) {
  auto material = std::make_shared<Material>(name, color);
  return material;
}

// A joint: a ball 8 cm across.
Template JointTemplate(MaterialPtr material) {
  return Template{"Joint", [material](Node& node) {
                    node.AddComponent<MeshRenderer>(PrimitiveType::Sphere, material);
                    node.transform().SetLocalScale(Vec3(0.08f));
                  }};
}

// A bone: a thin bar from the origin along +Z, one unit long, so that a Z scale of L
// makes it L long.
Template BoneTemplate(MaterialPtr material) {
  return Template{"Bone", [material](Node& node) {
                    Node& bar = node.CreateChild("Bar");
                    bar.transform().SetLocalPosition(Vec3(0, 0, 0.5f));
                    bar.transform().SetLocalScale(Vec3(0.03f, 0.03f, 1.0f));
                    bar.AddComponent<MeshRenderer>(PrimitiveType::Cube, material);
                  }};
}

void BuildRoom(Scene& scene) {
  Node& sun = scene.CreateNode("Sun");
  sun.transform().SetRotation(Euler(50, -30, 0));
  sun.AddComponent<Light>();

  Node& floor = scene.CreateNode("Floor");
  floor.AddComponent<MeshRenderer>(PrimitiveType::Plane, Flat("Floor", Color(0.35f, 0.4f, 0.35f)));
  floor.transform().SetLocalScale(Vec3(4.0f, 1.0f, 4.0f));
}

void BuildFeedback(Scene& scene) {
  Node& canvas = scene.CreateNode("CalibrationCanvas");
  canvas.AddComponent<Canvas>();

  Node& image = canvas.CreateChild("CalibrationImage");
  auto& progress = image.AddComponent<UIImage>();
  progress.rect = {40, 40, 64, 64};

  Node& label = canvas.CreateChild("CalibrationStatus");
  auto& text = label.AddComponent<UIText>();
  text.rect = {120, 30, 640, 90};
  text.fontSize = 32;

  auto& ui = canvas.AddComponent<TPoseCalibrationUI>();
  ui.calibrationStatusText = Ref<UIText>(&text);
  ui.calibrationImage = Ref<UIImage>(&progress);
  ui.imageGradient = Gradient({{0, Color(1, 0.3f, 0.2f)}, {1, Color(0.2f, 1, 0.3f)}});
}

}  // namespace

void BuildCalibrationScene(Scene& scene) {
  using namespace cr;
  BuildRoom(scene);

  Node& tracking = scene.CreateNode("VelkoraManager");
  auto& manager = tracking.AddComponent<VelkoraManager>();
  manager.userTrackerModuleOn = true;  // the floor plane comes with the user frames
  manager.skeletonTrackerModuleOn = true;
  UseTrackingSource(manager);

  scene.CreateNode("CurrentUserTracker").AddComponent<CurrentUserTracker>();

  Node& calibrationNode = scene.CreateNode("Calibration");
  auto& calibration = calibrationNode.AddComponent<TPoseCalibration>();
  calibration.calibrationTime = CalibrationScene::kCalibrationTime;
  auto& info = calibrationNode.AddComponent<CalibrationInfo>();
  info.useCalibrationSensorOrientation = true;
  info.trackFloorHeight = true;
  calibrationNode.AddComponent<RecenterOnCalibration>();

  // The head's orientation from the phone's sensors turns the rig; a calibration fixes the
  // room's forward direction for this and later runs.
  scene.CreateNode("IMURotation").AddComponent<IMURotation>();
  calibrationNode.AddComponent<RoomForwardOnCalibration>();
  Node& rig = scene.CreateNode("CameraRig");
  rig.SetTag(Camera::kMainCameraTag);
  rig.transform().SetPosition(CalibrationScene::kCameraPosition);
  rig.AddComponent<Camera>();
  rig.AddComponent<IMURotationFollower>();
  BuildCalibrationScreen(scene, rig);
  BuildControllerPointer(scene);

  BuildFeedback(scene);

  // The head marker follows the player's head; its presence makes the figure track its
  // waist, which the calibration pins to the start point.
  Node& head = scene.CreateNode("Head");
  Node& avatarNode = scene.CreateNode("SkeletonAvatar");
  auto& avatar = avatarNode.AddComponent<SkeletonAvatar>();
  avatar.jointTemplate = JointTemplate(Flat("Joint", Color(1.0f, 0.85f, 0.3f)));
  avatar.connectionTemplate = BoneTemplate(Flat("Bone", Color(0.9f, 0.9f, 0.95f)));
  avatar.headTransform = Ref<Node>(&head);
  avatar.rotate180 = true;
  avatar.startPoint = CalibrationScene::kStartPoint;
  // The player sees themselves in front from the first tracked frame, not only after the
  // first calibration.
  avatar.followStartPointUntilCalibrated = true;
  BuildBoundaryGrids(scene, rig, avatar);

  // The humanoid mirrors the player beside the figure.
  HumanoidSettings humanoid;
  humanoid.waist = CalibrationScene::kStartPoint;
  humanoid.sceneOffset = CalibrationScene::kHumanoidBeside;
  humanoid.mirrorImage = true;
  BuildHumanoid(scene, humanoid);
}

}  // namespace scenes
