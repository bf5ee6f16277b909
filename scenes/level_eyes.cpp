#include "scenes/level_eyes.h"

#include <fmt/format.h>

#include <cstdint>
#include <glm/geometric.hpp>
#include <utility>

#include "avatars/skeleton_avatar.h"
#include "avatars/velkora_avatar.h"
#include "game/hand_pressure.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "scenes/humanoid_avatar.h"
#include "scenes/level_player.h"

namespace scenes {

void PlayerEyes::Start() {
  overview_ = node().transform().position();
  CullBodyInOverview();
}

void PlayerEyes::CullBodyInOverview() {
  auto* camera = node().GetComponent<cr::Camera>();
  if (camera == nullptr) return;
  constexpr uint32_t kBody = 1u << kBodyLayer;
  camera->cullingMask = atHead ? camera->cullingMask | kBody : camera->cullingMask & ~kBody;
}

void PlayerEyes::Update() {
  if (!cr::Input::GetKeyDown(cr::Key::V)) return;
  atHead = !atHead;
  CullBodyInOverview();
  if (!atHead) {
    node().transform().SetPosition(overview_);
    ShowFigure(true);
  }
  cr::Log("View: {}", atHead ? "the player's eyes" : "the overview");
}

void PlayerEyes::ShowFigure(bool shown) {
  const cr::SkeletonAvatar* figure = avatar.Get();
  cr::Node* root = figure ? figure->skeletonRoot() : nullptr;
  if (!root) return;
  for (cr::MeshRenderer* part : root->GetComponentsInChildren<cr::MeshRenderer>(true)) {
    if (part->enabled() != shown) part->SetEnabled(shown);
  }
}

void PlayerEyes::LateUpdate() {
  if (!atHead) return;
  // The figure's joints and bones would stand right before the eyes; the hands show the
  // body from there (the figure rebuilds its parts for a new player, so every frame).
  ShowFigure(false);
  const cr::SkeletonAvatar* figure = avatar.Get();
  const cr::Node* head = figure ? figure->JointNode(velkora::JointType::Head) : nullptr;
  if (!head || !head->activeInHierarchy()) return;
  cr::Vec3 ahead = node().transform().forward();
  ahead.y = 0;
  const float length = glm::length(ahead);
  if (length > 1e-4f) ahead = ahead / length;
  node().transform().SetPosition(head->transform().position() + ahead * forward);
}

namespace {

// Puts a node and everything below it on a layer.
void SetLayerBelow(cr::Node& node, int layer) {
  node.SetLayer(layer);
  for (const auto& child : node.children()) SetLayerBelow(*child, layer);
}

// Degrees each segment of the humanoid's fingers turns when the hand is closed.
constexpr float kBodyFingerCurl = 60.0f;

// The humanoid's own fingers curl with the grip of the hand node of their side, as the hand
// model's do: their segments join that hand's pressure-driven bones.
void CurlTheBodysFingers(cr::Scene& scene, cr::Node& body) {
  for (auto [side, handName] : {std::pair{"Right", LevelPlayer::kRightHandName},
                                std::pair{"Left", LevelPlayer::kLeftHandName}}) {
    cr::Node* hand = scene.engine().Find(handName);
    auto* pressure = hand ? hand->GetComponent<cr::game::HandPressure>() : nullptr;
    if (pressure == nullptr) continue;
    for (const char* part : {"Finger1", "Finger2", "Finger3", "Thumb1", "Thumb2"}) {
      cr::Node* bone = body.FindChild(fmt::format("B_{}_{}", part, side));
      if (bone == nullptr) continue;
      const cr::Vec3 open = bone->transform().localEulerAngles();
      pressure->bones.push_back(
          {cr::Ref<cr::Node>(bone), open, open + cr::Vec3(0, 0, -kBodyFingerCurl)});
    }
  }
}

}  // namespace

void AddPlayerEyes(cr::Scene& scene) {
  cr::SkeletonAvatar* figure = scene.engine().FindObjectOfType<cr::SkeletonAvatar>();
  HumanoidSettings humanoid;
  humanoid.waist = LevelPlayer::kPlaySpot + LevelPlayer::kWaist;
  if (cr::VelkoraAvatarAdvanced* body = BuildHumanoid(scene, humanoid)) {
    body->rotate180 = true;
    body->playerSized = true;
    CurlTheBodysFingers(scene, body->node());
    SetLayerBelow(body->node(), PlayerEyes::kBodyLayer);
  }
  cr::Node* eyes = scene.engine().Find("Main Camera");
  if (!eyes || !figure) return;
  eyes->AddComponent<PlayerEyes>().avatar = cr::Ref<cr::SkeletonAvatar>(figure);
}

}  // namespace scenes
