#include "scenes/level_gaze.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/auto_picker.h"
#include "game/hand_position_raycast.h"
#include "game/tower_up.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "scenes/level_parts.h"

namespace scenes {

namespace {

using cr::Node;
using cr::Quat;
using cr::Ref;

// Layer 2 is ignored by the gaze ray and the tower probe.
constexpr int kGazeLayer = 2;

// The cursor: a ring in the middle of the view, 4.3 degrees across.
constexpr float kCursorDistance = 0.8f;
constexpr float kRingInner = 0.021f;
constexpr float kRingOuter = 0.03f;
constexpr int kRingSegments = 32;
constexpr float kFillLength = 1;  // seconds at speed 1; the controller sets the speed
const Color kRingDim(1.0f, 1.0f, 1.0f, 0.45f);
const Color kRingFill(1.0f, 0.85f, 0.2f);

// The striking hand at the lower right of the view.
constexpr Vec3 kHandRest{0.14f, -0.12f, 0.38f};
constexpr float kSwingLength = 0.4f;
const Color kSkin(0.95f, 0.78f, 0.62f);

// The gaze carrier's trigger.
constexpr float kCarrierRadius = 0.05f;

std::shared_ptr<cr::Material> GlowMaterial(const std::string& name, Color color) {
  auto material = std::make_shared<cr::Material>(name, color);
  material->shading = cr::Shading::Unlit;
  if (color.a < 1) material->renderMode = cr::RenderMode::Transparent;
  return material;
}

// The quad of ring segment i, both faces, appended to the lists.
void AddSegment(int i, std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices) {
  // Clockwise from the top, as the player sees it (the view looks along +Z, +X right).
  const float step = 2 * static_cast<float>(M_PI) / kRingSegments;
  const float a0 = static_cast<float>(M_PI) / 2 - step * static_cast<float>(i);
  const float a1 = a0 - step;
  const auto base = static_cast<uint32_t>(vertices.size());
  for (float a : {a0, a1}) {
    vertices.emplace_back(kRingInner * std::cos(a), kRingInner * std::sin(a), 0);
    vertices.emplace_back(kRingOuter * std::cos(a), kRingOuter * std::sin(a), 0);
  }
  for (uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u, 0u, 3u, 1u, 0u, 2u, 3u}) indices.push_back(base + k);
}

// A ring mesh of kRingSegments segments; skinned, each segment moved by its own bone.
std::shared_ptr<cr::Mesh> RingMesh(bool skinned) {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;
  std::vector<glm::uvec4> bones;
  std::vector<glm::vec4> weights;
  for (int i = 0; i < kRingSegments; ++i) {
    AddSegment(i, vertices, indices);
    bones.resize(vertices.size(), glm::uvec4(static_cast<uint32_t>(i), 0, 0, 0));
    weights.resize(vertices.size(), glm::vec4(1, 0, 0, 0));
  }
  auto mesh = std::make_shared<cr::Mesh>();
  mesh->SetName(skinned ? "CursorFill" : "CursorRing");
  mesh->SetVertices(std::move(vertices));
  mesh->SetIndices(std::move(indices));
  mesh->RecalculateNormals();
  if (skinned) {
    mesh->SetBindPoses(std::vector<glm::mat4>(kRingSegments, glm::mat4(1)));
    mesh->SetBoneWeights(std::move(bones), std::move(weights));
  }
  return mesh;
}

// The fill: segment i grows from nothing in its share of the clip, so the ring fills
// clockwise and is whole at the end.
std::shared_ptr<cr::AnimationClip> FillClip() {
  auto clip = std::make_shared<cr::AnimationClip>();
  clip->name = cr::game::AutoPicker::kFillState;
  clip->length = kFillLength;
  const float share = kFillLength / kRingSegments;
  for (int i = 0; i < kRingSegments; ++i) {
    const float from = share * static_cast<float>(i);
    clip->Track("Segment" + std::to_string(i)).scale = {
        {0, Vec3(0)}, {from, Vec3(0)}, {from + share, Vec3(1)}};
  }
  return clip;
}

Node& BuildCursor(Node& eyes, cr::game::AutoPicker& picker) {
  Node& cursor = eyes.CreateChild("GazeCursor");
  cursor.SetLayer(kGazeLayer);
  cursor.transform().SetLocalPosition({0, 0, kCursorDistance});
  cursor.transform().SetLocalRotation(cr::kIdentity);
  Node& ring = cursor.CreateChild("Ring");
  ring.transform().SetLocalPosition({0, 0, 0.001f});  // just behind the fill
  ring.AddComponent<cr::MeshRenderer>(RingMesh(false), GlowMaterial("CursorRing", kRingDim))
      .castShadows = false;

  Node& fill = cursor.CreateChild("Fill");
  auto& skin = fill.AddComponent<cr::SkinnedMeshRenderer>(RingMesh(true),
                                                          GlowMaterial("CursorFill", kRingFill));
  skin.castShadows = false;
  for (int i = 0; i < kRingSegments; ++i) {
    Node& bone = cursor.CreateChild("Segment" + std::to_string(i));
    bone.transform().SetLocalScale(Vec3(0));
    skin.bones.push_back(Ref<Node>(&bone));
  }
  auto& player = cursor.AddComponent<cr::AnimationPlayer>();
  player.playAutomatically = false;
  player.AddClip(FillClip());
  picker.loadCursorAnim = Ref<cr::Renderer>(&skin);
  cursor.SetActive(false);
  return cursor;
}

// A swing: from rest to the strike pose of the hand model ("Model" below the hand).
std::shared_ptr<cr::AnimationClip> SwingClip(int number, Vec3 euler, Vec3 offset) {
  auto clip = std::make_shared<cr::AnimationClip>();
  clip->name = "Hit" + std::to_string(number);
  clip->length = kSwingLength;
  auto& track = clip->Track("Model");
  track.rotation = {{0, cr::kIdentity},
                    {kSwingLength * 0.6f, cr::Euler(euler.x, euler.y, euler.z)},
                    {kSwingLength, cr::Euler(euler.x * 0.8f, euler.y * 0.8f, euler.z * 0.8f)}};
  track.position = {{0, Vec3(0)}, {kSwingLength * 0.6f, offset}, {kSwingLength, offset * 0.8f}};
  return clip;
}

Node& BuildHand(Node& eyes) {
  Node& hand = eyes.CreateChild("GazeHand");
  hand.SetLayer(kGazeLayer);
  hand.transform().SetLocalPosition(kHandRest);
  hand.transform().SetLocalRotation(cr::Euler(-20, -25, 0));
  Node& model = hand.CreateChild("Model");
  model.SetLayer(kGazeLayer);
  AddBoxMesh(model, {0.07f, 0.02f, 0.08f}, kSkin);
  for (int f = 0; f < 4; ++f) {
    Node& finger = model.CreateChild("Finger" + std::to_string(f));
    finger.SetLayer(kGazeLayer);
    finger.transform().SetLocalPosition({-0.026f + 0.0175f * static_cast<float>(f), 0, 0.055f});
    AddBoxMesh(finger, {0.014f, 0.016f, 0.04f}, kSkin);
  }
  Node& thumb = model.CreateChild("Thumb");
  thumb.SetLayer(kGazeLayer);
  thumb.transform().SetLocalPosition({-0.045f, 0, 0.01f});
  thumb.transform().SetLocalRotation(cr::Euler(0, -40, 0));
  AddBoxMesh(thumb, {0.016f, 0.016f, 0.04f}, kSkin);

  // Swings 1 to 3 strike what the gaze rests on, 4 and 5 swipe a helicopter aside.
  const struct {
    Vec3 euler;
    Vec3 offset;
  } swings[] = {{{0, 50, 0}, {-0.08f, 0.02f, 0.10f}},       // a slap to the left
                {{60, 0, 0}, {-0.04f, 0.06f, 0.12f}},       // a chop down
                {{-10, 10, 0}, {-0.06f, 0.05f, 0.18f}},     // a punch ahead
                {{0, 80, 30}, {-0.16f, 0.06f, 0.10f}},      // a wide swipe to the left
                {{-50, 20, -20}, {-0.08f, 0.12f, 0.10f}}};  // a swipe upward
  auto& controller = hand.AddComponent<cr::AnimationController>();
  auto rest = std::make_shared<cr::AnimationClip>();
  rest->name = "Idle";
  rest->loop = true;
  rest->Track("Model").rotation = {{0, cr::kIdentity}};
  rest->Track("Model").position = {{0, Vec3(0)}};
  controller.AddState("Idle", rest);
  controller.AddParameter(cr::game::AutoPicker::kSwingParameter, cr::ParameterType::Int);
  for (int n = 1; n <= 5; ++n) {
    const auto& swing = swings[n - 1];
    controller.AddState("Hit" + std::to_string(n), SwingClip(n, swing.euler, swing.offset));
    controller.AddTransition({.from = "Idle",
                              .to = "Hit" + std::to_string(n),
                              .conditions = {{cr::game::AutoPicker::kSwingParameter,
                                              cr::ConditionMode::Equals, static_cast<float>(n)}}});
  }
  controller.SetDefaultState("Idle");
  hand.AddComponent<GazeSwing>();
  hand.SetActive(false);
  return hand;
}

// The gaze carrier with its trigger and its placing probe.
cr::game::TowerUp& BuildCarrier(cr::Scene& scene) {
  Node& carrier = scene.CreateNode("CardboardHand");
  carrier.SetLayer(kGazeLayer);
  AddSphereCollider(carrier, kCarrierRadius, true);
  AddRigidBody(carrier, 1, false, true);
  Node& probeNode = scene.CreateNode("CardboardHandTowerProbe");
  probeNode.SetLayer(kGazeLayer);
  AddSoundSource(probeNode);
  auto& probe = probeNode.AddComponent<cr::game::HandPositionRaycast>();
  probe.Hand = Ref<Node>(&carrier);
  probe.PointForTower = Ref<Node>(&carrier);
  auto& up = carrier.AddComponent<cr::game::TowerUp>();
  up.HandRaycast = Ref<Node>(&probeNode);
  carrier.SetActive(false);
  return up;
}

}  // namespace

void GazeCarrierFollower::FixedUpdate() {
  Node* moved = carrier.Get();
  if (moved == nullptr) return;
  cr::RaycastHit hit;
  const Vec3 from = transform().position();
  const Vec3 along = transform().forward();
  if (!cr::Physics::Raycast(from, along, hit, cr::game::AutoPicker::kRayLength,
                            cr::game::AutoPicker::kRayMask)) {
    return;
  }
  // A tower for sale is reached into: the carrier touches that tower alone, not one beside
  // or behind it.
  const Node* met = hit.node.Get();
  if (met != nullptr && met->CompareTag("Tower")) {
    if (const auto* box = dynamic_cast<const cr::ColliderBox*>(hit.collider.Get())) {
      moved->transform().SetPosition(met->transform().TransformPoint(box->center));
      return;
    }
  }
  moved->transform().SetPosition(hit.point + along * kDepth);
}

void GazeSwing::OnEnable() {
  if (auto* controller = GetComponent<cr::AnimationController>()) controller->Play("Idle", 0);
}

void AddLevelGaze(cr::Scene& scene, Node& eyes) {
  // What the hands touch by a volume of their own the gaze meets first: the wave button's
  // slam pad over the button, and the sell zone, which the gaze dwells on while it carries a
  // tower. Both count as something to dwell on, not as empty scene.
  for (const char* name : {"JustButton 1 (1)", "stackTowers"}) {
    if (Node* node = scene.engine().Find(name)) node->SetTag("Interactive");
  }
  cr::game::TowerUp& carrier = BuildCarrier(scene);
  // The carrier moves first, so that the controller's dwell on a tower finds it there.
  eyes.AddComponent<GazeCarrierFollower>().carrier = Ref<Node>(&carrier.node());
  auto& picker = eyes.AddComponent<cr::game::AutoPicker>();
  picker.cursor = Ref<Node>(&BuildCursor(eyes, picker));
  picker.hand = Ref<Node>(&BuildHand(eyes));
  picker.cardboardHand = Ref<Node>(&carrier.node());
  picker.towerUP = Ref<cr::game::TowerUp>(&carrier);
  picker.pressSound = Effect("hit");
  picker.swipeSound = Effect("miss");
}

}  // namespace scenes
