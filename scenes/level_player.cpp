#include "scenes/level_player.h"

#include <array>
#include <memory>
#include <string>

#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/recenter_on_calibration.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "game/hand_followers.h"
#include "game/hand_position_raycast.h"
#include "game/hand_pressure.h"
#include "game/hand_speed.h"
#include "game/hand_touch_trigger.h"
#include "game/hand_trigger_hit.h"
#include "game/tower_up.h"
#include "platform/engine/engine.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"
#include "scenes/body_link.h"
#include "scenes/desktop_body_play.h"
#include "scenes/level_parts.h"
#include "scenes/tracking_source.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"

namespace scenes {

namespace {

using cr::Node;
using cr::Ref;
using velkora::JointType;

// Layer 2 is ignored by the gaze ray and the tower probe: the hands never hide what the
// player points at.
constexpr int kHandLayer = 2;
constexpr float kHandTriggerRadius = 0.05f;
constexpr float kFingerCurlDegrees = 85.0f;
// The carrier's scale: the carrying pose (0.85 up, 0.26 aside) becomes 13 cm and 4 cm.
constexpr float kCarrierScale = 0.15f;

const Color kSkin(0.95f, 0.78f, 0.62f);
const Color kJointColor(1.0f, 0.85f, 0.3f);
const Color kBoneColor(0.9f, 0.9f, 0.95f);

// A joint of the figure: a ball 6 cm across.
cr::Template JointTemplate() {
  return cr::Template{"Joint", [](Node& node) { AddSphereMesh(node, 0.06f, kJointColor); }};
}

// A bone: a thin bar from the origin along +Z, one unit long, so that a Z scale of L makes
// it L long.
cr::Template BoneTemplate() {
  return cr::Template{"Bone", [](Node& node) {
                        Node& bar = node.CreateChild("Bar");
                        bar.transform().SetLocalPosition(Vec3(0, 0, 0.5f));
                        AddBoxMesh(bar, {0.025f, 0.025f, 1.0f}, kBoneColor);
                      }};
}

// Keeps each hand node on its joint of the figure: hands up while their joint is tracked,
// down (with their triggers) while it is not; a hand that comes up is placed at once. Updates after
// the figure and before the hands, so the hand's road stays within the frame.
class PlayerHandMount : public cr::Behaviour {
  CR_TYPE_NAME(PlayerHandMount)
 public:
  struct Hand {
    Ref<Node> node;
    JointType joint = JointType::RightHand;
  };
  Ref<cr::SkeletonAvatar> avatar;
  std::array<Hand, 2> hands;

  void Update() override {
    const cr::SkeletonAvatar* figure = avatar.Get();
    if (figure == nullptr) return;
    for (Hand& hand : hands) {
      Node* node = hand.node.Get();
      if (node == nullptr) continue;
      Node* joint = figure->JointNode(hand.joint);
      if (auto* follower = node->GetComponent<cr::game::Sixensehands>()) {
        if (follower->HandPosition.Get() != joint) follower->HandPosition = Ref<Node>(joint);
      }
      const bool tracked = joint != nullptr && joint->activeInHierarchy();
      if (tracked && !node->activeSelf()) ComeUp(*node, *joint);
      if (node->activeSelf() != tracked) node->SetActive(tracked);
    }
  }

 private:
  // A hand seen again starts where its joint now is, and its probes start from there: its
  // reappearance somewhere else is no swing.
  static void ComeUp(Node& hand, const Node& joint) {
    const Vec3 at = joint.transform().position();
    hand.transform().SetPositionAndRotation(at, joint.transform().rotation());
    if (auto* probe = hand.GetComponent<cr::game::HandSpeed>()) {
      if (Node* previous = probe->HandPoint.Get()) previous->transform().SetPosition(at);
    }
    if (auto* probe = hand.GetComponent<cr::game::SpeedOfHand>()) {
      if (Node* previous = probe->LastPoint.Get()) previous->transform().SetPosition(at);
    }
  }
};

void BuildFeedback(cr::Scene& scene) {
  Node& canvas = scene.CreateNode("CalibrationCanvas");
  canvas.AddComponent<cr::Canvas>();

  Node& image = canvas.CreateChild("CalibrationImage");
  auto& progress = image.AddComponent<cr::UIImage>();
  progress.rect = {40, 40, 64, 64};

  Node& label = canvas.CreateChild("CalibrationStatus");
  auto& text = label.AddComponent<cr::UIText>();
  text.rect = {120, 30, 640, 90};
  text.fontSize = 32;

  auto& ui = canvas.AddComponent<cr::TPoseCalibrationUI>();
  ui.calibrationStatusText = Ref<cr::UIText>(&text);
  ui.calibrationImage = Ref<cr::UIImage>(&progress);
  ui.imageGradient = cr::Gradient({{0, Color(1, 0.3f, 0.2f)}, {1, Color(0.2f, 1, 0.3f)}});
}

// The palm with four fingers and a thumb. The fingers point along the hand joint's local
// axis that runs down the forearm (the person's right for the right hand, left for the
// left: the limb's direction in a T-pose), and curl toward the palm about the local Z axis.
void BuildHandModel(Node& hand, HandSide side, cr::game::HandPressure& pressure) {
  const float out = side == HandSide::Right ? 1.0f : -1.0f;
  Node& model = hand.CreateChild("HandModel");
  model.SetLayer(kHandLayer);
  AddBoxMesh(model, {0.08f, 0.025f, 0.085f}, kSkin);
  const std::array<float, 4> across = {-0.03f, -0.01f, 0.01f, 0.03f};
  for (size_t i = 0; i <= across.size(); ++i) {
    const bool thumb = i == across.size();
    Node& finger = model.CreateChild(thumb ? "Thumb" : "Finger" + std::to_string(i + 1));
    finger.SetLayer(kHandLayer);
    // Thumb on the side of the body's front.
    finger.transform().SetLocalPosition(thumb ? Vec3(0, 0, 0.05f)
                                              : Vec3(out * 0.04f, 0, across[i]));
    if (thumb) finger.transform().SetLocalRotation(cr::Euler(0, -out * 60.0f, 0));
    Node& bar = finger.CreateChild("Segment");
    bar.SetLayer(kHandLayer);
    const float length = thumb ? 0.045f : 0.06f;
    AddBoxMesh(bar, {length, 0.016f, 0.016f}, kSkin, {out * length / 2, 0, 0});
    pressure.bones.push_back(
        {Ref<Node>(&finger), finger.transform().localEulerAngles(),
         finger.transform().localEulerAngles() + Vec3(0, 0, -out * kFingerCurlDegrees)});
  }
}

// The hand's part in the game: its behaviour joins the hand after the probes it reads.
void AddHandRole(Node& hand, HandRole role) {
  switch (role) {
    case HandRole::Touch: {  // strikes, takes coins and pushes the wave button by touch
      auto& touch = hand.AddComponent<cr::game::HandTouchTrigger>();
      touch.press = Effect("hit");
      touch.missAttack = Effect("miss");
      break;
    }
    case HandRole::Slam: {  // slams with a cool-down and buys towers by holding on them
      auto& slam = hand.AddComponent<cr::game::HandTriggerHit>();
      slam.speedObj = Ref<cr::game::SpeedOfHand>(hand.GetComponent<cr::game::SpeedOfHand>());
      break;
    }
  }
}

// The hand's tower carrier: a child with its own trigger and body (so that its contacts
// stay its own), scaled so that the fixed carrying pose holds the tower just above the
// palm; and the placing probe that looks for open ground under it.
void AddTowerCarrier(cr::Scene& scene, Node& hand, HandSide side) {
  Node& carrier = hand.CreateChild("TowerCarrier");
  carrier.SetLayer(kHandLayer);
  carrier.transform().SetLocalScale(Vec3(kCarrierScale));
  AddSphereCollider(carrier, kHandTriggerRadius / kCarrierScale, true);
  AddRigidBody(carrier, 1, false, true);
  Node& probeNode = scene.CreateNode(hand.name() + "TowerProbe");
  probeNode.SetLayer(kHandLayer);
  AddSoundSource(probeNode);
  auto& probe = probeNode.AddComponent<cr::game::HandPositionRaycast>();
  probe.Hand = Ref<Node>(&hand);
  probe.PointForTower = Ref<Node>(&carrier);
  auto& up = carrier.AddComponent<cr::game::TowerUp>();
  up.HandLeft = side == HandSide::Left;
  up.HandRaycast = Ref<Node>(&probeNode);
}

}  // namespace

Node& BuildPlayerHand(cr::Scene& scene, cr::SkeletonAvatar& avatar, HandSide side, HandRole role) {
  const bool right = side == HandSide::Right;
  const std::string name = right ? LevelPlayer::kRightHandName : LevelPlayer::kLeftHandName;
  Node& hand = scene.CreateNode(name);
  hand.SetLayer(kHandLayer);
  // First the placement, then what reads it, in this frame.
  auto& follower = hand.AddComponent<cr::game::Sixensehands>();
  follower.HandPosition =
      Ref<Node>(avatar.JointNode(right ? JointType::RightHand : JointType::LeftHand));
  auto& speed = hand.AddComponent<cr::game::HandSpeed>();
  speed.HandPoint = Ref<Node>(&scene.CreateNode(name + "Point"));
  auto& physicsSpeed = hand.AddComponent<cr::game::SpeedOfHand>();
  physicsSpeed.LastPoint = Ref<Node>(&scene.CreateNode(name + "LastPoint"));

  AddSphereCollider(hand, kHandTriggerRadius, true);
  AddRigidBody(hand, 1, false, true);

  auto& pressure = hand.AddComponent<cr::game::HandPressure>();
  pressure.rightHand = right;
  pressure.pressure = 0.5f;  // an open hand until the sensor reports one
  BuildHandModel(hand, side, pressure);

  AddHandRole(hand, role);
  AddTowerCarrier(scene, hand, side);
  return hand;
}

void BuildLevelPlayer(cr::Scene& scene) {
  Node& tracking = scene.CreateNode("VelkoraManager");
  auto& manager = tracking.AddComponent<cr::VelkoraManager>();
  manager.userTrackerModuleOn = true;  // the floor plane comes with the user frames
  manager.skeletonTrackerModuleOn = true;
  manager.handsTrackerModuleOn = true;  // grip pressure
  UseTrackingSource(manager);

  scene.CreateNode("CurrentUserTracker").AddComponent<cr::CurrentUserTracker>();

  Node& calibrationNode = scene.CreateNode("Calibration");
  auto& calibration = calibrationNode.AddComponent<cr::TPoseCalibration>();
  calibration.calibrationTime = LevelPlayer::kCalibrationTime;
  auto& info = calibrationNode.AddComponent<cr::CalibrationInfo>();
  info.useCalibrationSensorOrientation = true;
  info.trackFloorHeight = true;
  calibrationNode.AddComponent<cr::RecenterOnCalibration>();
  BuildFeedback(scene);

  // The head marker's presence makes the figure track its waist, which each calibration
  // pins to the play spot; until the first one the figure stands there already.
  Node& head = scene.CreateNode("PlayerHead");
  Node& avatarNode = scene.CreateNode("SkeletonAvatar");
  auto& avatar = avatarNode.AddComponent<cr::SkeletonAvatar>();
  avatar.jointTemplate = JointTemplate();
  avatar.connectionTemplate = BoneTemplate();
  avatar.headTransform = Ref<Node>(&head);
  avatar.rotate180 = true;
  avatar.startPoint = LevelPlayer::kPlaySpot + LevelPlayer::kWaist;
  avatar.followStartPointUntilCalibrated = true;

  Node& mountNode = scene.CreateNode("PlayerHands");
  auto& mount = mountNode.AddComponent<PlayerHandMount>();
  mount.avatar = Ref<cr::SkeletonAvatar>(&avatar);
  Node& rightHand = BuildPlayerHand(scene, avatar, HandSide::Right, LevelPlayer::kRightHandRole);
  Node& leftHand = BuildPlayerHand(scene, avatar, HandSide::Left, LevelPlayer::kLeftHandRole);
  mount.hands = {
      {{Ref<Node>(&rightHand), JointType::RightHand}, {Ref<Node>(&leftHand), JointType::LeftHand}}};

  // The simulated person can be told where the scene lies and be driven; a sensor box
  // streams people of its own.
  if (CurrentTrackingSource() != cr::TrackingSource::Engine) return;
  Node& link = scene.CreateNode("SceneLink");
  link.AddComponent<SceneLink>().avatar = Ref<cr::SkeletonAvatar>(&avatar);
  AddDesktopBodyPlay(scene, avatar);
}

}  // namespace scenes
