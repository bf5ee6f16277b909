#include "scenes/humanoid_avatar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "avatars/velkora_avatar.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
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
    // The neck joint drives the model's top neck bone, which carries the head: the model's
    // neck is too short for the tracked neck-to-head distance to stretch it.
    {JointType::Neck, "B_Neck", JointType::Torso},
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

// The model's height: the vertical extent of its vertices as the bones pose them.
float ModelHeight(Node& root) {
  float lo = 1e30f, hi = -1e30f;
  std::vector<glm::mat4> palette;
  for (auto* r : root.GetComponentsInChildren<SkinnedMeshRenderer>()) {
    if (!r->Skins()) continue;
    r->ComputePalette(palette);
    const Mesh& mesh = *r->mesh();
    for (size_t i = 0; i < mesh.vertices().size(); ++i) {
      glm::mat4 skin(0.0f);
      for (int k = 0; k < 4; ++k)
        skin += palette[mesh.boneIndices()[i][k]] * mesh.boneWeights()[i][k];
      const float y = (skin * glm::vec4(mesh.vertices()[i], 1.0f)).y;
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
  }
  return hi > lo ? hi - lo : 0.0f;
}

// The avatar takes the model's rest pose for a player in a T-pose with their back to the
// sensor's view (+Z). The model is modelled facing -Z with its arms down: it is turned half
// round, and each arm is raised sideways, bone by bone, until it points straight out.
void StandInTPose(Node& root, Node& holder) {
  root.transform().SetLocalRotation(Euler(0, 180, 0) * root.transform().localRotation());
  for (const char* side : {"Left", "Right"}) {
    auto bone = [&](const char* part) {
      return holder.FindChild(fmt::format("B_{}_{}", part, side));
    };
    Node* clavicle = bone("Clavicle");
    Node* chain[] = {bone("UpperArm"), bone("ForeArm"), bone("Hand")};
    if (clavicle == nullptr || chain[0] == nullptr || chain[1] == nullptr || chain[2] == nullptr)
      continue;
    const float dx = chain[0]->transform().position().x - clavicle->transform().position().x;
    const Vec3 outward(dx >= 0 ? 1.0f : -1.0f, 0, 0);
    for (int i = 0; i < 2; ++i) {
      Transform& t = chain[i]->transform();
      const Vec3 along = chain[i + 1]->transform().position() - t.position();
      t.SetRotation(FromToRotation(along, outward) * t.rotation());
    }
  }
}

// The bone of the other side: "B_Hand_Left" for "B_Hand_Right" and back; a middle bone
// stays.
std::string OtherSide(std::string bone) {
  for (auto [from, to] : {std::pair{"_Left", "_Right"}, std::pair{"_Right", "_Left"}}) {
    const std::string suffix = from;
    if (bone.size() > suffix.size() && bone.ends_with(suffix)) {
      return bone.substr(0, bone.size() - suffix.size()) + to;
    }
  }
  return bone;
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
  StandInTPose(root, holder);
  const float height = ModelHeight(root);
  // The scale sits on the top node, which the avatar hangs its stretched bones from.
  if (height > 0) holder.transform().SetLocalScale(Vec3(settings.height / height));

  std::vector<ModelJoint> records;
  for (const BoneOfJoint& b : kBones) {
    // A mirror image raises its left hand where the player raises their right.
    const std::string name = settings.mirrorImage ? OtherSide(b.bone) : std::string(b.bone);
    Node* bone = holder.FindChild(name);
    if (bone == nullptr) {
      LogWarning(
          fmt::format("Humanoid: {} has no bone {}; the stick figure stands alone", file, name));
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
  avatar.mirrorImage = settings.mirrorImage;
  avatar.modelJoints = std::move(records);
  Node* waist = holder.FindChild(kBones[0].bone);
  holder.transform().SetPosition(settings.waist + settings.sceneOffset -
                                 waist->transform().position());
  Log(fmt::format("Humanoid: {} ({} meshes, {} nodes, {:.2f} m tall as modelled)", file,
                  model.meshes.size(), model.nodes.size(), height));
  return &avatar;
}

}  // namespace scenes
