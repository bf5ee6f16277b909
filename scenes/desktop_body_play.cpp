/*
 * Turns the mouse and keys into live targets for one simulated person, and reads the tracked
 * figure back to work out the next target. Update handles the mode keys first, then body steps,
 * then the grip and the aim of the active hand, which run only once the player has engaged and no
 * T-pose is held. Positions are computed in the scene and converted to the sensor's millimetres
 * just before Send. The last hand target is remembered to avoid sending it again, and must be
 * cleared whenever the hand, the body or the script changes.
 */
#include "scenes/desktop_body_play.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "avatars/skeleton_avatar.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/ui.h"
#include "scenes/body_link.h"
#include "services/current_user_tracker.h"
#include "tracking/runtime/velkora.h"

namespace scenes {

namespace {

namespace Input = cr::Input;
using cr::Key;
using cr::Vec3;
using velkora::JointType;

// The pointer ray's reach into the scene.
constexpr float kPointerReach = 20.0f;
// Gaze-ray layers: everything but the hands' own layer and the ignored one.
constexpr int32_t kPointerLayers = -2053;
// The simulated sensor's horizontal field of view, and how far from its edges and how near
// and far a step may take the body so that the whole body stays in view.
constexpr float kSensorHalfFov = 0.51f;  // radians
constexpr float kEdgeMarginMm = 450.0f;
constexpr float kNearestMm = 1800.0f;
constexpr float kFarthestMm = 3800.0f;

std::string Point(Vec3 p) { return fmt::format("{:.1f},{:.1f},{:.1f}", p.x, p.y, p.z); }

const char* SideName(HandSide side) { return side == HandSide::Right ? "Right" : "Left"; }

// A joint without a node reads as the origin. If the whole arm is missing, its three joints
// coincide, the reach is 0 and AimActiveHand stops.
Vec3 JointAt(const cr::SkeletonAvatar& figure, JointType type) {
  const cr::Node* node = figure.JointNode(type);
  return node != nullptr ? node->transform().position() : Vec3(0);
}

}  // namespace

void DesktopBodyPlay::Start() { ShowHint(); }

// User id 0 means that nobody is tracked; person 1 is addressed then.
int DesktopBodyPlay::PersonId() const {
  const int user = cr::CurrentUserTracker::CurrentUser();
  return user != 0 ? user : 1;
}

// Returns whether the engine took the value. A refusal by a running engine sets refused_, which is
// never cleared, so Update stops driving the body for good. With no engine in place the call just
// fails, and later calls may succeed.
bool DesktopBodyPlay::Send(const std::string& field, const std::string& value) {
  const std::string key = fmt::format("Simulator.Person.{}.{}", PersonId(), field);
  try {
    velkora::Velkora::SetConfigValue(key, value);
    return true;
  } catch (const std::exception& e) {
    if (velkora::Velkora::Impl() != nullptr) {
      cr::Log(
          "Body play: the tracking engine does not take {} ({}); the keys and the mouse "
          "no longer move the body",
          key, e.what());
      refused_ = true;
    }
    return false;
  }
}

void DesktopBodyPlay::ShowHint() {
  if (cr::UIText* text = hint.Get()) {
    text->text =
        fmt::format("F1: keys   active hand: {}", activeHand == HandSide::Right ? "right" : "left");
  }
}

void DesktopBodyPlay::Update() {
  if (Input::GetKeyDown(Key::F1)) {
    if (cr::UIText* text = help.Get()) text->node().SetActive(!text->node().activeSelf());
  }
  // The F1 check comes before this return, so the help can be opened even when the body is not
  // being driven.
  if (refused_ || (onlyInWindow && !engine().options().rendering)) return;
  const cr::SkeletonAvatar* figure = avatar.Get();
  if (figure == nullptr || cr::CurrentUserTracker::CurrentUser() == 0) return;

  const cr::Vec2 pointer = Input::mousePosition();
  // The first frame only records the pointer, as there is no earlier position to compare it with;
  // a resting mouse therefore does not take the person off its script.
  if (lastPointer_ && *lastPointer_ != pointer) engaged_ = true;
  lastPointer_ = pointer;

  if (Input::GetKeyDown(Key::Tab)) {
    // The hand let go stays where it was.
    Send(fmt::format("{}Grip", SideName(activeHand)), "0");
    // The grip is released before this switch because the setting's name is built from activeHand.
    // Clearing lastTarget_ below makes the new hand get its target even if the pointer has not
    // moved.
    activeHand = activeHand == HandSide::Right ? HandSide::Left : HandSide::Right;
    engaged_ = true;
    lastTarget_.reset();
    cr::Log("Body play: the {} hand is active", activeHand == HandSide::Right ? "right" : "left");
    ShowHint();
  }

  if (Input::GetKeyDown(Key::T)) {
    // The script's T-pose shows only while no live target holds a hand.
    Send("RightHand", "");
    Send("LeftHand", "");
    Send("Script", "tpose");
    tPose_ = true;
    engaged_ = true;
  } else if (tPose_ && !Input::GetKey(Key::T)) {
    // The hand targets were emptied when the T-pose began, so lastTarget_ is cleared here to have
    // the aim sent afresh, even to the same point.
    Send("Script", "stand");
    tPose_ = false;
    lastTarget_.reset();
  }

  struct StepKey {
    Key key, alternative;
    Vec3 direction;
  };
  // The directions follow the scene's axes, whichever way the camera looks. Each press gives one
  // step; holding the key does not repeat it.
  static constexpr StepKey kSteps[] = {{Key::W, Key::UpArrow, {0, 0, 1}},
                                       {Key::S, Key::DownArrow, {0, 0, -1}},
                                       {Key::A, Key::LeftArrow, {-1, 0, 0}},
                                       {Key::D, Key::RightArrow, {1, 0, 0}}};
  for (const StepKey& step : kSteps) {
    if (Input::GetKeyDown(step.key) || Input::GetKeyDown(step.alternative)) {
      engaged_ = true;
      StepBody(*figure, step.direction * stepLength);
    }
  }

  if (!engaged_ || tPose_) return;
  if (Input::GetMouseButtonDown(0)) Send(fmt::format("{}Grip", SideName(activeHand)), "1");
  if (Input::GetMouseButtonUp(0)) Send(fmt::format("{}Grip", SideName(activeHand)), "0");
  AimActiveHand(*figure);
}

// Casts a ray through the pointer, takes the point it hits or a fallback on the ray, and pulls
// that point within the arm's length of the shoulder. Sends nothing without a main camera or a
// measurable arm.
void DesktopBodyPlay::AimActiveHand(const cr::SkeletonAvatar& figure) {
  const cr::Camera* camera = cr::Camera::main();
  if (camera == nullptr) return;
  const bool right = activeHand == HandSide::Right;
  const Vec3 shoulder = JointAt(figure, right ? JointType::RightShoulder : JointType::LeftShoulder);
  const Vec3 elbow = JointAt(figure, right ? JointType::RightElbow : JointType::LeftElbow);
  const Vec3 hand = JointAt(figure, right ? JointType::RightHand : JointType::LeftHand);
  // The arm's length as tracked: it stays the same however the arm bends.
  const float reach = cr::Distance(shoulder, elbow) + cr::Distance(elbow, hand);
  if (reach <= 0) return;

  const cr::Ray ray = camera->ScreenPointToRay(Input::mousePosition());
  cr::RaycastHit hit;
  Vec3 point;
  if (cr::Physics::Raycast(ray.origin, ray.direction, hit, kPointerReach, kPointerLayers,
                           cr::QueryTriggers::Collide)) {
    point = hit.point;
  } else {
    // Nothing under the pointer: the point of the ray nearest the shoulder.
    point = ray.GetPoint(std::max(0.0f, glm::dot(shoulder - ray.origin, ray.direction)));
  }
  // With a reach of 0.6, a point 2 away becomes one 0.6 from the shoulder in the same direction; a
  // point 0.4 away is kept as it is.
  const Vec3 target = shoulder + cr::ClampMagnitude(point - shoulder, reach);
  if (lastTarget_ && cr::Distance(*lastTarget_, target) < 1e-4f) return;
  // The target is remembered only if the engine took it, so a failed send is not mistaken for a
  // hand already in place.
  if (Send(SideName(activeHand) + std::string("Hand"), Point(SceneToSensor(figure, target))))
    lastTarget_ = target;
}

// Starts from the torso as tracked now, not from the last position sent, and keeps the result
// inside the sensor's view.
void DesktopBodyPlay::StepBody(const cr::SkeletonAvatar& figure, Vec3 step) {
  Vec3 sensor = SceneToSensor(figure, JointAt(figure, JointType::Torso) + step);
  sensor.z = std::clamp(sensor.z, kNearestMm, kFarthestMm);
  // Depth is clamped first because the permitted width grows with it: at 1800 mm the body may
  // stand about 557 mm to either side (1007 less the margin of 450), at 3800 mm about 1676 mm.
  const float halfWidth = std::max(0.0f, sensor.z * std::tan(kSensorHalfFov) - kEdgeMarginMm);
  sensor.x = std::clamp(sensor.x, -halfWidth, halfWidth);
  Send("Torso", Point(sensor));
  lastTarget_.reset();  // the arm reaches from where the body now stands
}

void AddDesktopBodyPlay(cr::Scene& scene, cr::SkeletonAvatar& avatar) {
  cr::Node& canvas = scene.CreateNode("BodyPlayCanvas");
  canvas.AddComponent<cr::Canvas>().sortingOrder = 1;
  cr::Node& hintNode = canvas.CreateChild("BodyPlayHint");
  auto& hint = hintNode.AddComponent<cr::UIText>();
  hint.rect = {40, 680, 700, 30};
  hint.fontSize = 22;
  cr::Node& helpNode = canvas.CreateChild("BodyPlayHelp");
  auto& help = helpNode.AddComponent<cr::UIText>();
  help.rect = {40, 420, 900, 250};
  help.fontSize = 24;
  help.text = DesktopBodyPlay::kHelpText;
  helpNode.SetActive(false);

  // The component sits on the canvas and not on the help node, so hiding the help does not switch
  // off the component that has to show it again.
  auto& play = canvas.AddComponent<DesktopBodyPlay>();
  play.avatar = cr::Ref<cr::SkeletonAvatar>(&avatar);
  play.help = cr::Ref<cr::UIText>(&help);
  play.hint = cr::Ref<cr::UIText>(&hint);
}

}  // namespace scenes
