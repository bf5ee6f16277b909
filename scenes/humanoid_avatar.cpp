#include "scenes/humanoid_avatar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "avatars/velkora_avatar.h"
#include "platform/core/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"
#include "platform/render/model_file.h"
#include "platform/render/renderers.h"

namespace scenes {
namespace {

using namespace cr;
using velkora::JointType;

constexpr const char* kDefaultFile = "/usr/share/assimp/models/X/BCN_Epileptic.X";

// The model's bones that the tracked joints drive, parents before children.
struct BoneOfJoint {
  JointType joint;
  const char* bone;
  JointType parent;
};
constexpr BoneOfJoint kBones[] = {
    {JointType::Waist, "B_Root_Pelvis_L", JointType::None},
    {JointType::Torso, "B_Spine2", JointType::Waist},
    {JointType::Neck, "B_Root_Neck_H", JointType::Torso},
    {JointType::Head, "B_Neck", JointType::Neck},
    {JointType::LeftCollar, "B_Clavicle_Left", JointType::Torso},
    {JointType::LeftShoulder, "B_UpperArm_Left", JointType::LeftCollar},
    {JointType::LeftElbow, "B_ForeArm_Left", JointType::LeftShoulder},
    {JointType::LeftWrist, "B_Hand_Left", JointType::LeftElbow},
    {JointType::RightCollar, "B_Clavicle_Right", JointType::Torso},
    {JointType::RightShoulder, "B_UpperArm_Right", JointType::RightCollar},
    {JointType::RightElbow, "B_ForeArm_Right", JointType::RightShoulder},
    {JointType::RightWrist, "B_Hand_Right", JointType::RightElbow},
    {JointType::LeftHip, "B_Hip_Left", JointType::Waist},
    {JointType::LeftKnee, "B_Knee_Left", JointType::LeftHip},
    {JointType::LeftAnkle, "B_Ankle_Left", JointType::LeftKnee},
    {JointType::RightHip, "B_Hip_Right", JointType::Waist},
    {JointType::RightKnee, "B_Knee_Right", JointType::RightHip},
    {JointType::RightAnkle, "B_Ankle_Right", JointType::RightKnee},
};

// The model's height: the vertical extent of its posed meshes.
float ModelHeight(Node& root) {
  float lo = 1e30f, hi = -1e30f;
  for (auto* r : root.GetComponentsInChildren<SkinnedMeshRenderer>()) {
    const Bounds b = r->PoseBounds();
    lo = std::min(lo, b.min().y);
    hi = std::max(hi, b.max().y);
  }
  return hi > lo ? hi - lo : 0.0f;
}

}  // namespace

std::string DefaultHumanoidFile() {
  if (const char* file = std::getenv("CASTLE_REACH_HUMANOID"); file && *file) return file;
  return kDefaultFile;
}

VelkoraAvatarAdvanced* BuildHumanoid(Scene& scene, const HumanoidSettings& settings) {
  const std::string file = settings.file.empty() ? DefaultHumanoidFile() : settings.file;
  ModelData model;
  try {
    model = LoadModelFile(file);
  } catch (const ModelFileError& e) {
    LogWarning(fmt::format("Humanoid: {}; the stick figure stands alone", e.what()));
    return nullptr;
  }
  Engine& engine = scene.engine();
  Node& holder = scene.CreateNode("Humanoid");
  auto skin = std::make_shared<Material>("HumanoidSkin", Color(0.86f, 0.68f, 0.55f));
  Node& root = InstantiateModel(engine, model, skin, &holder);

  // Scale to the wanted height, then stand the waist on its spot.
  const float height = ModelHeight(root);
  if (height > 0) root.transform().SetLocalScale(root.transform().localScale() * (settings.height / height));

  std::vector<ModelJoint> records;
  for (const BoneOfJoint& b : kBones) {
    Node* bone = holder.FindChild(b.bone);
    if (bone == nullptr) {
      LogWarning(fmt::format("Humanoid: {} has no bone {}; the stick figure stands alone", file,
                             b.bone));
      Destroy(holder);
      return nullptr;
    }
    ModelJoint record;
    record.bone = Ref<Node>(bone);
    record.jointType = b.joint;
    record.parentJointType = b.parent;
    records.push_back(record);
  }
  auto& avatar = holder.AddComponent<VelkoraAvatarAdvanced>();
  avatar.sceneOffset = settings.sceneOffset;
  avatar.modelJoints = std::move(records);
  Node* waist = holder.FindChild(kBones[0].bone);
  holder.transform().SetPosition(settings.waist + settings.sceneOffset - waist->transform().position());
  Log(fmt::format("Humanoid: {} ({} meshes, {} nodes, {:.2f} m tall as modelled)", file,
                  model.meshes.size(), model.nodes.size(), height));
  return &avatar;
}

}  // namespace scenes
